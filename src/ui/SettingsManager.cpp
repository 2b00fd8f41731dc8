/*
 * Keeps the stored sound switch, the button's icon and the background music in step. Start sets
 * the icon from the stored value, or stores "on" when there is none; ChangeSound flips all three.
 */
#include "ui/SettingsManager.h"

#include "platform/audio/SoundEffects.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Graphic.h"
#include "ui/UIManager.h"

namespace jw {

namespace {
void show(const Ref<Image>& indicator, const AssetRef<Sprite>& s) {
    if (Image* i = indicator.get()) i->setSprite(s);
    else Log::warnOnce("SettingsManager.indicator", "SettingsManager: soundIndicator is not set");
}
} // namespace

void SettingsManager::Start() {
    if (Settings::HasKey(kSoundKey)) {
        // Any stored value other than 1 counts as off, here and in ChangeSound.
        show(soundIndicator, Settings::GetInt(kSoundKey, 1) == 1 ? mute : unMute);
    } else {
        Settings::SetInt(kSoundKey, 1);
        show(soundIndicator, mute);
    }
}

void SettingsManager::ChangeSound() {
    SoundEffects::Play("click"); // an effect: the switch governs only the music
    // With no stored value the press only records "on"; icon and music stay as they are.
    if (!Settings::HasKey(kSoundKey)) {
        Settings::SetInt(kSoundKey, 1);
        return;
    }
    const int v = Settings::GetInt(kSoundKey, 1);
    // The choice is stored and shown before the music is looked up, so it holds even when there is
    // no music source to switch.
    Settings::SetInt(kSoundKey, v == 1 ? 0 : 1);
    show(soundIndicator, v == 1 ? unMute : mute);
    UIManager* ui = uIManager.get();
    AudioSource* music = ui ? ui->bgMusic.get() : nullptr;
    if (!music) {
        Log::warnOnce("SettingsManager.music", "SettingsManager: no background music to switch");
        return;
    }
    // v is the value before the press, so 1 means the music has to stop now. The isPlaying tests
    // avoid a second Stop or Play.
    if (v == 1 && music->isPlaying()) music->Stop();
    else if (v != 1 && !music->isPlaying()) music->Play();
}

JW_REGISTRATION {
    registerComponent<SettingsManager>("SettingsManager")
        .field("uIManager", &SettingsManager::uIManager)
        .field("mute", &SettingsManager::mute)
        .field("unMute", &SettingsManager::unMute)
        .field("soundIndicator", &SettingsManager::soundIndicator)
        .op("ChangeSound", &SettingsManager::ChangeSound);
}

} // namespace jw
