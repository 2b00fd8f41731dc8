/*
 * Paints one character slot from stored progress and stores the player's choice. A choice repaints
 * the other slots as well, because each works out its own mark from the one stored index.
 */
#include "ui/SkinSlot.h"

#include "level/StoredProgress.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Engine.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Graphic.h"

#include <vector>

namespace jw {

// Unlocking follows slot order: with 1 stored, slots 0 and 1 are open and slot 2 is locked.
bool SkinSlot::unlocked() const {
    return index <= StoredProgress::charecterIndex();
}

void SkinSlot::Refresh() {
    if (Image* p = portrait.get()) {
        p->setSprite(unlocked() ? unlockedSprite : lockedSprite);
        p->color = unlocked() ? glm::vec4(1) : glm::vec4(0.62f, 0.65f, 0.72f, 1);
    }
    if (SceneObject* m = wornMark.get()) m->SetActive(index == StoredProgress::wornSkin());
}

void SkinSlot::Choose() {
    SoundEffects::Play("click");
    if (!unlocked()) return;
    // Stored before the repaint below, because Refresh compares each slot's index with the stored
    // one to place the mark.
    Settings::SetInt(StoredProgress::kWornSkin, index);
    std::vector<SkinSlot*> all;
    Engine::get().FindObjectsOfType(all);
    for (SkinSlot* s : all)
        s->Refresh();
}

JW_REGISTRATION {
    registerComponent<SkinSlot>("SkinSlot")
        .field("index", &SkinSlot::index)
        .field("portrait", &SkinSlot::portrait)
        .field("unlockedSprite", &SkinSlot::unlockedSprite)
        .field("lockedSprite", &SkinSlot::lockedSprite)
        .field("wornMark", &SkinSlot::wornMark)
        .op("Refresh", &SkinSlot::Refresh)
        .op("Choose", &SkinSlot::Choose);
}

} // namespace jw
