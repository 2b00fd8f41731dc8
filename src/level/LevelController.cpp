/*
 * Turns the stored country and level into a scene index and loads that scene while a bar shows the
 * progress. Start() tweens the bar first and launches the loading coroutine from the tween's
 * completion callback, so the two don't write the bar at the same time; with no bar it launches
 * the coroutine directly. A missing progression asset, a level out of range and a failed lookup
 * all lead to scene 1.
 */
#include "level/LevelController.h"

#include "level/StoredProgress.h"
#include "level/StoredSettingsNameManager.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/core/SceneManager.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Controls.h"

namespace jw {

int LevelController::storedSceneIndex() const {
    if (!levelProgrationScriptable) {
        Log::warnOnce("boot-no-progression",
                      "LevelController: no level progression asset; loading scene 1");
        return 1;
    }
    // A stored level outside 1 to 5 boots the first level. The country is read in range, as the
    // advance reads it, so that the level booted is the one a win moves on from.
    const int n = Settings::GetInt(StoredSettingsNameManager::lastLevelPlayed, 1);
    if (n < 1 || n > 5) {
        Log::warnOnce("boot-level-" + std::to_string(n), "stored ",
                      StoredSettingsNameManager::lastLevelPlayed, " is ", n,
                      ", outside 1 to 5; booting scene 1");
        return 1;
    }
    const int c = StoredProgress::country(levelProgrationScriptable->countryCount());
    const int i = levelProgrationScriptable->sceneIndex(c, n);
    // A negative index means the lookup failed and must not reach the scene loader; 0 passes
    // through unchanged.
    return i < 0 ? 1 : i;
}

void LevelController::Start() {
    Slider* s = slider.get();
    if (!s) {
        Log::warnOnce("boot-no-slider", "LevelController: no loading bar; loading at once");
        StartCoroutine(LoadAsync());
        return;
    }
    // The callbacks run in later frames, so they capture Refs, tested before use, instead of raw
    // pointers to objects that may be gone by then.
    const Ref<Slider> bar(s);
    const Ref<LevelController> self(this);
    Tweens::To([bar] { return bar ? bar->value() : 0.0f; },
               [bar](float v) {
                   if (bar) bar->setValue(v);
               },
               0.5f, 0.5f)
        .SetTarget(this)
        .OnComplete([self] {
            if (self) self->StartCoroutine(self->LoadAsync());
        });
}

Task LevelController::LoadAsync() {
    auto op = SceneManager::LoadSceneAsync(storedSceneIndex());
    while (!op->isDone()) {
        if (op->failed()) co_return; // logged by the engine; the boot scene stays
        // A progress of 0.45 gives 0.5 and 0.9 gives 1; the clamp holds anything higher at 1.
        const float p = clamp01(op->progress() / 0.9f);
        if (p > 0.5f) {
            if (Slider* s = slider.get()) s->setValue(p);
        }
        co_await NextFrame();
    }
}

JW_REGISTRATION {
    registerComponent<LevelController>("LevelController")
        .field("levelProgrationScriptable", &LevelController::levelProgrationScriptable)
        .field("slider", &LevelController::slider);
}

} // namespace jw
