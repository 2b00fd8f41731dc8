/*
 * Keeps one live instance and turns level starts and finishes into JSON lines for Analytics.
 * OnGameStarted() sets the running flag, level and start time; OnGameFinished() needs that flag,
 * reads the other two and clears it.
 */
#include "platform/publisher/QuillopManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/publisher/Analytics.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace jw {

void QuillopManager::Awake() {
    QuillopManager* live = instance.get();
    if (live && live != this) {
        // The package is already running: this copy is surplus.
        Destroy(&gameObject());
        return;
    }
    instance = Ref<QuillopManager>(this);
    if (!transform().parent()) DontDestroyOnLoad(&gameObject());
}

void QuillopManager::OnDestroy() {
    // A surplus copy is destroyed as well; without this test it would clear the reference to the
    // live one.
    if (instance.get() == this) instance.reset();
}

std::string QuillopManager::analyticsPath() { return Analytics::path(); }

void QuillopManager::OnGameStarted(int level) {
    if (running_) return;
    running_ = true;
    level_ = level;
    startedAt_ = Time::realtimeSinceStartup();
    nlohmann::ordered_json j;
    j["event"] = "level_start";
    j["level"] = level;
    j["realtime"] = Time::realtimeSinceStartup();
    Analytics::record(j.dump());
}

void QuillopManager::OnGameFinished(bool levelComplete, float score) {
    if (!running_) return;
    running_ = false;
    // Counted even when analytics are off, because only record() checks that switch.
    if (AdsManager* a = adsManager.get()) a->noteLevelEnd();
    nlohmann::ordered_json j;
    j["event"] = "level_end";
    j["level"] = level_;
    j["complete"] = levelComplete;
    j["score"] = score;
    // Real time keeps running while the time scale is 0, so a video shown during the level adds to
    // this duration.
    j["seconds"] = Time::realtimeSinceStartup() - startedAt_;
    Analytics::record(j.dump());
}

JW_REGISTRATION {
    registerComponent<QuillopManager>("QuillopManager")
        .field("adsManager", &QuillopManager::adsManager)
        .field("abTestingManager", &QuillopManager::abTestingManager)
        .field("settingManager", &QuillopManager::settingManager);
}

} // namespace jw
