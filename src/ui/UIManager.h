#pragma once
// The in-level interface: counters, hints, boost offers, end panels, the advance of the stored
// progress, the scene changes after a level (each after an interstitial request), the
// background music at level start, and the progress slider with its three stars.
//
// Visibility during one level:
// | moment                                  | shown                                | hidden                     |
// |-----------------------------------------|--------------------------------------|----------------------------|
// | start, scene index 1                    | tapControl, hand, taptoplay          |                            |
// | start, other levels not in dronAdBuild..| rewardPanal                          | taptoplay, tapControl      |
// | start, levels in dronAdBuildIndex       | tapControl, taptoplay                |                            |
// | start offer closed                      | taptoplay, tapControl                | rewardPanal                |
// | play starts (tap to play after the      | progress slider, coinImage           | taptoplay, hand, levelImage|
// | interstitial, or the first steering,    |                                      |                            |
// | hop or joystick press)                  |                                      |                            |
// |                                         |                                      | level strip                |
// | drone trigger reached                   | dronRewardUI                         |                            |
// | level end (win or lose call)            |                                      | joystick, chikenControl,   |
// |                                         |                                      | tapControl, CoinPanal      |
// | end timer done                          | WinPanal / LosePanal (+ unlock panel)|                            |
// | after a country's 5th level, next press | MapUI for 3 s (variant)              |                            |

#include "level/LevelProgrationScriptable.h"
#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/render/Sprite.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jw {

class VibrationMenager;
class TapContorls;
class Quillop_Manager;
class CharecterUnlockManager;
class Text;
class Image;
class Slider;
class Joystick;
class AudioSource;

// The level strip: the current country's picture and one image per level slot.
struct LevelUI {
    Ref<Image> nowCountry;
    std::vector<Ref<Image>> Levels;
};

class UIManager : public Component {
public:
    Ref<VibrationMenager> vibrationMenager;
    Ref<Text> coin;
    Ref<Text> Combo;
    Ref<Text> winCoin; // the level's coins again on the win panel (optional)
    std::vector<Ref<Image>> winStars; // the stars earned, on the win panel (optional)
    Ref<SceneObject> newBest;         // "NEW BEST" on the win panel (optional)
    Ref<TapContorls> tapContorlsScript;
    Ref<Quillop_Manager> sdk;
    Ref<CharecterUnlockManager> charecterUnlockManager;
    LevelUI levelInfoUI;
    AssetRef<Sprite> UnlockedImage;
    Ref<SceneObject> WinPanal;
    Ref<SceneObject> LosePanal;
    Ref<SceneObject> CoinPanal;
    Ref<SceneObject> tapControl;
    Ref<SceneObject> chikenControl;
    Ref<SceneObject> hand;
    Ref<SceneObject> taptoplay;
    Ref<SceneObject> settingsPanal;
    Ref<SceneObject> rewardPanal;
    Ref<SceneObject> dronRewardUI;
    Ref<SceneObject> fasterOffer;       // the start offer's faster-walk button (no use to a hopper)
    Ref<SceneObject> slowCarsBoostIcon; // small badges shown while a boost is on
    Ref<SceneObject> fasterBoostIcon;
    Ref<SceneObject> dronBoostIcon;
    Ref<SceneObject> coinImage;
    Ref<SceneObject> levelImage;
    Ref<SceneObject> MapUI;
    Ref<SceneObject> countryLevelIndicatorPanle;
    Ref<Joystick> joystick;
    float winDelay = 3;
    float loseDelay = 3;
    std::vector<int32_t> dronAdBuildIndex;
    AssetRef<LevelProgrationScriptable> levelProgrationScriptable;
    Ref<AudioSource> bgMusic;

    // Progress slider and stars.
    Ref<Slider> positionSlider;
    Ref<Image> star1;
    Ref<Image> star2;
    Ref<Image> star3;
    AssetRef<Sprite> fillStar;
    AssetRef<Sprite> emptyStar; // the win panel's stars not earned
    float star1FillValue = 0.33f;
    float star2FillValue = 0.66f;
    float star3FillValue = 0.99f;
    int32_t fillStarCount = 1;
    Ref<Transform> player;
    Ref<Transform> startPoint;
    Ref<Transform> endPoint;
    float totalDistance = 0;
    float playerDistance = 0;
    float clampMovementUnit = 0;
    float lastdistance = 0;

    void ActivateWinPanal();
    void ActivateLosePanal();
    void ResetTimeScale();
    void UpdateCoinUI(int coinNumber);
    void UpdateComboUI(int comboNumber);
    void ActivateRewardPanal();
    void ActivateDronRewardPanal();
    void TapToPlay();
    void StartPlay(); // the hints go and the HUD comes up, once, however play starts
    void Settings();
    void LoadNextScene();
    void LoadLevelAgain();
    void GetFasterPlayerReward();
    void GetSlowCarsReward();
    void GetReward();
    void DeactivateRewardPanal();
    void GetDronReward();
    void DeactivateDronRewardPanal();
    void UpdateSlider(float playerPosition);

    void Start() override;
    void Update() override;

    // Loads the stored level (also invoked by name, "LoadScene", 3 s after a country's end).
    void LoadScene();

    // Stars the progress slider has given in this level so far (0 to 3).
    int starsEarned() const;
    // Whether the win of this level set a new best (stars or time); false before a win.
    bool winWasBest() const { return winWasBest_; }
    // Scaled seconds since the level started (the time a win is recorded with).
    double levelSeconds() const;

private:
    void LevelShowSetUp();
    void CountrySetup();
    int countryCount() const; // entries of the level progression asset, 0 without one
    void DeactivateAllPanal();
    void StartDitaction();
    void PositionUpdate();
    void Interstitial(std::function<void()> then);
    void Rewarded(std::function<void(bool)> then);
    bool variantOn();
    bool videosOffered() const; // false with no video ever ready (--ads none): no offer is made
    void endTimer(float seconds, bool win);
    float endTimer_ = 0; // the end panels' delay, run down by a tween
    double startedAt_ = 0;
    bool winWasBest_ = false;
    // The stored next level, advanced only when the level won is that level: a replay of a won
    // level keeps the progress where it is.
    void advanceIfStoredLevel();
    void recordWin();
    // Lights the next star when the slider is past its threshold; false when none was lit.
    bool lightNextStar();
    // The level (country, 1..5) the active scene is: the stored level when it is that scene,
    // else the first entry of the progression naming it; false for a scene it does not list.
    bool activeLevel(int& country, int& level) const;
    bool playStarted_ = false;
};

// "000" and "00": decimal, zero-padded to a minimum width.
std::string zeroPadded(int value, int width);

} // namespace jw
