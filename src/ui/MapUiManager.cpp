/*
 * Paints the country map from the stored country index each time the map is enabled, then animates
 * the current entry and the pointer. Entries below the index get the completed look, the entry at
 * the index the unlocked one, and those above it the locked sprite.
 */
#include "ui/MapUiManager.h"

#include "level/StoredProgress.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"

namespace jw {

namespace {
// The returned pointer refers into the icon list itself, so it holds only while that list is not
// resized. Null means the entry keeps the sprite it has.
const AssetRef<Sprite>* spriteAt(const CountryStageIcons& icons, int a, const char* list) {
    if (a >= 0 && a < int(icons.countrySprites.size())) return &icons.countrySprites[size_t(a)];
    Log::warnOnce(std::string("MapUiManager.") + list, "MapUiManager: ", list, " has no sprite for country ", a);
    return nullptr;
}
} // namespace

void MapUiManager::OnEnable() {
    // Never below 0; a country beyond the map's entries is warned about below.
    const int c = StoredProgress::country(0);
    const int entries = int(countrys.size());
    if (c >= entries)
        Log::warnOnce("MapUiManager.country", "MapUiManager: stored country ", c, " has no map entry (", entries,
                      " entries); nothing is unlocked and the pointer stays");
    // The test is on c - 1, so a stored country just past the end still places the pointer: with 4
    // entries and c = 4 it sits on entry 3, and the glide below is skipped.
    if (c > 0 && c - 1 < entries) {
        if (Transform* p = pointer.get(); p && countrys[size_t(c - 1)]) p->setPosition(countrys[size_t(c - 1)]->position());
    }
    for (int a = 0; a < entries; ++a) {
        Transform* entry = countrys[size_t(a)].get();
        if (!entry) continue;
        Image* img = entry->gameObject().GetComponent<Image>();
        if (a < c) {
            if (const AssetRef<Sprite>* s = spriteAt(CompleteSpeites, a, "CompleteSpeites"); s && img) img->setSprite(*s);
        } else if (a == c) {
            // Set on every enable, since the previous run of the tween left the entry at full
            // scale. It applies even if the entry has no image.
            entry->setLocalScale(glm::vec3(0.5f));
            if (const AssetRef<Sprite>* s = spriteAt(UnlockSpeites, c, "UnlockSpeites"); s && img) img->setSprite(*s);
            Tweens::Scale(*entry, glm::vec3(1), 1).SetEase(Ease::OutBounce);
        } else if (img) {
            img->setSprite(lockedSprite);
        }
    }
    // The one-second delay lets the entry finish growing before the pointer leaves.
    if (c < entries && countrys[size_t(c)]) {
        if (Transform* p = pointer.get())
            Tweens::Move(*p, countrys[size_t(c)]->position(), 1).SetDelay(1).SetEase(Ease::Linear);
    }
}

JW_REGISTRATION {
    registerRecord<CountryStageIcons>("CountryStageIcons").field("countrySprites", &CountryStageIcons::countrySprites);
    registerComponent<MapUiManager>("MapUiManager")
        .field("countrys", &MapUiManager::countrys)
        .field("pointer", &MapUiManager::pointer)
        .field("UnlockSpeites", &MapUiManager::UnlockSpeites)
        .field("CompleteSpeites", &MapUiManager::CompleteSpeites)
        .field("lockedSprite", &MapUiManager::lockedSprite);
}

} // namespace jw
