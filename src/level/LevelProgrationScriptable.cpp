/*
 * Turns a country index and a level number into a scene index. sceneIndex checks the level number,
 * country picks the entry and level picks one of its five fields, so a bad level and a bad country
 * are handled in different places.
 */
#include "level/LevelProgrationScriptable.h"

#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"

namespace jw {

int32_t LevelProgration::level(int n) const {
    switch (n) {
    case 1: return level1;
    case 2: return level2;
    case 3: return level3;
    case 4: return level4;
    case 5: return level5;
    default: return 0;
    }
}

// The pointer leads into levelProgrations itself, so it must not be kept across a change to that
// list.
const LevelProgration* LevelProgrationScriptable::country(int c) const {
    if (levelProgrations.empty()) {
        Log::warnOnce("progression-empty", assetPath(), ": levelProgrations is empty");
        return nullptr;
    }
    if (c < 0 || c >= countryCount()) {
        // Only a stored country from a bigger asset of another version gets here.
        Log::warnOnce("progression-country", assetPath(), ": stored country ", c, " has no entry (",
                      countryCount(), " countries); using country 0");
        return &levelProgrations.front();
    }
    return &levelProgrations[size_t(c)];
}

// Also gives -1 when the list is empty. A country without an entry still yields a scene: with 3
// countries, country 7 and level 2 give level2 of country 0. Checking n first means a bad level
// logs nothing and never reaches the 0 that level returns.
int LevelProgrationScriptable::sceneIndex(int c, int n) const {
    if (n < 1 || n > 5) return -1;
    const LevelProgration* e = country(c);
    return e ? e->level(n) : -1;
}

JW_REGISTRATION {
    registerRecord<LevelProgration>("LevelProgration")
        .field("countrySprite", &LevelProgration::countrySprite)
        .field("level1", &LevelProgration::level1)
        .field("level2", &LevelProgration::level2)
        .field("level3", &LevelProgration::level3)
        .field("level4", &LevelProgration::level4)
        .field("level5", &LevelProgration::level5);
    registerDataAsset<LevelProgrationScriptable>("LevelProgrationScriptable")
        .field("levelProgrations", &LevelProgrationScriptable::levelProgrations);
}

} // namespace jw
