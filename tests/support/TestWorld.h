#pragma once
// A small world for tests: a clean engine, scenes from inline JSON, deterministic frames.
//
//   TestWorld w;
//   w.load(R"({"objects":[{"id":1,"name":"Car","components":[{"type":"Probe"}]}]})");
//   w.seconds(1.0);                       // 60 frames of 1/60 s
//   auto* probe = w.get<Probe>("Car");

#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

#include <string>

namespace jw::test {

class TestWorld {
public:
    TestWorld();
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    // A scene from JSON text ({"objects": [...]}); replaces the loaded scenes unless additive.
    // Throws AssetError on bad data, like a file would.
    Scene& load(const std::string& json, const std::string& name = "Test", bool additive = false);
    // A scene file of the asset folder ("scenes/UI.scene.json") or a build index.
    Scene& loadFile(const std::string& assetPath, bool additive = false);
    Scene& loadIndex(int buildIndex, bool additive = false);

    SceneObject* find(const std::string& path) const; // in any loaded scene
    template <class T> T* get(const std::string& path) const {
        SceneObject* o = find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }

    void frame(float dt = kFrame) { Engine::get().runFrame(dt); }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Frames of `dt` real seconds until `realSeconds` have passed.
    void seconds(double realSeconds, float dt = kFrame);
    void setTimeScale(float s) { Time::setTimeScale(s); }
    static bool logged(const std::string& needle) { return Log::contains(needle); }

    static constexpr float kFrame = 1.0f / 60.0f;
};

} // namespace jw::test
