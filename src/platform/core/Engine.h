#pragma once
// The engine: loaded scenes, the component lists and the frame.
//
// [SECTION] The frame, in order (Engine::runFrame):
//   1. Input has been fed by the caller (window loop, bot or test) before runFrame.
//   2. Pending scene loads finish; objects of a newly loaded scene get Awake in hierarchy order,
//      then OnEnable. Loads requested during this step wait for the next frame.
//   3. Start of every enabled component on an active object that has not started yet.
//   4. Fixed steps: the scaled frame time goes into an accumulator; while it holds a physics
//      step length: FixedUpdate of every component, then each system's fixedStep (the physics
//      step and its trigger callbacks). The step length is re-read before every step.
//   5. Update of every component.
//   6. Timed tasks resume, then delayed calls by name run.
//   7. Systems' afterTasks (tweens advance and run their callbacks).
//   8. LateUpdate of every component, then systems' lateUpdate (the camera brain).
//   9. Deferred destruction (Destroy with or without delay).
//  10. Drawing is the caller's business after runFrame (OnGUI runs from drawGui()).

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace jw {

class Scene;
class AsyncOperation;
struct SceneData;

// Subsystems that hook into the frame (physics, tweens, camera brain). Register once; the
// engine never owns them.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void fixedStep(float /*dt*/) {}
    virtual void afterTasks() {}
    virtual void lateUpdate() {}
    // Everything is being torn down (tests, end of process): drop all state.
    virtual void reset() {}
};

class Engine {
public:
    static Engine& get();

    // Asset folder (found next to the executable: platform/assets/AssetDir.h); resets nothing.
    void setAssetRoot(std::string dir);
    const std::string& assetRoot() const { return assetRoot_; }

    void addSystem(EngineSystem* s);
    void removeSystem(EngineSystem* s);

    // One frame of `realDelta` real seconds (see the frame order above).
    void runFrame(float realDelta);
    // Runs OnGUI of every active component (the overlay pass of drawing).
    void drawGui();
    // Unloads every scene (callbacks run), clears timers, tasks, systems' state and time.
    void reset();

    // Edit mode: objects are loaded, changed and saved without any callback (the level tool).
    bool editMode() const { return editMode_; }
    void setEditMode(bool on) { editMode_ = on; }

    // Scenes
    Scene* activeScene() const { return active_; }
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
    Scene& persistentScene(); // objects kept across single-mode loads
    Scene* loadSceneNow(int buildIndex, bool additive); // immediate, for tools and tests
    Scene* loadSceneFileNow(const std::string& assetPath, bool additive);
    Scene* loadSceneDataNow(const SceneData& data, bool additive); // e.g. inline JSON in tests
    void unloadScene(Scene* s);
    // Every single-mode load of a scene of the build list starts the random stream afresh from
    // this seed, the scene's build index and how many times the scene was loaded before since
    // the seed was set: a level draws the same whatever ran before it, and each try of it draws
    // anew. Clears the count (as reset() does).
    void setRandomSeed(uint64_t seed);

    // Every component alive, in creation order (entries may be null mid-frame).
    const std::vector<Component*>& components() const { return components_; }
    // Active and enabled components of a type, in creation order. A level holds a couple of
    // thousand components and the interface asks for its canvases many times a frame, so each
    // type keeps its last answer until something changes what is alive, active or enabled.
    template <class T> T* FindObjectOfType() const;
    template <class T> void FindObjectsOfType(std::vector<T*>& out) const;
    // Called wherever a component starts or stops being active and enabled: a component made or
    // destroyed, enabled or disabled, an object activated, deactivated or moved between scenes.
    static void livenessChanged() { ++liveness_; }

