/*
 * Drives the game frame by frame and owns the loaded scenes. Components register themselves into
 * index-walked lists; one that goes away leaves a null behind, and the gaps close only at the end
 * of the frame, so a callback may create or destroy components while a pass is running.
 * Destruction, Start and scene loads go through queues that runFrame drains at fixed points. The
 * destroy and start queues hold handles rather than pointers, so an entry whose object has gone
 * resolves to null and is skipped. Flags on each component (awoken, enabledCalled, started) keep
 * its callbacks paired and stop them from running twice.
 */
#include "platform/core/Engine.h"

#include "platform/assets/AssetDir.h"
#include "platform/assets/SceneIO.h"
#include "platform/assets/detail/Staging.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/tasks/TaskScheduler.h"

#include <algorithm>
#include <cstdlib>

namespace jw {


Engine& Engine::get() {
    static Engine e;
    return e;
}

Engine::Engine() {
    // What the engine's destructor reaches must outlive it: statics die in reverse order of
    // construction, so the handle table every object leaves and the task lists come first.
    (void)Object::liveCount();
    (void)TaskScheduler::get();
    assetRoot_ = findGameAssetDir().dir;
}

Engine::~Engine() {
    // From here on unregisterComponent returns before it touches the component lists.
    shuttingDown_ = true;
    TaskScheduler::get().clear(); // made before the engine, so still there
    if (scenes_.empty() && !persistent_) return;
    // Objects still loaded at static destruction (an exit that skipped reset(); every command
    // resets before it returns) are left to the operating system: their destructors reach the
    // physics world, the renderers' lists and other statics that may already be gone, and there
    // is nothing left to save by then. Held from a static so the leak checker sees them as kept.
    static auto* abandoned = new std::vector<std::unique_ptr<Scene>>();
    // Moving the pointers out leaves empty slots, so the clear() below runs no scene destructor.
    for (auto& s : scenes_) abandoned->push_back(std::move(s));
    if (persistent_) abandoned->push_back(std::move(persistent_));
    scenes_.clear();
}

void Engine::setAssetRoot(std::string dir) { assetRoot_ = std::move(dir); }

void Engine::addSystem(EngineSystem* s) {
    // A second registration is ignored; otherwise the system's hooks would run twice a frame.
    if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void Engine::removeSystem(EngineSystem* s) { std::erase(systems_, s); }

Scene& Engine::persistentScene() {
    // Made on first use and kept outside scenes_, which is why replaceScenes does not unload it.
    if (!persistent_) persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1, "");
    return *persistent_;
}

Scene& Engine::ensureActiveScene() {
    if (!active_) {
        // The placeholder is an ordinary member of scenes_, so the next single-mode load unloads
        // it like the others.
        scenes_.push_back(std::make_unique<Scene>("Untitled", -1, ""));
        active_ = scenes_.back().get();
    }
    return *active_;
}

// [SECTION] Component life cycle

constexpr uint32_t kCbTicking = kCbFixedUpdate | kCbUpdate | kCbLateUpdate | kCbOnGUI;

void Engine::registerComponent(Component* c) {
    livenessChanged();
    // The component remembers its own slot, which lets unregisterComponent clear it without a
    // search.
    c->engineIndex_ = components_.size();
    components_.push_back(c);
    if (c->callbackMask_ & kCbTicking) {
        c->tickIndex_ = ticking_.size();
        ticking_.push_back(c);
    }
    // Queued whether or not it is enabled: runStarts drops an entry that is not ready, and
    // activating or enabling the component queues it again.
    startQueue_.push_back(c->handle());
}

void Engine::unregisterComponent(Component* c) {
    livenessChanged();
    if (shuttingDown_) return;
    const size_t i = c->engineIndex_;
    // The slot must still hold this very component, or the index is not its own. It is nulled
    // instead of erased because erasing would shift later entries under a loop that is walking the
    // list.
    if (i < components_.size() && components_[i] == c) {
        components_[i] = nullptr;
        ++nullComponents_;
    }
    const size_t k = c->tickIndex_;
    if (k < ticking_.size() && ticking_[k] == c) {
        ticking_[k] = nullptr;
        ++nullTicking_;
    }
}

namespace {
// Drops the null entries of a component list, keeping its order and each entry's own index.
void compact(std::vector<Component*>& list, size_t& nulls, size_t Component::*index) {
    if (!nulls) return;
    // The write position never passes the read position, so the list can be packed in place. For
    // example [A, null, C] becomes [A, C], and C's stored index goes from 2 to 1.
    size_t w = 0;
    for (Component* c : list) {
        if (!c) continue;
        c->*index = w;
        list[w++] = c;
    }
    list.resize(w);
    nulls = 0;
}
} // namespace

// Entries move here, so this must not run while a loop walks either list; runFrame calls it after
// its last pass.
void Engine::compactComponents() {
    compact(components_, nullComponents_, &Component::engineIndex_);
    compact(ticking_, nullTicking_, &Component::tickIndex_);
}

void Engine::activateCallbacks(SceneObject& obj) {
    if (editMode_) return;
    auto& comps = obj.components_;
    // Two passes, so that each component of the object has had Awake before the first OnEnable.
    // The size and the active flag are read again on each turn, because a callback may add
    // components or deactivate the object, which ends the pass.
    for (size_t i = 0; i < comps.size() && obj.activeInHierarchy_; ++i) {
        Component* c = comps[i].get();
        if (!c->awoken_) {
            // Set before the call, so that an activation from inside Awake does not run it a
            // second time.
            c->awoken_ = true;
            c->Awake();
        }
    }
    for (size_t i = 0; i < comps.size() && obj.activeInHierarchy_; ++i) {
        Component* c = comps[i].get();
        if (c->enabled_ && !c->enabledCalled_) {
            c->enabledCalled_ = true;
            c->OnEnable();
        }
        // The same component may be queued more than once; runStarts skips those already started.
        if (!c->started_) startQueue_.push_back(c->handle());
    }
}

void Engine::deactivateCallbacks(SceneObject& obj) {
    if (editMode_) return;
    auto& comps = obj.components_;
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        // OnDisable goes only to components whose OnEnable ran, which keeps the two paired.
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
    // Deactivating an object stops its components' timed tasks.
    for (size_t i = 0; i < comps.size(); ++i) TaskScheduler::get().stopAll(*comps[i]);
}

void Engine::enableComponent(Component& c) {
    // A component without an owner, a scene or an active object gets nothing yet;
    // activateCallbacks makes the missed calls when the object becomes active.
    if (editMode_ || !c.owner_ || !c.owner_->scene_ || !c.owner_->activeInHierarchy_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Tested after Awake, which may have disabled the component.
    if (c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
    if (!c.started_) startQueue_.push_back(c.handle());
}

void Engine::disableComponent(Component& c) {
    if (editMode_) return;
    // Unlike deactivating the whole object, this leaves the component's timed tasks alone.
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
}

void Engine::awakeBatch(const std::vector<SceneObject*>& objs) {
    if (editMode_) return;
    // Handles, because an Awake may destroy other objects of the batch.
    std::vector<ObjectHandle> hs;
    hs.reserve(objs.size());
    for (SceneObject* o : objs) hs.push_back(o->handle());
    for (ObjectHandle h : hs) {
        auto* o = static_cast<SceneObject*>(Object::resolve(h));
        if (!o || !o->activeInHierarchy_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
        }
    }
    // A separate loop, so that OnEnable on one object can count on Awake having run on the other
    // active objects of the batch.
    for (ObjectHandle h : hs) {
        auto* o = static_cast<SceneObject*>(Object::resolve(h));
        if (!o || !o->activeInHierarchy_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            // The object's active flag is tested for each component, since an earlier OnEnable may
            // have deactivated the object.
            if (c->enabled_ && !c->enabledCalled_ && o->activeInHierarchy_) {
                c->enabledCalled_ = true;
                c->OnEnable();
            }
        }
    }
}

// [SECTION] Destruction

void Destroy(Object* target, float delaySeconds) {
    if (target) Engine::get().scheduleDestroy(target, delaySeconds);
}

void DontDestroyOnLoad(SceneObject* root) { Engine::get().dontDestroyOnLoad(root); }

void Engine::scheduleDestroy(Object* target, float delaySeconds) {
    // A zero or negative delay falls through to the queue that the end of the frame empties. With
    // a delay of 2 at time 10 the object is due at 12.
    if (delaySeconds > 0) {
        timedDestroys_.push_back({target->handle(), Time::time() + delaySeconds});
        return;
    }
    if (auto* o = dynamic_cast<SceneObject*>(target)) o->destroyPending_ = true;
    destroyQueue_.push_back(target->handle());
}

void Engine::destroyNow(SceneObject* obj) {
    // A copy, because each child detaches itself from this parent as it is destroyed. Children go
    // first, so their OnDisable and OnDestroy run before the parent's.
    const std::vector<Transform*> kids = obj->transform_.children();
    for (Transform* k : kids) destroyNow(&k->gameObject());
    if (!editMode_) {
        if (obj->activeInHierarchy_) {
            for (auto& c : obj->components_)
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->OnDisable();
                }
        }
        // A component that never had Awake gets no OnDestroy either.
        for (auto& c : obj->components_)
            if (c->awoken_) c->OnDestroy();
    }
    // Comes after the callbacks, so tasks they started are stopped as well, and before the
    // components are freed.
    for (auto& c : obj->components_) {
        TaskScheduler::get().stopAll(*c);
        TaskScheduler::get().cancelInvokes(*c);
    }
    obj->transform_.detachFromParent();
    if (Scene* s = obj->scene_) s->release(obj); // frees it
}

void Engine::destroyNow(Component* c) {
    SceneObject* o = c->owner_;
    if (!editMode_) {
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
        if (c->awoken_) c->OnDestroy();
    }
    // Must precede the erase below, which frees the component; c is dangling after it.
    TaskScheduler::get().stopAll(*c);
    TaskScheduler::get().cancelInvokes(*c);
    auto& v = o->components_;
    auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
    if (it != v.end()) v.erase(it);
}

void Engine::processDestroys() {
    const double now = Time::time();
    for (auto& t : timedDestroys_)
        if (t.target && now >= t.due - 1e-9) {
            destroyQueue_.push_back(t.target);
            t.target = {};
        }
    std::erase_if(timedDestroys_, [](const TimedDestroy& t) { return !t.target; });
    // OnDestroy may destroy more; keep going until the queue stays empty.
    for (int guard = 0; guard < 64 && !destroyQueue_.empty(); ++guard) {
        std::vector<ObjectHandle> q;
        // Requests made by the callbacks land in the emptied queue and are handled by the next
        // turn. After 64 turns the rest waits for the next frame.
        q.swap(destroyQueue_);
        for (ObjectHandle h : q) {
            Object* o = Object::resolve(h);
            // Already gone: queued twice, or destroyed along with its parent earlier in this pass.
            if (!o) continue;
            if (auto* so = dynamic_cast<SceneObject*>(o)) destroyNow(so);
            else if (auto* c = dynamic_cast<Component*>(o)) destroyNow(c);
        }
    }
}

void Engine::dontDestroyOnLoad(SceneObject* root) {
    // Only a root can move; a child or an object that is already persistent is left as it is.
    if (!root || root->transform_.parent() || root->scene_ == &persistentScene()) return;
    std::vector<SceneObject*> subtree;
    std::vector<Transform*> stack{&root->transform_};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        subtree.push_back(&t->gameObject());
        for (Transform* c : t->children()) stack.push_back(c);
    }
    for (SceneObject* o : subtree) {
        // Scenes own objects one by one, so the whole subtree is collected first and then each
        // object's ownership is handed over without destroying it.
        auto owned = o->scene_->release(o);
        persistentScene().adopt(std::move(owned));
    }
    persistentScene().rootAdded(root);
}

// [SECTION] Scenes

void Engine::unloadScene(Scene* s) {
    if (!s) return;
    // A copy, since destroying a root releases it from the scene.
    const std::vector<SceneObject*> roots = s->roots();
    for (SceneObject* r : roots) destroyNow(r);
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](auto& p) { return p.get() == s; });
    if (it != scenes_.end()) scenes_.erase(it);
    // The scene is freed by now and s is only compared, not followed. The first remaining scene
    // becomes active, or none.
    if (active_ == s) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
}

