#include "ui/UIManager.h"

#include "feedback/VibrationMenager.h"
#include "hazards/PlayerPositionDitector.h"
#include "level/EndlessStreet.h"
#include "level/LevelManager.h"
#include "level/PlayerStatusManager.h"
#include "level/Quillop_Manager.h"
#include "level/LevelRecords.h"
#include "level/StoredProgress.h"
#include "level/StoredSettingsNameManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/publisher/QuillopManager.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Joystick.h"
#include "player/ChikenMove.h"
#include "player/TapContorls.h"
#include "ui/CharecterUnlockManager.h"

#include <algorithm>
#include <cstdio>

namespace jw {

// [SECTION] Helpers

std::string zeroPadded(int value, int width) {
    // The width is a minimum: 7 at width 3 gives "007", 1234 stays "1234", and a minus sign takes
    // one of the places, so -5 gives "-05".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

namespace {

using Keys = StoredSettingsNameManager;

// An authored object that is missing skips its step with one log line.
void setActive(const Ref<SceneObject>& r, bool on, const char* field) {
    if (SceneObject* o = r.get()) o->SetActive(on);
    else Log::warnOnce(std::string("UIManager.") + field, "UIManager: ", field, " is not set");
}

// May return null after logging, so each caller tests the result and skips the level's part of its
// work. The caller's name keeps the warnings apart.
LevelManager* level(const char* caller) {
    LevelManager* lm = LevelManager::instance.get();
    if (!lm) Log::warnOnce(std::string("UIManager.nolevel.") + caller, "UIManager.", caller, ": no LevelManager");
    return lm;
}

// Scale and step are reset together, giving 50 fixed steps per second. It runs at the level start
// and before a scene change, so a changed time scale does not carry over.
void normalTime() {
    Time::setTimeScale(1);
    Time::setFixedDeltaTime(0.02f);
}

} // namespace

// Decides whether the level strip, the country map and the unlock panel are used. Without a level
// manager the answer is false and the plain interface runs.
bool UIManager::variantOn() {
    LevelManager* lm = level("variant");
    return lm && lm->ABTestLogick(LevelManager::ABlogic::TapMapBonus) == 6.0f;
}

// The callbacks come back from the publisher package, which outlives this scene: they check that
// this interface still exists.
void UIManager::Interstitial(std::function<void()> then) {
    const Ref<UIManager> self(this);
    // The action is moved into the wrapper and runs only if this interface is still alive. That is
    // what allows the callers below to capture a bare this in their actions.
    auto guarded = [self, then = std::move(then)] {
        if (self) then();
    };
    QuillopManager* q = QuillopManager::instance.get();
    if (AdsManager* ads = q ? q->adsManager.get() : nullptr) {
        ads->ShowInterstitial(guarded, -1, false);
        return;
    }
    Log::warnOnce("UIManager.noads", "UIManager: no publisher package; acting without a video");
    // Without a package the action still runs, within this call, so that no button is left dead.
    guarded();
}

void UIManager::Rewarded(std::function<void(bool)> then) {
    const Ref<UIManager> self(this);
    auto guarded = [self, then = std::move(then)](bool ok) {
        if (self) then(ok);
    };
    QuillopManager* q = QuillopManager::instance.get();
    if (AdsManager* ads = q ? q->adsManager.get() : nullptr) {
        ads->ShowRewarded(guarded);
        return;
    }
    Log::warnOnce("UIManager.noads", "UIManager: no publisher package; no video is ready");
    // Unlike an interstitial, a missing package reports false here: the action runs but must grant
    // nothing, which is why the actions passed in return at once when ok is false.
    guarded(false);
}

// An offer whose button can never work is not made: with no video ever ready, its buttons did
// nothing and only "No thanks" closed it.
bool UIManager::videosOffered() const {
    QuillopManager* q = QuillopManager::instance.get();
    AdsManager* ads = q ? q->adsManager.get() : nullptr;
    return ads && ads->IsRewardedReady();
}

// [SECTION] Level start

void UIManager::Start() {
    startedAt_ = Time::time();
    if (variantOn()) LevelShowSetUp();
    setActive(tapControl, true, "tapControl");
    const int i = SceneManager::activeSceneIndex();
    const bool droneLevel =
        std::find(dronAdBuildIndex.begin(), dronAdBuildIndex.end(), i) != dronAdBuildIndex.end();
    if (i == 1) {
        setActive(hand, true, "hand");
    } else if (!droneLevel && videosOffered() && !EndlessStreet::running()) {
        // (An endless street is one run, boost-free: its waves of cars are timed to a walker's
        // pace and the traffic's own.)
        setActive(taptoplay, false, "taptoplay");
        ActivateRewardPanal();
    }
    // Nobody walks on a hop level: a faster walk would be a video for nothing.
    if (SceneObject* f = fasterOffer.get()) f->SetActive(!FindObjectOfType<ChikenMove>());
    normalTime();
    StartDitaction();
    // The music waits for this (it does not play on awake): started on awake and stopped here, a
    // few milliseconds of it played at every level start with the music switched off. A missing
    // key is the switch's default, on, which the sound setting writes this same frame.
    AudioSource* music = bgMusic.get();
    const int v = Settings::GetInt("Sound", 1);
    if (!music) Log::warnOnce("UIManager.bgMusic", "UIManager: bgMusic is not set");
    else if (v == 1 && !music->isPlaying()) music->Play();
    else if (v != 1 && music->isPlaying()) music->Stop();
}

// Marks the slots up to the current level as unlocked and enlarges the current one. At level 3,
// slots 1 to 3 get the unlocked sprite and slot 3 grows to 1.3. Slots count from 1 while the list
// counts from 0, hence slot - 1.
void UIManager::LevelShowSetUp() {
    setActive(countryLevelIndicatorPanle, true, "countryLevelIndicatorPanle");
    const int n = StoredProgress::level();
    const int c = StoredProgress::country(countryCount());
    // Without a progression asset or an entry for the country, the authored flag image stays and
    // the slots are still painted.
    const LevelProgration* entry = levelProgrationScriptable ? levelProgrationScriptable->country(c) : nullptr;
    if (Image* img = levelInfoUI.nowCountry.get(); img && entry) img->setSprite(entry->countrySprite);
    for (int slot = 1; slot <= n && slot <= int(levelInfoUI.Levels.size()); ++slot) {
        Image* img = levelInfoUI.Levels[size_t(slot - 1)].get();
        if (!img) continue;
        img->setSprite(UnlockedImage);
        if (slot == n) img->transform().setLocalScale(glm::vec3(1.3f));
    }
}

// [SECTION] Counters, hints and offers

void UIManager::UpdateCoinUI(int coinNumber) {
    if (Text* t = coin.get()) t->text = zeroPadded(coinNumber, 3);
    if (Text* t = winCoin.get()) t->text = zeroPadded(coinNumber, 3);
}

void UIManager::UpdateComboUI(int comboNumber) {
    if (Text* t = Combo.get()) t->text = zeroPadded(comboNumber, 2);
}

void UIManager::TapToPlay() {
    SoundEffects::Play("click");
    Interstitial([this] { StartPlay(); });
}

// Play starts the same way whatever starts it: the tap-to-play button (after its interstitial),
// the first press of a steering or hop control (bound to their pointer-down), a key holding one
// of them, or the joystick. Starting by GO used to leave the HUD hidden and the title over the
// finish for the whole level.
void UIManager::StartPlay() {
    if (playStarted_) return;
    playStarted_ = true;
    setActive(taptoplay, false, "taptoplay");
    // The hand points at the hint's control: it goes with the hint. The level strip is the
    // level's introduction and would cover the street during play.
    if (SceneObject* h = hand.get()) h->SetActive(false);
    if (SceneObject* s = countryLevelIndicatorPanle.get()) s->SetActive(false);
    if (Slider* s = positionSlider.get()) s->gameObject().SetActive(true);
    setActive(coinImage, true, "coinImage");
    setActive(levelImage, false, "levelImage");
}

// This method shares its name with the storage class. Settings:: still finds the class inside
// UIManager, because name lookup before :: passes over functions.
void UIManager::Settings() {
    SoundEffects::Play("click");
    Interstitial([this] {
        QuillopManager* q = QuillopManager::instance.get();
        if (SettingManager* s = q ? q->settingManager.get() : nullptr) s->Show();
        setActive(settingsPanal, true, "settingsPanal");
    });
}

void UIManager::ActivateRewardPanal() {
    setActive(rewardPanal, true, "rewardPanal");
    setActive(taptoplay, false, "taptoplay");
    setActive(tapControl, false, "tapControl");
}

// Closes the offer whether it was declined or rewarded, as the faster-player and slow-cars rewards
// also call it. The level's OnVideoAdActivate event is therefore raised in both cases, before the
// tap control comes back.
void UIManager::DeactivateRewardPanal() {
    SoundEffects::Play("click");
    if (LevelManager* lm = level("DeactivateRewardPanal")) lm->OnVideoAdActivate.Invoke();
    setActive(taptoplay, true, "taptoplay");
    setActive(tapControl, true, "tapControl");
    setActive(rewardPanal, false, "rewardPanal");
}

void UIManager::GetFasterPlayerReward() {
    SoundEffects::Play("click");
    Rewarded([this](bool ok) {
        if (!ok) return;
        DeactivateRewardPanal();
        if (LevelManager* lm = level("GetFasterPlayerReward")) lm->FastarPlayer();
        if (SceneObject* b = fasterBoostIcon.get()) b->SetActive(true);
    });
}

void UIManager::GetSlowCarsReward() {
    SoundEffects::Play("click");
    Rewarded([this](bool ok) {
        if (!ok) return;
        DeactivateRewardPanal();
        if (LevelManager* lm = level("GetSlowCarsReward")) lm->SlowCars();
        if (SceneObject* b = slowCarsBoostIcon.get()) b->SetActive(true);
    });
}

// Closes the offer by itself instead of through DeactivateRewardPanal, so OnVideoAdActivate is not
// raised and no effect is asked of the level.
void UIManager::GetReward() {
    SoundEffects::Play("click");
    Rewarded([this](bool ok) {
        if (!ok) return;
        setActive(rewardPanal, false, "rewardPanal");
        setActive(taptoplay, true, "taptoplay");
        setActive(tapControl, true, "tapControl");
    });
}

void UIManager::ActivateDronRewardPanal() {
    if (videosOffered()) {
        setActive(dronRewardUI, true, "dronRewardUI");
        return;
    }
    // No video could ever play: the offer is declined unseen, which lets the zone go as a
    // decline does (its walls would otherwise pen the player in for good).
    if (LevelManager* lm = level("ActivateDronRewardPanal")) lm->OnVideoAdActivate.Invoke();
}

void UIManager::GetDronReward() {
    SoundEffects::Play("click");
    Rewarded([this](bool ok) {
        if (!ok) return;
        setActive(dronRewardUI, false, "dronRewardUI");
        if (LevelManager* lm = level("GetDronReward")) lm->GiveDronReward();
        if (SceneObject* b = dronBoostIcon.get()) b->SetActive(true);
    });
}

void UIManager::DeactivateDronRewardPanal() {
    SoundEffects::Play("click");
    if (LevelManager* lm = level("DeactivateDronRewardPanal")) lm->OnVideoAdActivate.Invoke();
    setActive(dronRewardUI, false, "dronRewardUI");
}

// [SECTION] Endings

// | scaled time after the call | win                         | lose                         |
// |----------------------------|-----------------------------|------------------------------|
// | 0                          | progress advanced; controls | controls hidden              |
// |                            | hidden                      |                              |
// | winDelay / loseDelay       | WinPanal (+ unlock count)   | LosePanal (+ unlock panel)   |
void UIManager::ActivateWinPanal() {
    SoundEffects::Play("win");
    {
        // The advance and the meter's credit in one write: a kill keeps both or neither.
        Settings::Batch batch;
        // An endless street is no level: its crossings are counted by the run, not stored here.
        if (!EndlessStreet::running()) {
            recordWin();
            advanceIfStoredLevel();
            if (variantOn())
                if (CharecterUnlockManager* u = charecterUnlockManager.get()) u->CreditWin();
        }
    }
    DeactivateAllPanal();
    endTimer(winDelay, true);
}

void UIManager::ActivateLosePanal() {
    SoundEffects::Play("lose");
    if (EndlessStreet::running()) LevelRecords::recordEndless(EndlessStreet::crossed());
    DeactivateAllPanal();
    endTimer(loseDelay, false);
}

// Uses a tween of endTimer_ from the delay down to 0 as a clock; the work is done in its
// completion callback.
void UIManager::endTimer(float seconds, bool win) {
    endTimer_ = seconds;
    Tweens::Float(*this, &UIManager::endTimer_, 0.0f, seconds).OnComplete([this, win] {
        setActive(win ? WinPanal : LosePanal, true, win ? "WinPanal" : "LosePanal");
        // The end panel is already showing at this point, so the variant only adds the unlock
        // panel on top of the common ending.
        if (!variantOn()) return;
        CharecterUnlockManager* u = charecterUnlockManager.get();
        if (!u) Log::warnOnce("UIManager.unlock", "UIManager: charecterUnlockManager is not set");
        else if (win) u->ActicateCharecterUlockPanalOnComplete();
        else u->ActicateCharecterUlockPanalOnFailed();
    });
}

// Moves the stored progress one level on, with five levels to a country. Level 2 becomes 3 in the
// same country. With 4 countries, level 5 of country 2 becomes level 1 of country 3, and level 5
// of country 3 wraps to level 1 of country 0.
void UIManager::CountrySetup() {
    // One write for the pair: a process that ends between two writes would leave level 6 of the
    // old country stored, and the next win would skip a whole country.
    // Both keys are written, so a value read in range replaces the stored one.
    Settings::Batch batch;
    const int n = StoredProgress::level();
    Settings::SetInt(Keys::lastLevelPlayed, n + 1);
    const int count = countryCount();
    const int c = StoredProgress::country(count);
    Settings::SetInt(Keys::lastLevelCountry, c);
    // Both values set above are replaced inside the same batch, so level 6 is not what remains
    // stored. A country count of 0 also ends at country 0.
    if (n + 1 > 5) {
        Settings::SetInt(Keys::lastLevelCountry, c + 1 < count ? c + 1 : 0);
        Settings::SetInt(Keys::lastLevelPlayed, 1);
    }
}

bool UIManager::activeLevel(int& country, int& level) const {
    const LevelProgrationScriptable* p = levelProgrationScriptable.get();
    if (!p) return false;
    const int scene = SceneManager::activeSceneIndex();
    const int n = StoredProgress::level(), c = StoredProgress::country(countryCount());
    if (p->sceneIndex(c, n) == scene) {
        country = c, level = n;
        return true;
    }
    for (int k = 0; k < p->countryCount(); ++k)
        for (int m = 1; m <= 5; ++m)
            if (p->sceneIndex(k, m) == scene) {
                country = k, level = m;
                return true;
            }
    return false;
}

void UIManager::advanceIfStoredLevel() {
    const LevelProgrationScriptable* p = levelProgrationScriptable.get();
    const int scene = SceneManager::activeSceneIndex();
    int c = 0, n = 0;
    // The stored level is the scene the boot loads for it (scene 1 for a damaged level) or the
    // stored pair read in range; a scene the progression does not list (a test street) advances
    // as any win always did.
    const int raw = Settings::GetInt(Keys::lastLevelPlayed, 1);
    const bool bootedForDamaged = (raw < 1 || raw > 5) && scene == 1;
    const bool storedLevel = !p || !activeLevel(c, n) || bootedForDamaged ||
                             scene == p->sceneIndex(StoredProgress::country(countryCount()), StoredProgress::level());
    if (storedLevel) CountrySetup();
}

int UIManager::starsEarned() const { return std::clamp(int(fillStarCount) - 1, 0, 3); }

double UIManager::levelSeconds() const { return Time::time() - startedAt_; }

void UIManager::recordWin() {
    // The finish zone lies short of the end point: a win has crossed the street, so the slider
    // runs to its end and its last star lights before the stars are counted.
    if (Slider* s = positionSlider.get()) {
        s->setValue(s->maxValue);
        while (lightNextStar()) {
        }
    }
    const int stars = starsEarned();
    int c = 0, n = 0;
    winWasBest_ = activeLevel(c, n) && LevelRecords::recordWin(c, n, stars, float(levelSeconds()));
    for (size_t i = 0; i < winStars.size(); ++i)
        if (Image* img = winStars[i].get()) img->setSprite(int(i) < stars ? fillStar : emptyStar);
    if (SceneObject* o = newBest.get()) o->SetActive(winWasBest_);
}

// Returns 0 without a progression asset; LevelShowSetUp, CountrySetup and LoadScene pass the
// result to StoredProgress::country.
int UIManager::countryCount() const {
    return levelProgrationScriptable ? levelProgrationScriptable->countryCount() : 0;
}

// Clears the play controls and the coin panel so that nothing can be steered while the end timer
// runs.
void UIManager::DeactivateAllPanal() {
    if (Joystick* j = joystick.get()) j->gameObject().SetActive(false);
    else Log::warnOnce("UIManager.joystick", "UIManager: joystick is not set");
    setActive(chikenControl, false, "chikenControl");
    setActive(tapControl, false, "tapControl");
    setActive(CoinPanal, false, "CoinPanal");
}

void UIManager::ResetTimeScale() { normalTime(); }

// [SECTION] Scene changes

void UIManager::LoadNextScene() {
    SoundEffects::Play("click");
    Interstitial([this] {
        normalTime();
        if (EndlessStreet::running()) {
            EndlessStreet::next();
            return;
        }
        if (StoredProgress::level() != 1) {
            LoadScene();
            return;
        }
        // A country has just been completed: its map shows during the pause.
        if (variantOn()) setActive(MapUI, true, "MapUI");
        Invoke("LoadScene", 3);
    });
}

// Takes its target from the stored progress, not from the scene on screen, so progress must be
// written before it is called.
void UIManager::LoadScene() {
    const int n = StoredProgress::level();
    const int c = StoredProgress::country(countryCount());
    if (!levelProgrationScriptable) {
        Log::warnOnce("UIManager.progression", "UIManager: no level progression asset; nothing to load");
        return;
    }
    const int index = levelProgrationScriptable->sceneIndex(c, n);
    // A negative index means there is no scene for this pair, and the current one stays.
    if (index >= 0) SceneManager::LoadScene(index);
}

void UIManager::LoadLevelAgain() {
    SoundEffects::Play("click");
    Interstitial([] {
        normalTime();
        // The endless street starts over, on other streets.
        if (EndlessStreet::running()) {
            EndlessStreet::begin(EndlessStreet::seed() + 1);
            return;
        }
        SceneManager::LoadScene(SceneManager::activeSceneIndex());
    });
}

// [SECTION] Progress slider and stars

void UIManager::StartDitaction() {
    // A detector in the level supplies both points and overrides the authored ones. An authored
    // player is kept; only an empty one is filled from the player's status object.
    if (PlayerPositionDitector* p = FindObjectOfType<PlayerPositionDitector>()) {
        startPoint = p->startPoint;
        endPoint = p->endPoint;
    }
    if (startPoint && endPoint) totalDistance = endPoint->position().z - startPoint->position().z;
    else Log::warnOnce("UIManager.points", "UIManager: no start or end point; the progress slider stays");
    if (!player) {
        if (PlayerStatusManager* s = FindObjectOfType<PlayerStatusManager>()) player = Ref<Transform>(&s->transform());
    }
    // One hundredth of the course, so dividing a distance by it gives a percentage. On an 80 m
    // course the unit is 0.8, and 20 m walked gives 25.
    clampMovementUnit = totalDistance / 100;
}

void UIManager::Update() {
    // The joystick has no press of its own to bind: its first push starts play.
    Joystick* j = playStarted_ ? nullptr : joystick.get();
    if (j && j->isActiveAndEnabled() && j->Horizontal() != 0) StartPlay();
    PositionUpdate();
}

void UIManager::PositionUpdate() {
    Transform* p = player.get();
    Transform* s = startPoint.get();
    if (!p || !s) return;
    const float d = p->position().z - s->position().z;
    playerDistance = d;
    // lastdistance holds the furthest point reached, so walking back neither lowers the slider nor
    // calls UpdateSlider.
    if (d > lastdistance) {
        UpdateSlider(d / clampMovementUnit);
        lastdistance = d;
    }
}

void UIManager::UpdateSlider(float playerPosition) {
    Slider* s = positionSlider.get();
    if (!s) return;
    if (!(playerPosition > s->value())) return;
    s->setValue(playerPosition);
    lightNextStar();
}

bool UIManager::lightNextStar() {
    const Slider* s = positionSlider.get();
    if (!s) return false;
    Image* star = nullptr;
    float threshold = 0;
    switch (fillStarCount) {
    case 1: star = star1.get(), threshold = star1FillValue; break;
    case 2: star = star2.get(), threshold = star2FillValue; break;
    case 3: star = star3.get(), threshold = star3FillValue; break;
    default: return false;
    }
    if (!(s->value() > threshold)) return false;
    ++fillStarCount; // 4 after the third: no star left
    if (!star) return true;
    star->setSprite(fillStar);
    SoundEffects::Play("star");
    Transform& t = star->transform();
    const glm::vec3 was = t.localScale();
    Tweens::Scale(t, glm::vec3(1), 0.3f).OnComplete([&t, was] { Tweens::Scale(t, was, 0.3f); });
    return true;
}

JW_REGISTRATION {
    registerRecord<LevelUI>("LevelUI").field("nowCountry", &LevelUI::nowCountry).field("Levels", &LevelUI::Levels);
    registerComponent<UIManager>("UIManager")
        .field("vibrationMenager", &UIManager::vibrationMenager)
        .field("coin", &UIManager::coin)
        .field("Combo", &UIManager::Combo)
        .field("winCoin", &UIManager::winCoin)
        .field("winStars", &UIManager::winStars)
        .field("newBest", &UIManager::newBest)
        .field("emptyStar", &UIManager::emptyStar)
        .field("tapContorlsScript", &UIManager::tapContorlsScript)
        .field("sdk", &UIManager::sdk)
        .field("charecterUnlockManager", &UIManager::charecterUnlockManager)
        .field("levelInfoUI", &UIManager::levelInfoUI)
        .field("UnlockedImage", &UIManager::UnlockedImage)
        .field("WinPanal", &UIManager::WinPanal)
        .field("LosePanal", &UIManager::LosePanal)
        .field("CoinPanal", &UIManager::CoinPanal)
        .field("tapControl", &UIManager::tapControl)
        .field("chikenControl", &UIManager::chikenControl)
        .field("hand", &UIManager::hand)
        .field("taptoplay", &UIManager::taptoplay)
        .field("settingsPanal", &UIManager::settingsPanal)
        .field("rewardPanal", &UIManager::rewardPanal)
        .field("dronRewardUI", &UIManager::dronRewardUI)
        .field("fasterOffer", &UIManager::fasterOffer)
        .field("slowCarsBoostIcon", &UIManager::slowCarsBoostIcon)
        .field("fasterBoostIcon", &UIManager::fasterBoostIcon)
        .field("dronBoostIcon", &UIManager::dronBoostIcon)
        .field("coinImage", &UIManager::coinImage)
        .field("levelImage", &UIManager::levelImage)
        .field("MapUI", &UIManager::MapUI)
        .field("countryLevelIndicatorPanle", &UIManager::countryLevelIndicatorPanle)
        .field("joystick", &UIManager::joystick)
        .field("winDelay", &UIManager::winDelay)
        .field("loseDelay", &UIManager::loseDelay)
        .field("dronAdBuildIndex", &UIManager::dronAdBuildIndex)
        .field("levelProgrationScriptable", &UIManager::levelProgrationScriptable)
        .field("bgMusic", &UIManager::bgMusic)
        .field("positionSlider", &UIManager::positionSlider)
        .field("star1", &UIManager::star1)
        .field("star2", &UIManager::star2)
        .field("star3", &UIManager::star3)
        .field("fillStar", &UIManager::fillStar)
        .field("star1FillValue", &UIManager::star1FillValue)
        .field("star2FillValue", &UIManager::star2FillValue)
        .field("star3FillValue", &UIManager::star3FillValue)
        .field("fillStarCount", &UIManager::fillStarCount)
        .field("player", &UIManager::player)
        .field("startPoint", &UIManager::startPoint)
        .field("endPoint", &UIManager::endPoint)
        .op("ActivateWinPanal", &UIManager::ActivateWinPanal)
        .op("ActivateLosePanal", &UIManager::ActivateLosePanal)
        .op("ResetTimeScale", &UIManager::ResetTimeScale)
        .op("UpdateCoinUI", &UIManager::UpdateCoinUI)
        .op("UpdateComboUI", &UIManager::UpdateComboUI)
        .op("ActivateRewardPanal", &UIManager::ActivateRewardPanal)
        .op("ActivateDronRewardPanal", &UIManager::ActivateDronRewardPanal)
        .op("TapToPlay", &UIManager::TapToPlay)
        .op("StartPlay", &UIManager::StartPlay)
        .op("Settings", &UIManager::Settings)
        .op("LoadNextScene", &UIManager::LoadNextScene)
        .op("LoadLevelAgain", &UIManager::LoadLevelAgain)
        .op("GetFasterPlayerReward", &UIManager::GetFasterPlayerReward)
        .op("GetSlowCarsReward", &UIManager::GetSlowCarsReward)
        .op("GetReward", &UIManager::GetReward)
        .op("DeactivateRewardPanal", &UIManager::DeactivateRewardPanal)
        .op("GetDronReward", &UIManager::GetDronReward)
        .op("DeactivateDronRewardPanal", &UIManager::DeactivateDronRewardPanal)
        .op("UpdateSlider", &UIManager::UpdateSlider)
        .op("LoadScene", &UIManager::LoadScene);
}

} // namespace jw
