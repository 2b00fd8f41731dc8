#include "platform/publisher/AdsManager.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"

#include <cmath>
#include <utility>

namespace jw {

// [SECTION] Timeline of one placeholder video (real time; the game's clock is stopped):
//   request      time scale remembered, then held at 0; the panel shows
//   each frame   countdown label = whole seconds left; time scale forced back to 0
//   end reached  panel hidden, time scale restored, callback (rewarded: true)
//   close early  panel hidden, time scale restored, callback (rewarded: false)
// "Restored" is the value the game last asked for: the game's own timers run on real time
// during a video (the fail slow motion ends two real seconds after the hit), and a time scale
// they set meanwhile replaces the remembered one. Putting back the remembered 0.2 after the slow
// motion had ended would leave the game slowed for good.

void AdsManager::adoptGameTimeScale() {
    if (Time::timeScale() != 0) savedTimeScale_ = Time::timeScale();
}

const PublisherPolicy& AdsManager::pol() const { return policy ? *policy : PublisherPolicy::defaults(); }

bool AdsManager::IsRewardedReady() const {
    return PublisherConfig::ads != AdsMode::None && showing_ == Kind::None && waitingKind_ == Kind::None;
}

bool AdsManager::IsInterstitialDue() const {
    if (PublisherConfig::ads != AdsMode::Video) return false;
    const PublisherPolicy& p = pol();
    if (levelEnds_ < p.interstitialAfterLevelEnds) return false;
    if (lastInterstitialAt_ < 0) return true;
    return Time::realtimeSinceStartup() - lastInterstitialAt_ >= p.interstitialMinGapSeconds;
}

void AdsManager::ShowInterstitial(std::function<void()> action, float delai, bool force) {
    const bool busy = showing_ != Kind::None || waitingKind_ != Kind::None;
    const bool due = PublisherConfig::ads == AdsMode::Video && (force || IsInterstitialDue());
    if (busy || !due) {
        if (action) action();
        return;
    }
    interstitialDone_ = std::move(action);
    savedTimeScale_ = Time::timeScale();
    if (delai > 0) {
        waitingKind_ = Kind::Interstitial;
        waitUntil_ = Time::realtimeSinceStartup() + delai;
        Time::setTimeScale(0);
        if (SceneObject* p = videoPanal.get()) p->SetActive(true);
        if (Text* t = titleLabel.get()) t->text = "Loading";
        if (Text* t = countdownLabel.get()) t->text = "";
        return;
    }
    begin(Kind::Interstitial);
}

void AdsManager::ShowRewarded(std::function<void(bool)> action) {
    if (!IsRewardedReady()) {
        if (action) action(false);
        return;
    }
    if (PublisherConfig::ads == AdsMode::Instant) {
        if (action) action(true);
        return;
    }
    rewardedDone_ = std::move(action);
    savedTimeScale_ = Time::timeScale();
    begin(Kind::Rewarded);
}

void AdsManager::begin(Kind k) {
    waitingKind_ = Kind::None;
    showing_ = k;
    const float len = k == Kind::Rewarded ? pol().rewardedSeconds : pol().interstitialSeconds;
    endsAt_ = Time::realtimeSinceStartup() + std::max(0.0f, len);
    if (k == Kind::Interstitial) {
        ++interstitialsShown_;
        lastInterstitialAt_ = Time::realtimeSinceStartup();
    }
    Time::setTimeScale(0);
    if (SceneObject* p = videoPanal.get()) p->SetActive(true);
    if (Text* t = titleLabel.get()) t->text = k == Kind::Rewarded ? "Reward video" : "Advertisement";
    Update();
}

void AdsManager::CloseVideo() {
    if (waitingKind_ != Kind::None) {
        // Closed while loading: the interstitial never plays.
        waitingKind_ = Kind::None;
        showing_ = Kind::Interstitial;
        finish(false);
        return;
    }
    if (showing_ != Kind::None) finish(false);
}

void AdsManager::finish(bool watched) {
    adoptGameTimeScale();
    const Kind k = showing_;
    showing_ = Kind::None;
    if (SceneObject* p = videoPanal.get()) p->SetActive(false);
    Time::setTimeScale(savedTimeScale_);
    if (k == Kind::Interstitial) {
        auto cb = std::exchange(interstitialDone_, nullptr);
        if (cb) cb();
    } else if (k == Kind::Rewarded) {
        auto cb = std::exchange(rewardedDone_, nullptr);
        if (cb) cb(watched);
    }
}

void AdsManager::Awake() {
    if (SceneObject* p = videoPanal.get()) p->SetActive(false);
}

void AdsManager::Update() {
    const double now = Time::realtimeSinceStartup();
    if (waitingKind_ != Kind::None || showing_ != Kind::None) adoptGameTimeScale();
    if (waitingKind_ != Kind::None) {
        Time::setTimeScale(0);
        if (now >= waitUntil_) begin(waitingKind_);
        return;
    }
    if (showing_ == Kind::None) return;
    Time::setTimeScale(0);
    const double left = endsAt_ - now;
    if (Text* t = countdownLabel.get()) t->text = std::to_string(int(std::ceil(std::max(0.0, left))));
    if (left <= 1e-9) finish(true);
}

JW_REGISTRATION {
    registerComponent<AdsManager>("AdsManager")
        .field("policy", &AdsManager::policy)
        .field("videoPanal", &AdsManager::videoPanal)
        .field("titleLabel", &AdsManager::titleLabel)
        .field("countdownLabel", &AdsManager::countdownLabel)
        .field("closeButton", &AdsManager::closeButton)
        .op("CloseVideo", &AdsManager::CloseVideo);
}

} // namespace jw
