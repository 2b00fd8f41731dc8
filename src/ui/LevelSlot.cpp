/*
 * Turns stored records and progress into one level button's look and action. Everything rests on
 * state(), which Refresh paints and Play asks again at the press, so nothing is cached between the
 * two. The level's scene comes from the progression asset.
 */
#include "ui/LevelSlot.h"

#include "level/EndlessStreet.h"
#include "level/LevelRecords.h"
#include "level/StoredProgress.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Graphic.h"

namespace jw {

LevelSlot::State LevelSlot::state() const {
    // A record is checked first, so a won level stays Won wherever the stored progress now stands.
    if (LevelRecords::best(country, level)) return State::Won;
    const int count = levelProgrationScriptable ? levelProgrationScriptable->countryCount() : 0;
    const int c = StoredProgress::country(count), n = StoredProgress::level();
    // With country 1, level 3 stored, 0-5 and 1-3 are reached, while 1-4 and 2-1 are locked.
    const bool reached = country < c || (country == c && level <= n);
    return reached ? State::Open : State::Locked;
}

void LevelSlot::Refresh() {
    const State s = state();
    const auto best = LevelRecords::best(country, level);
    for (size_t i = 0; i < stars.size(); ++i)
        if (Image* img = stars[i].get()) {
            img->gameObject().SetActive(s == State::Won);
            // A best of 2 fills images 0 and 1 and leaves image 2 empty; with no record nothing is
            // dereferenced.
            img->setSprite(best && int(i) < best->stars ? filledStar : emptyStar);
        }
    if (SceneObject* lock = lockIcon.get()) lock->SetActive(s == State::Locked);
    if (Image* bg = background.get())
        bg->color = s == State::Locked ? glm::vec4(0.6f, 0.62f, 0.68f, 1) : glm::vec4(1);
}

void LevelSlot::Play() {
    if (state() == State::Locked) {
        SoundEffects::Play("click");
        return;
    }
    const int index =
        levelProgrationScriptable ? levelProgrationScriptable->sceneIndex(country, level) : -1;
    // Covers both a missing progression asset and a level without a scene.
    if (index < 0) {
        Log::warnOnce("LevelSlot.scene", "LevelSlot: no scene for level ", country, "-", level);
        return;
    }
    SoundEffects::Play("click");
    EndlessStreet::setRunning(false);
    Time::setTimeScale(1);
    Time::setFixedDeltaTime(0.02f);
    SceneManager::LoadScene(index);
}

JW_REGISTRATION {
    registerComponent<LevelSlot>("LevelSlot")
        .field("country", &LevelSlot::country)
        .field("level", &LevelSlot::level)
        .field("stars", &LevelSlot::stars)
        .field("lockIcon", &LevelSlot::lockIcon)
        .field("background", &LevelSlot::background)
        .field("filledStar", &LevelSlot::filledStar)
        .field("emptyStar", &LevelSlot::emptyStar)
        .field("levelProgrationScriptable", &LevelSlot::levelProgrationScriptable)
        .op("Refresh", &LevelSlot::Refresh)
        .op("Play", &LevelSlot::Play);
}

} // namespace jw
