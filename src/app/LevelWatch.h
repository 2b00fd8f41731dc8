#pragma once
// Watches the level being played, for `sim` and for the page's bot runs: which level, when it
// was decided, how, and the one JSON line that reports it.

#include "app/LevelNames.h"
#include "level/LevelManager.h"
#include "level/PlayerStatusManager.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "player/ChikenMove.h"
#include "ui/UIManager.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace jw {

// Watches the level being played: when a new level manager appears, when the level ends and
// how it ended.
class LevelWatch {
public:
    struct Result {
        std::string level;
        int scene = -1;
        std::string result;
        double seconds = 0;
        int coins = 0, combo = 0;
        const char* player = "ragdoll";
        int stars = 0;     // the progress slider's stars at the end (0 to 3)
        bool best = false; // a win that set a new stored best
    };

    // After every frame: a result when the level was decided in it.
    std::optional<Result> afterFrame() {
        LevelManager* lm = LevelManager::instance.get();
        if (!lm) return std::nullopt;
        if (!(current_ == lm)) {
            current_ = Ref<LevelManager>(lm);
            decided_ = false;
            won_ = std::make_shared<bool>(false);
            std::weak_ptr<bool> flag = won_;
            lm->OnLevelComplete.AddListener([flag] {
                if (auto f = flag.lock()) *f = true;
            });
            started_ = Time::realtimeSinceStartup();
            scene_ = SceneManager::activeSceneIndex();
        }
        if (decided_ || !lm->overFlag) return std::nullopt;
        decided_ = true;
        return make(*won_ ? "win" : "fail");
    }
    bool running() const { return current_ && !decided_; }
    double elapsed() const { return Time::realtimeSinceStartup() - started_; }
    Result timeout() {
        decided_ = true;
        return make("timeout");
    }
    void forget() { current_.reset(); }

private:
    Result make(const char* what) const {
        Result r;
        r.scene = scene_;
        r.level = levelNameOfScene(scene_);
        r.result = what;
        if (FindObjectOfType<ChikenMove>()) r.player = "hop";
        r.seconds = elapsed();
        PlayerStatusManager* psm = current_ ? current_->playerStatusManager.get() : nullptr;
        if (!psm) psm = FindObjectOfType<PlayerStatusManager>();
        if (psm) {
            r.coins = psm->coin;
            r.combo = psm->combo;
        }
        if (const UIManager* ui = FindObjectOfType<UIManager>()) {
            r.stars = ui->starsEarned();
            r.best = ui->winWasBest();
        }
        return r;
    }

    Ref<LevelManager> current_;
    bool decided_ = false;
    std::shared_ptr<bool> won_ = std::make_shared<bool>(false);
    double started_ = 0;
    int scene_ = -1;
};

inline std::string resultLine(const LevelWatch::Result& r, int attempts) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"level\":\"%s\",\"scene\":%d,\"player\":\"%s\",\"result\":\"%s\",\"seconds\":%.2f,\"coins\":%d,"
                  "\"combo\":%d,\"attempts\":%d,\"stars\":%d,\"best\":%s}",
                  r.level.c_str(), r.scene, r.player, r.result.c_str(), r.seconds, r.coins, r.combo, attempts, r.stars,
                  r.best ? "true" : "false");
    return buf;
}

} // namespace jw
