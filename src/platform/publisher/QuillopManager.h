#pragma once
// The publisher services package's entry object. One lives for the whole run: the first one
// created keeps itself across scene loads and becomes QuillopManager::instance; later copies
// remove themselves. The game reaches everything through instance:
//   QuillopManager::instance->adsManager->ShowInterstitial(...)
//   QuillopManager::instance->abTestingManager->IsPlayerSample("MapAndBonus")
//   QuillopManager::instance->settingManager->Show()
// Level starts and ends are appended as JSON lines to analytics.jsonl in the user data folder.

#include "platform/core/Component.h"
#include "platform/publisher/ABTestingManager.h"
#include "platform/publisher/AdsManager.h"
#include "platform/publisher/SettingManager.h"

#include <string>

namespace jw {

class QuillopManager : public Component {
public:
    static inline Ref<QuillopManager> instance;

    Ref<AdsManager> adsManager;
    Ref<ABTestingManager> abTestingManager;
    Ref<SettingManager> settingManager;

    // A second start before a finish is ignored.
    void OnGameStarted(int level);
    // A finish without a start is ignored.
    void OnGameFinished(bool levelComplete, float score);
    bool levelRunning() const { return running_; }

    // Where the analytics lines go (the stored settings' data folder).
    static std::string analyticsPath();

    void Awake() override;
    void OnDestroy() override;

private:
    bool running_ = false;
    int level_ = -1;
    double startedAt_ = 0;
};

} // namespace jw