void Engine::replaceScenes(std::unique_ptr<Scene> s) {
    while (!scenes_.empty()) unloadScene(scenes_.back().get());
    scenes_.push_back(std::move(s));
    active_ = scenes_.back().get();
}

static std::string sceneFileOf(int buildIndex) {
    const auto& list = SceneManager::buildList();
    if (buildIndex < 0 || buildIndex >= int(list.size()))
        throw AssetError("build.json: no scene with index " + std::to_string(buildIndex));
    return "scenes/" + list[size_t(buildIndex)] + ".scene.json";
}

static std::string sceneNameOf(const std::string& file) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
    // "scenes/Level1.scene.json" gives "Level1".
    std::string n = file.substr(file.rfind('/') + 1);
    const size_t dot = n.find(".scene.json");
    return dot == std::string::npos ? n : n.substr(0, dot);
}

Scene* Engine::loadSceneFileNow(const std::string& assetPath, bool additive) {
    return loadSceneDataNow(*readSceneData(assetPath), additive);
}

Scene* Engine::loadSceneDataNow(const SceneData& data, bool additive) {
    // Staged before any old scene is unloaded, so data that makes this throw leaves the loaded
    // scenes in place.
    auto staged = detail::stageScene(data);
    const std::string name = sceneNameOf(data.file);
    auto scene = std::make_unique<Scene>(name, SceneManager::buildIndexOf(name), data.file);
    Scene* raw = scene.get();
    if (additive) {
        scenes_.push_back(std::move(scene));
        // An additive scene becomes active only when no other scene is.
        if (!active_) active_ = raw;
    } else {
        replaceScenes(std::move(scene));
        if (const int index = raw->buildIndex(); !editMode_ && index >= 0) {
            // Done before awakeBatch, so Awake already draws from the new stream. The first load
            // of a scene mixes in 0, the second 1.
            Random::InitState(Random::mix(randomSeed_, uint64_t(int64_t(index)), loadsOf_[index]++));
        }
    }
    awakeBatch(detail::commitStaged(*staged, *raw));
    return raw;
}

