#pragma once
// Loading scenes from the build list (assets/build.json). Every load is carried out at the start
// of a later frame (frame step 2), never in the middle of the caller's code:
// - LoadScene(index): single mode, replaces every loaded scene at the next frame.
// - LoadSceneAsync(index): single mode, reads and builds the scene over several frames;
//   progress() climbs from 0 to 0.9 while it loads, then the scene replaces the others and
//   isDone() turns true (progress 1).
// - LoadSceneData(data): as LoadScene, for scene data made at run time.
// - LoadSceneAdditive(name): adds a scene next to the loaded ones at the next frame; the active
//   scene stays.

#include <memory>
#include <string>
#include <vector>

namespace jw {

class Scene;
struct SceneData;

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; } // the scene could not be read; never done

private:
    friend class Engine;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

class SceneManager {
public:
    static void LoadScene(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static void LoadSceneAdditive(const std::string& name);
    // Single mode, at the next frame, from scene data made at run time (its file names the scene,
    // and so its build index).
    static void LoadSceneData(std::shared_ptr<SceneData> data);
    // Index of the active scene (the last one loaded in single mode), -1 when none.
    static int activeSceneIndex();
    static Scene* activeScene();
    static int sceneCountInBuildSettings();
    static const std::vector<std::string>& buildList();
    static int buildIndexOf(const std::string& name); // -1 when absent
    static std::vector<Scene*> loadedScenes();
};

} // namespace jw
