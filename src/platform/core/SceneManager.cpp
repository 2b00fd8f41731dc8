/*
 * Turns load calls into Engine::PendingLoad records and hands them to the engine; no scene is
 * built here. Each call sets just the fields that mark its kind: an index, ready data, an async
 * handle, or a name with the additive flag. The build list comes from build.json through a cache,
 * and positions in it serve as build indices.
 */
#include "platform/core/SceneManager.h"

#include "platform/assets/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace jw {
namespace {
struct BuildList {
    std::string root;
    std::vector<std::string> names;
};
BuildList& cache() {
    static BuildList b;
    return b;
}
} // namespace

const std::vector<std::string>& SceneManager::buildList() {
    auto& b = cache();
    // A changed asset root or an empty list forces a new read, so a read that yielded no names is
    // tried again on the next call.
    if (b.root == Assets::root() && !b.names.empty()) return b.names;
    b.root = Assets::root();
    b.names.clear();
    try {
        const Json& j = Assets::json("build.json");
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
            throw AssetError("build.json: /scenes: expected an array of scene names");
        for (size_t i = 0; i < j["scenes"].size(); ++i) {
            if (!j["scenes"][i].is_string())
                throw AssetError("build.json: /scenes/" + std::to_string(i) + ": expected string");
            b.names.push_back(j["scenes"][i].get<std::string>());
        }
    } catch (const std::exception& e) {
        // The error stops here: callers get the names read before it, possibly none.
        Log::warnOnce("build.json", e.what());
    }
    return b.names;
}

int SceneManager::buildIndexOf(const std::string& name) {
    const auto& l = buildList();
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i] == name) return int(i);
    return -1;
}

int SceneManager::sceneCountInBuildSettings() { return int(buildList().size()); }

void SceneManager::LoadScene(int buildIndex) {
    Engine::PendingLoad p;
    p.buildIndex = buildIndex;
    Engine::get().requestLoad(std::move(p));
}

void SceneManager::LoadSceneData(std::shared_ptr<SceneData> data) {
    Engine::PendingLoad p;
    p.data = std::move(data);
    Engine::get().requestLoad(std::move(p));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    Engine::PendingLoad p;
    p.buildIndex = buildIndex;
    p.async = std::make_shared<AsyncOperation>();
    // Copied before p is moved away, so that the caller holds the same operation the engine
    // receives.
    auto op = p.async;
    Engine::get().requestLoad(std::move(p));
    return op;
}

void SceneManager::LoadSceneAdditive(const std::string& name) {
    Engine::PendingLoad p;
    p.name = name;
    p.additive = true;
    Engine::get().requestLoad(std::move(p));
}

Scene* SceneManager::activeScene() { return Engine::get().activeScene(); }

int SceneManager::activeSceneIndex() {
    Scene* s = Engine::get().activeScene();
    // -1 also comes back for an active scene outside the build list.
    return s ? s->buildIndex() : -1;
}

std::vector<Scene*> SceneManager::loadedScenes() {
    std::vector<Scene*> v;
    // Borrowed pointers: they dangle once their scene is destroyed.
    for (auto& s : Engine::get().scenes()) v.push_back(s.get());
    return v;
}

} // namespace jw