void Engine::setRandomSeed(uint64_t seed) {
    randomSeed_ = seed;
    loadsOf_.clear();
}

Scene* Engine::loadSceneNow(int buildIndex, bool additive) {
    return loadSceneFileNow(sceneFileOf(buildIndex), additive);
}

void Engine::processLoads() {
    std::vector<PendingLoad> loads;
    // Taken out first, so a load requested by a callback below does not change the list being
    // walked.
    loads.swap(pendingLoads_);
    std::vector<PendingLoad> keep;
    for (auto& p : loads) {
        try {
            if (!p.async && p.data) {
                loadSceneDataNow(*p.data, false);
                continue;
            }
            if (!p.async) {
                // Additive requests name their scene, single-mode ones give its build index.
                const std::string file = p.additive ? "scenes/" + p.name + ".scene.json" : sceneFileOf(p.buildIndex);
                loadSceneFileNow(file, p.additive);
                continue;
            }
            // Asynchronous: one stage per frame so that a loading bar can follow it.
            switch (p.stage) {
            case 0:
                // The file is read on the first frame and built on the fourth: progress goes 0.3,
                // 0.6, 0.9, then 1.
                p.data = readSceneData(sceneFileOf(p.buildIndex));
                p.async->progress_ = 0.3f;
                break;
            case 1:
                p.async->progress_ = 0.6f;
                break;
            case 2:
                p.async->progress_ = 0.9f;
                break;
            default: {
                loadSceneDataNow(*p.data, false);
                // Reported only after the load returns, so the new scene's Awake still sees 0.9.
                p.async->progress_ = 1.0f;
                p.async->done_ = true;
                continue;
            }
            }
            ++p.stage;
            keep.push_back(std::move(p));
        } catch (const std::exception& e) {
            // A failed load is logged and dropped without a retry, and the loads after it still
            // run.
            Log::error("scene load failed: ", e.what());
            if (p.async) p.async->failed_ = true;
        }
    }
    // Loads asked for during this step wait for the next frame, after the ones still running.
    keep.insert(keep.end(), std::make_move_iterator(pendingLoads_.begin()),
                std::make_move_iterator(pendingLoads_.end()));
    pendingLoads_ = std::move(keep);
}

