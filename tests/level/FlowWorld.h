#pragma once
// The level flow's test world: the shipped boot scene, interface scene, publisher template and
// data assets, with tiny placeholder levels in a build list of our own (Boot, 15 levels, UI).
// Stored settings are in memory unless a test opens a data folder; videos answer at once.

#include "level/LevelManager.h"
#include "platform/audio/Audio.h"
#include "level/PlayerStatusManager.h"
#include "platform/core/SceneManager.h"
#include "platform/publisher/Analytics.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiInput.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"
#include "ui/UIManager.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace jw::test {

// A level: the manager, the player's counters, start and end points 50 m apart, cars, crowd.
inline const char* kTinyLevel = R"({"objects":[
  {"id":1,"name":"LevelManager","components":[{"type":"LevelManager","winBackWall":{"ref":2},
     "activateTrigger":{"ref":3},"playerStatusManager":{"ref":4,"component":"PlayerStatusManager"}}]},
  {"id":2,"name":"WinBackWall","active":false},
  {"id":3,"name":"DroneTrigger","active":false},
  {"id":4,"name":"Player","components":[{"type":"PlayerStatusManager"}]},
  {"id":5,"name":"Start"},
  {"id":6,"name":"End","transform":{"position":[0,0,50]}},
  {"id":7,"name":"Points","components":[{"type":"PlayerPositionDitector","startPoint":{"ref":5},"endPoint":{"ref":6}}]},
  {"id":8,"name":"Cars","components":[{"type":"CarManager"}]},
  {"id":9,"name":"Crowd","components":[{"type":"CrowedAnimationControler"}]}
]})";

inline std::string levelName(int index) {
    return "Level_" + std::to_string((index - 1) / 5) + "_" + std::to_string((index - 1) % 5 + 1);
}

class FlowWorld {
public:
    explicit FlowWorld(const std::string& level = kTinyLevel) {
        namespace fs = std::filesystem;
        const fs::path real(JW_ASSET_DIR), tmp(assets.dir());
        fs::create_symlink(real / "sprites", tmp / "sprites");
        fs::create_symlink(real / "audio", tmp / "audio");
        for (const char* f : {"scenes/Boot.scene.json", "scenes/UI.scene.json", "templates/QuillopManager.json",
                              "data/level_progression.json", "data/publisher_policy.json", "data/sound_effects.json"})
            assets.write(f, readReal(f));
        nlohmann::json build;
        build["scenes"].push_back("Boot");
        for (int i = 1; i <= 15; ++i) {
            build["scenes"].push_back(levelName(i));
            assets.write("scenes/" + levelName(i) + ".scene.json", level);
        }
        build["scenes"].push_back("UI");
        assets.write("build.json", build.dump(2));
        Settings::openInMemory();
        PublisherConfig::reset();
        PublisherConfig::ads = AdsMode::Instant;
        PublisherConfig::mapAndBonus = false;
        Analytics::clear();
        UiInput::reset();
        // Nothing advances the mixer in a test, so the music stopped with the last world would
        // hold its voice for good (the pool has 32): let it ramp out and go.
        Audio::update(1.0);
    }
    ~FlowWorld() { PublisherConfig::reset(); }

    // Loads level scene `index` as the active scene and runs the frame that loads and starts the
    // interface scene.
    void startLevel(int index) {
        w.loadIndex(index);
        w.frame();
    }
    // Stored progress.
    static void store(int country, int level) {
        Settings::SetInt("LastLevelCountry", country);
        Settings::SetInt("LastLevelPlayed_V2", level);
    }
    static int storedCountry() { return Settings::GetInt("LastLevelCountry", 0); }
    static int storedLevel() { return Settings::GetInt("LastLevelPlayed_V2", 1); }

    LevelManager& lm() { return *LevelManager::instance; }
    UIManager& ui() { return *w.get<UIManager>("UIManager"); }
    bool shown(const std::string& path) {
        SceneObject* o = w.find(path);
        return o && o->activeInHierarchy();
    }
    std::string label(const std::string& path) {
        Text* t = w.get<Text>(path);
        return t ? t->text : "<no label " + path + ">";
    }
    std::vector<std::string> reports() const {
        std::vector<std::string> v;
        for (const auto& l : Analytics::lines()) {
            const auto j = nlohmann::json::parse(l);
            v.push_back(j["event"].get<std::string>() + ":" + std::to_string(j["level"].get<int>()) +
                        (j.contains("complete") ? (j["complete"].get<bool>() ? ":win" : ":fail") : ""));
        }
        return v;
    }

    TempAssets assets; // before the world: the world is torn down while these files still exist
    TestWorld w;

private:
    static std::string readReal(const std::string& rel) {
        std::ifstream in(std::string(JW_ASSET_DIR) + "/" + rel, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

} // namespace jw::test
