#include "ui/CharecterUnlockManager.h"

#include "level/LevelManager.h"
#include "level/PlayerStatusManager.h"
#include "level/StoredProgress.h"
#include "level/StoredSettingsNameManager.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "ui/UIManager.h"

#include <algorithm>

namespace jw {

using Keys = StoredSettingsNameManager;

namespace {
// An unlock stored while its level was still counting, not yet shown when the level ended (a
// prompt Next): the next level's panel announces it. The note lives on an object kept across
// scene loads, so it goes with the engine and never outlives the run.
Ref<SceneObject> g_notice;
int g_noticeIndex = 0;
constexpr float kNoticeSeconds = 2.5f;
} // namespace

void CharecterUnlockManager::Start() {
    int i = StoredProgress::charecterIndex();
    if (Image* f = fillImage.get()) f->setFillAmount(Settings::GetFloat(Keys::currentCharecterFill, 0));
    if (charecterScriptStructs.empty()) {
        Log::warnOnce("Unlock.empty", "CharecterUnlockManager: no characters to unlock; the meter keeps ",
                      curretnCharecterUnlockAmount, " coins per fill");
    } else {
        i = std::clamp(i, 0, int(charecterScriptStructs.size()) - 1);
        const CharecterScriptStruct& e = charecterScriptStructs[size_t(i)];
        curretnCharecterUnlockAmount = e.charecterUnlockAmount;
        if (Image* b = charecterBackgroundImage.get()) b->setSprite(e.backgroundImageSprite);
        if (Image* f = fillImage.get()) f->setSprite(e.charecterFillSprite);
        if (Image* u = unlockedImage.get()) u->setSprite(e.charecterFillSprite);
    }
    if (curretnCharecterUnlockAmount <= 0) {
        // A free character would divide by zero: it costs one coin instead.
        Log::warnOnce("Unlock.amount", "CharecterUnlockManager: unlock amount ", curretnCharecterUnlockAmount,
                      " taken as 1 coin");
        curretnCharecterUnlockAmount = 1;
    }
    fillUnitPerCoin = 1.0f / float(curretnCharecterUnlockAmount);
    if (SceneObject* notice = g_notice.get()) {
        Destroy(notice);
        g_notice = {};
        StartCoroutine(Announce(g_noticeIndex));
    }
}

Task CharecterUnlockManager::Announce(int index) {
    if (Image* u = unlockedImage.get(); u && !charecterScriptStructs.empty()) {
        const int last = int(charecterScriptStructs.size()) - 1;
        u->setSprite(charecterScriptStructs[size_t(std::clamp(index, 0, last))].charecterFillSprite);
    }
    announcing_ = true;
    showAnnouncement(true);
    SoundEffects::Play("unlock");
    co_await WaitRealtime(kNoticeSeconds);
    if (announcing_) showAnnouncement(false);
}

void CharecterUnlockManager::showAnnouncement(bool on) {
    if (!on) announcing_ = false;
    if (SceneObject* p = numberPanal.get(); p && on) p->SetActive(false);
    if (SceneObject* u = unlockedPanal.get()) u->SetActive(on);
    if (SceneObject* p = charecterUnlockPanal.get()) p->SetActive(on);
}

void CharecterUnlockManager::writeTotal() {
    if (Text* t = total.get()) t->text = zeroPadded(totalUint, 3);
}

// Widths are minimums: 7 coins read "007" and a combo of 3 reads "03", while longer numbers keep
// all their digits.
void CharecterUnlockManager::writeLabels() {
    if (Text* t = coin.get()) t->text = zeroPadded(coinUnit, 3);
    if (Text* t = combo.get()) t->text = zeroPadded(comboUnit, 2);
    writeTotal();
}

// [SECTION] The win count
// | time          | icons (0.25 s each, in-out-quint)        | meter (2.5 s, default ease) |
// |---------------|------------------------------------------|-----------------------------|
// | 0             | icon 0 leaves, total -= share            | F stored; when F >= 1 also  |
// |               |                                          | index + 1 and fill 0 (one   |
// |               |                                          | write); tween to min(F, 1)  |
// | 0.25 k        | icon k-1 lands and hides; icon k leaves  |                             |
// | 0.25 n        | last icon lands: total = 0 ("000")       |                             |
// | 2.5 s         |                                          | F >= 1: unlocked panel      |
PlayerStatusManager* CharecterUnlockManager::levelStatus() {
    LevelManager* lm = LevelManager::instance.get();
    PlayerStatusManager* status = lm ? lm->playerStatusManager.get() : nullptr;
    if (!status) status = FindObjectOfType<PlayerStatusManager>();
    if (!status)
        Log::warnOnce("Unlock.status", "CharecterUnlockManager: no PlayerStatusManager; counting 0 coins");
    return status;
}

void CharecterUnlockManager::CreditWin() {
    if (credit_.done) return;
    PlayerStatusManager* status = levelStatus();
    const int n = status ? status->coin : 0;
    const float increase = fillUnitPerCoin * float(n);
    Image* meter = fillImage.get();
    if (!meter) {
        Log::warnOnce("Unlock.meter", "CharecterUnlockManager: fillImage is not set");
        return;
    }
    credit_.done = true;
    credit_.coins = n;
    credit_.fill = meter->fillAmount() + increase;
    credit_.unlocks = credit_.fill >= 1;
    Log::info(credit_.fill, "   ", increase);
    // The unlock is stored the moment it is due, in the same write as the fill: the meter's
    // tween only shows it, and a prompt Next loads the next scene before the tween is over.
    // As when the tween completed, the fill beyond full is not carried over.
    Settings::Batch batch;
    Settings::SetFloat(Keys::currentCharecterFill, credit_.fill);
    if (credit_.unlocks) {
        Settings::SetFloat(Keys::currentCharecterFill, 0);
        g_noticeIndex = StoredProgress::charecterIndex();
        Settings::SetInt(Keys::autoCharecterIndex, g_noticeIndex + 1);
        Settings::DeleteKey(StoredProgress::kWornSkin); // the new skin is put on
        if (!g_notice) {
            SceneObject* notice = SceneObject::Create("UnlockNotice");
            DontDestroyOnLoad(notice);
            g_notice = Ref<SceneObject>(notice);
        }
    }
}

void CharecterUnlockManager::ActicateCharecterUlockPanalOnComplete() {
    if (announcing_) showAnnouncement(false);
    if (SceneObject* p = charecterUnlockPanal.get()) p->SetActive(true);
    if (SceneObject* p = numberPanal.get()) p->SetActive(true);
    // Normally credited at the win itself, in the level's advance write; the panel shows it.
    CreditWin();
    PlayerStatusManager* status = levelStatus();
    const int n = credit_.done ? credit_.coins : status ? status->coin : 0;
    coinUnit = n;
    comboUnit = status ? status->combo : 0;
    totalUint = n;
    writeLabels();

    const int share = coinImages.empty() ? 0 : totalUint / int(coinImages.size());
    FlyIcon(0, share);

    Image* meter = fillImage.get();
    if (!meter || !credit_.done) return;
    const float f = credit_.fill;
    const bool unlocks = credit_.unlocks;
    const Ref<Image> m(meter);
    const Ref<CharecterUnlockManager> self(this);
    Tweens::To([m] { return m ? m->fillAmount() : 0.0f; },
               [m](float v) {
                   if (m) m->setFillAmount(v);
               },
               clamp01(f), 2.5f)
        .SetTarget(meter)
        .OnComplete([self, unlocks] {
            if (!self || !unlocks) return;
            if (SceneObject* notice = g_notice.get()) Destroy(notice); // shown here after all
            g_notice = {};
            if (SceneObject* u = self->unlockedPanal.get()) u->SetActive(true);
            SoundEffects::Play("unlock");
        });
}

// Sends icon k and, when it lands, calls itself for k + 1, so one icon is in flight at a time and
// the chain ends when k reaches the icon count. The share leaves the total as the icon departs,
// not when it lands.
void CharecterUnlockManager::FlyIcon(int k, int share) {
    const int count = int(coinImages.size());
    if (k >= count) return;
    SceneObject* icon = coinImages[size_t(k)].get();
    totalUint -= share;
    writeTotal();
    Image* meter = fillImage.get();
    // A skipped icon takes no time: the next one starts within the same call. Without a meter
    // there is no place to fly to, so all the icons are skipped and the total drops to zero at
    // once.
    if (!icon || !meter) {
        // A missing icon still counts its share so that the total ends at zero.
        if (k + 1 >= count) {
            totalUint = 0;
            writeTotal();
        }
        FlyIcon(k + 1, share);
        return;
    }
    icon->SetActive(true);
    const Ref<CharecterUnlockManager> self(this);
    const Ref<SceneObject> ic(icon);
    Tweens::Move(icon->transform(), meter->transform().position(), 0.25f)
        .SetEase(Ease::InOutQuint)
        .OnComplete([self, ic, k, share, count] {
            if (!self) return;
            if (SceneObject* o = ic.get()) o->SetActive(false);
            // The last landing removes the remainder that the equal shares could not cover.
            if (k + 1 >= count) {
                self->totalUint = 0;
                self->writeTotal();
            }
            self->FlyIcon(k + 1, share);
        });
}

void CharecterUnlockManager::ActicateCharecterUlockPanalOnFailed() {
    if (announcing_) showAnnouncement(false);
    if (SceneObject* p = charecterUnlockPanal.get()) p->SetActive(true);
}

// The counters and fillUnitPerCoin are left out because they are worked out at run time, not
// authored.
JW_REGISTRATION {
    registerRecord<CharecterScriptStruct>("CharecterScriptStruct")
        .field("charecterUnlockAmount", &CharecterScriptStruct::charecterUnlockAmount)
        .field("charecterFillSprite", &CharecterScriptStruct::charecterFillSprite)
        .field("backgroundImageSprite", &CharecterScriptStruct::backgroundImageSprite);
    registerComponent<CharecterUnlockManager>("CharecterUnlockManager")
        .field("charecterUnlockPanal", &CharecterUnlockManager::charecterUnlockPanal)
        .field("numberPanal", &CharecterUnlockManager::numberPanal)
        .field("unlockedPanal", &CharecterUnlockManager::unlockedPanal)
        .field("charecterBackgroundImage", &CharecterUnlockManager::charecterBackgroundImage)
        .field("fillImage", &CharecterUnlockManager::fillImage)
        .field("unlockedImage", &CharecterUnlockManager::unlockedImage)
        .field("coin", &CharecterUnlockManager::coin)
        .field("combo", &CharecterUnlockManager::combo)
        .field("total", &CharecterUnlockManager::total)
        .field("curretnCharecterUnlockAmount", &CharecterUnlockManager::curretnCharecterUnlockAmount)
        .field("coinImages", &CharecterUnlockManager::coinImages)
        .field("charecterScriptStructs", &CharecterUnlockManager::charecterScriptStructs)
        .op("ActicateCharecterUlockPanalOnComplete", &CharecterUnlockManager::ActicateCharecterUlockPanalOnComplete)
        .op("ActicateCharecterUlockPanalOnFailed", &CharecterUnlockManager::ActicateCharecterUlockPanalOnFailed);
}

} // namespace jw