// [SECTION] The frame

void Engine::runStarts() {
    if (editMode_) return;
    // Start may add components (and so queue more); those start in the same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        auto* c = static_cast<Component*>(Object::resolve(startQueue_[i]));
        // Entries that are not active and enabled are dropped, not kept; enableComponent or
        // activateCallbacks queues them again.
        if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
    startQueue_.clear();
}

void Engine::fixedSteps(float scaledDelta) {
    Time::s.accumulator += scaledDelta;
    // At most 1000 steps a call; time left over stays in the accumulator. With a step of 0.02, a
    // fresh 0.05 gives two steps and leaves 0.01.
    for (int guard = 0; guard < 1000; ++guard) {
        const double step = Time::s.fixedDelta;
        // The tolerance lets a step run when rounding leaves the accumulator a hair short, and the
        // clamp below removes the tiny negative rest.
        if (Time::s.accumulator + 1e-7 < step) break;
        Time::s.accumulator -= step;
        if (Time::s.accumulator < 0) Time::s.accumulator = 0;
        Time::s.inFixed = true;
        for (size_t i = 0; i < ticking_.size(); ++i) {
            Component* c = ticking_[i];
            if (c && (c->callbackMask_ & kCbFixedUpdate) && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
        }
        const float dt = Time::s.fixedDelta; // FixedUpdate may have changed it; the step uses the new one
        for (size_t k = 0; k < systems_.size(); ++k) systems_[k]->fixedStep(dt);
        Time::s.fixedTime += dt;
        Time::s.inFixed = false;
    }
}

void Engine::runFrame(float realDelta) {
    if (realDelta < 0) realDelta = 0;
    auto& t = Time::s;
    ++t.frame;
    t.unscaledDelta = realDelta;
    t.realtime += realDelta;
    // The cap applies before the time scale, so a long stall moves game time by a bounded amount
    // while unscaledDelta keeps the real length.
    t.delta = std::min(realDelta, Time::kMaxDelta) * t.timeScale;
    t.time += t.delta;

    // Loads come before runStarts, so a scene built now gets its Start and first Update in this
    // frame.
    processLoads();
    runStarts();
    fixedSteps(t.delta);
    for (size_t i = 0; i < ticking_.size(); ++i) {
        Component* c = ticking_[i];
        // Null entries were destroyed during the frame; a component added during this pass has not
        // started and is passed over.
        if (c && (c->callbackMask_ & kCbUpdate) && c->started_ && c->isActiveAndEnabled()) c->Update();
    }
    TaskScheduler::get().tick();
    // By index: a system may be added from inside another's callback (the first tween).
    for (size_t k = 0; k < systems_.size(); ++k) systems_[k]->afterTasks();
    for (size_t i = 0; i < ticking_.size(); ++i) {
        Component* c = ticking_[i];
        if (c && (c->callbackMask_ & kCbLateUpdate) && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    }
    for (size_t k = 0; k < systems_.size(); ++k) systems_[k]->lateUpdate();
    // Runs after the late passes, so an object destroyed earlier in the frame still gets its
    // LateUpdate.
    processDestroys();
    compactComponents();
}

void Engine::drawGui() {
    for (size_t i = 0; i < ticking_.size(); ++i) {
        Component* c = ticking_[i];
        if (c && (c->callbackMask_ & kCbOnGUI) && c->started_ && c->isActiveAndEnabled()) c->OnGUI();
    }
}

void Engine::reset() {
    pendingLoads_.clear();
    while (!scenes_.empty()) unloadScene(scenes_.back().get());
    if (persistent_) {
        const std::vector<SceneObject*> roots = persistent_->roots();
        for (SceneObject* r : roots) destroyNow(r);
    }
    active_ = nullptr;
    // The queues are cleared after the objects are gone, because their OnDisable and OnDestroy may
    // have queued more.
    timedDestroys_.clear();
    destroyQueue_.clear();
    startQueue_.clear();
    TaskScheduler::get().clear();
    for (size_t k = 0; k < systems_.size(); ++k) systems_[k]->reset();
    compactComponents();
    Time::reset();
    editMode_ = false;
    loadsOf_.clear();
}

} // namespace jw
