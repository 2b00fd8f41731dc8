/*
 * Steps a counter through the build's scenes and loads the one it lands on, wrapping to
 * startingLevel so that the boot scene is skipped by default.
 */
#include "level/LevelProgressData.h"

#include "platform/core/SceneManager.h"
#include "platform/reflect/Reflect.h"

namespace jw {

void LevelProgressData::Initialize() {
    if (SceneManager::activeSceneIndex() == 0) SceneManager::LoadSceneAsync(startingLevel);
}

// With 5 scenes and startingLevel 1, a lastProgress of 3 gives 4, and 4 gives 1. Each call moves
// the counter.
int LevelProgressData::GetNextLevelNo() {
    int next = lastProgress + 1;
    if (next >= SceneManager::sceneCountInBuildSettings()) next = startingLevel;
    lastProgress = next;
    return next;
}

void LevelProgressData::LoadNextWithLoop() { SceneManager::LoadSceneAsync(GetNextLevelNo()); }

JW_REGISTRATION {
    registerDataAsset<LevelProgressData>("LevelProgressData")
        .field("lastProgress", &LevelProgressData::lastProgress)
        .field("startingLevel", &LevelProgressData::startingLevel);
}

} // namespace jw
