/*
 * Keeps the running coin and combo counts and sends each new coin total to the level's label. A
 * missing LevelManager costs only the display, because the count is changed first.
 */
#include "level/PlayerStatusManager.h"

#include "level/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"

namespace jw {

namespace {
void show(int coin) {
    if (LevelManager* lm = LevelManager::instance.get()) lm->CoinUiUpdate(coin);
    else Log::warnOnce("psm-no-level", "PlayerStatusManager: no LevelManager; coin label not updated");
}
} // namespace

void PlayerStatusManager::IncreaseCoin() {
    coin += 5;
    show(coin);
}

// From 10 coins and combo 2 this shows 30, then leaves combo at 3.
void PlayerStatusManager::IncreaseCombo() {
    coin += 20;
    show(coin);
    combo += 1;
}

JW_REGISTRATION {
    registerComponent<PlayerStatusManager>("PlayerStatusManager")
        .field("coin", &PlayerStatusManager::coin)
        .field("combo", &PlayerStatusManager::combo)
        .op("IncreaseCoin", &PlayerStatusManager::IncreaseCoin)
        .op("IncreaseCombo", &PlayerStatusManager::IncreaseCombo);
}

} // namespace jw