    // Internal: object life cycle, used by SceneObject, Component and the loader.
    void registerComponent(Component* c);
    void unregisterComponent(Component* c);
    void activateCallbacks(SceneObject& obj);   // obj just became active in hierarchy
    void deactivateCallbacks(SceneObject& obj); // obj just became inactive in hierarchy
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    // New objects built by the loader: Awake over all of them in order, then OnEnable.
    void awakeBatch(const std::vector<SceneObject*>& objs);
    void scheduleDestroy(Object* target, float delaySeconds);
    void queueStart(Component& c) { startQueue_.push_back(c.handle()); }
    void destroyNow(SceneObject* obj);
    void destroyNow(Component* c);
    void dontDestroyOnLoad(SceneObject* root);

    // Scene loads requested through SceneManager.
    struct PendingLoad {
        int buildIndex = -1;
        std::string name;
        bool additive = false;
        std::shared_ptr<AsyncOperation> async;
        std::shared_ptr<SceneData> data; // parsed and checked, built into objects when due
        int stage = 0;
    };
    void requestLoad(PendingLoad p) { pendingLoads_.push_back(std::move(p)); }

    ~Engine();
    Scene& ensureActiveScene(); // an empty "Untitled" scene when nothing is loaded

private:
    Engine();
    void processLoads();
    void runStarts();
    void fixedSteps(float scaledDelta);
    void processDestroys();
    void compactComponents();
    void replaceScenes(std::unique_ptr<Scene> s);

    std::string assetRoot_;
    std::vector<EngineSystem*> systems_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    std::vector<Component*> components_;
    size_t nullComponents_ = 0;
    // The components with a per-frame callback (fixed step, update, late update, interface), in
    // creation order: most of a level's components have none, and the frame need not visit them.
    std::vector<Component*> ticking_;
    size_t nullTicking_ = 0;
    inline static uint64_t liveness_ = 0;
    struct TypeSearch {
        uint64_t liveness = ~uint64_t(0);
        std::vector<void*> found; // each a T* of the search's type
        // What a dynamic_cast from Component to the search's type does for each class met so
        // far: the pointer offset, or kNot. A cast that fails compares type names all the way
        // up the class tree, and a search meets a few hundred live components.
        static constexpr std::ptrdiff_t kNot = PTRDIFF_MIN;
        std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    };
    template <class T> const TypeSearch& search() const;
    std::vector<PendingLoad> pendingLoads_;
    struct TimedDestroy {
        ObjectHandle target;
        double due;
    };
    std::vector<TimedDestroy> timedDestroys_;
    std::vector<ObjectHandle> destroyQueue_;
    std::vector<ObjectHandle> startQueue_; // components that may need Start
    bool editMode_ = false;
    bool shuttingDown_ = false;
    uint64_t randomSeed_ = 1;
    std::unordered_map<int, uint32_t> loadsOf_; // build index -> single-mode loads so far
};

// Removes an object (with its children and components) or a single component at the end of the
// frame, or `delaySeconds` of scaled time from now.
void Destroy(Object* target, float delaySeconds = 0);
inline void Destroy(Object& target, float delaySeconds = 0) { Destroy(&target, delaySeconds); }
void DontDestroyOnLoad(SceneObject* root);

template <class T> T* FindObjectOfType() { return Engine::get().FindObjectOfType<T>(); }

template <class T> const Engine::TypeSearch& Engine::search() const {
    static TypeSearch s;
    if (s.liveness != liveness_) {
        s.found.clear();
        for (Component* c : components_) {
            if (!c || !c->isActiveAndEnabled()) continue;
            auto [it, fresh] = s.offsets.try_emplace(&typeid(*c), TypeSearch::kNot);
            if (fresh)
                if (T* t = dynamic_cast<T*>(c))
                    it->second = reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c);
            if (it->second != TypeSearch::kNot) s.found.push_back(reinterpret_cast<char*>(c) + it->second);
        }
        s.liveness = liveness_;
    }
    return s;
}

template <class T> T* Engine::FindObjectOfType() const {
    const TypeSearch& s = search<T>();
    return s.found.empty() ? nullptr : static_cast<T*>(s.found.front());
}

template <class T> void Engine::FindObjectsOfType(std::vector<T*>& out) const {
    for (void* p : search<T>().found) out.push_back(static_cast<T*>(p));
}

} // namespace jw
