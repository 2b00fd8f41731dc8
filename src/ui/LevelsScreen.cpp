/*
 * Holds the behaviour of the levels and characters screens: level buttons, the endless street's
 * button and character slots. Each kind has a Refresh that paints from stored records and
 * progress, and a press handler that rechecks or rereads what it needs. The two handlers that
 * start play restore normal time first, while choosing a character only stores it and repaints the
 * slots.
 */
#include "ui/LevelsScreen.h"

#include "level/EndlessStreet.h"
#include "level/LevelRecords.h"
#include "level/StoredProgress.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Graphic.h"

namespace jw {

namespace {
// Time scale and physics step are global, so whatever starts a level or a run sets both; 0.02 s is
// 50 steps a second.
void normalTime() {
    Time::setTimeScale(1);
    Time::setFixedDeltaTime(0.02f);
}
} // namespace

LevelSlot::State LevelSlot::state() const {
    // Won does not depend on progress: a recorded level never falls back to Open or Locked.
    if (LevelRecords::best(country, level)) return State::Won;
    const int count = levelProgrationScriptable ? levelProgrationScriptable->countryCount() : 0;
    const int c = StoredProgress::country(count), n = StoredProgress::level();
    // Country decides first, and level counts only within the stored country. With country 2,
    // level 1 stored, 1-5 is open and 2-2 is locked.
    const bool reached = country < c || (country == c && level <= n);
    return reached ? State::Open : State::Locked;
}

void LevelSlot::Refresh() {
    const State s = state();
    const auto best = LevelRecords::best(country, level);
    for (size_t i = 0; i < stars.size(); ++i)
        if (Image* img = stars[i].get()) {
            img->gameObject().SetActive(s == State::Won);
            // Stars fill from the left: a best of 1 fills image 0 only. The sprite is set even on
            // hidden images, with the empty star when there is no record.
            img->setSprite(best && int(i) < best->stars ? filledStar : emptyStar);
        }
    if (SceneObject* lock = lockIcon.get()) lock->SetActive(s == State::Locked);
    if (Image* bg = background.get())
        bg->color = s == State::Locked ? glm::vec4(0.6f, 0.62f, 0.68f, 1) : glm::vec4(1);
}

void LevelSlot::Play() {
    // A locked slot still clicks, but returns before any scene or time setting is touched.
    if (state() == State::Locked) {
        SoundEffects::Play("click");
        return;
    }
    const int index =
        levelProgrationScriptable ? levelProgrationScriptable->sceneIndex(country, level) : -1;
    if (index < 0) {
        Log::warnOnce("LevelSlot.scene", "LevelSlot: no scene for level ", country, "-", level);
        return;
    }
    SoundEffects::Play("click");
    // Must be cleared before the scene loads: while the flag is set, a win is neither recorded nor
    // advances the stored level.
    EndlessStreet::setRunning(false);
    normalTime();
    SceneManager::LoadScene(index);
}

void EndlessEntry::Refresh() {
    if (Text* t = bestLabel.get()) t->text = "BEST " + std::to_string(LevelRecords::endlessBest());
}

void EndlessEntry::Play() {
    SoundEffects::Play("click");
    normalTime();
    EndlessStreet::begin(uint64_t(Random::Range(1, 1 << 30)));
}

bool SkinSlot::unlocked() const {
    // Characters unlock in order, so one stored index covers them all: with 2 stored, slots 0, 1
    // and 2 are unlocked.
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
    // The click sounds for a locked slot too; only the choice is refused.
    if (!unlocked()) return;
    Settings::SetInt(StoredProgress::kWornSkin, index);
    std::vector<SkinSlot*> all;
    // The mark has to leave the slot worn before, so every slot found is repainted, and only after
    // the new index is stored.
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
    registerComponent<EndlessEntry>("EndlessEntry")
        .field("bestLabel", &EndlessEntry::bestLabel)
        .op("Refresh", &EndlessEntry::Refresh)
        .op("Play", &EndlessEntry::Play);
}

} // namespace jw
