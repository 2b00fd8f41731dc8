#pragma once
// Interstitial and rewarded videos. A "video" is a full-screen placeholder of the package's own
// interface (a title, a countdown label and a close control) that runs in real time. While it
// shows, the global time scale is held at 0; the previous value is put back before the
// callback runs. Each callback runs exactly once.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/publisher/PublisherPolicy.h"

#include <functional>

namespace jw {

class Text;
class Button;

class AdsManager : public Component {
public:
    AssetRef<PublisherPolicy> policy;
    Ref<SceneObject> videoPanal;   // the placeholder, hidden when no video shows
    Ref<Text> titleLabel;
    Ref<Text> countdownLabel;
    Ref<Button> closeButton;       // bound to CloseVideo in the template

    // Runs `action` when the interstitial has closed, or at once when none is due. A negative
    // `delai` means no wait before the video; a positive one waits that many real seconds.
    // `force` shows one even when the policy says none is due (not in "none" mode).
    void ShowInterstitial(std::function<void()> action, float delai, bool force);
    // `action(true)` only when the video was watched to the end; false when closed early or
    // when no video is ready.
    void ShowRewarded(std::function<void(bool)> action);
    bool IsRewardedReady() const;
    bool IsInterstitialDue() const;
    bool isShowing() const { return showing_ != Kind::None; }

    // The close control of the placeholder.
    void CloseVideo();
    // A level end was reported (the interstitial policy counts them).
    void noteLevelEnd() { ++levelEnds_; }
    int levelEnds() const { return levelEnds_; }
    int interstitialsShown() const { return interstitialsShown_; }

    void Awake() override;
    void Update() override;

private:
    enum class Kind { None, Interstitial, Rewarded };
    const PublisherPolicy& pol() const;
    void begin(Kind k);
    void finish(bool watched);
    // While the clock is held at 0, a time scale set by the game is the one to put back.
    void adoptGameTimeScale();

    Kind showing_ = Kind::None;
    Kind waitingKind_ = Kind::None;
    double waitUntil_ = 0;   // real time the delayed interstitial starts
    double endsAt_ = 0;      // real time the video ends by itself
    float savedTimeScale_ = 1;
    std::function<void()> interstitialDone_;
    std::function<void(bool)> rewardedDone_;
    int levelEnds_ = 0;
    int interstitialsShown_ = 0;
    double lastInterstitialAt_ = -1;
};

} // namespace jw
