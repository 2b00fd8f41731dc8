/*
 * Keeps the sound panel's icons and sliders in step with two separate stores. The music switch
 * lives in the game's settings under kSoundKey and acts on the interface's background music
 * source, while the effects switch and both volumes live in the mixer. Start paints the controls
 * from those stores; later presses and slider moves write back to them.
 */
#include "ui/SettingsManager.h"

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "ui/UIManager.h"

namespace jw {

namespace {
// A missing indicator costs one log line and the icon; the callers carry on with the switch
// itself.
void show(const Ref<Image>& indicator, const AssetRef<Sprite>& s) {
    if (Image* i = indicator.get()) i->setSprite(s);
    else Log::warnOnce("SettingsManager.indicator", "SettingsManager: soundIndicator is not set");
}
} // namespace

void SettingsManager::Start() {
    if (Settings::HasKey(kSoundKey)) {
        // Only a stored 1 counts as on; any other value shows the off icon.
        show(soundIndicator, Settings::GetInt(kSoundKey, 1) == 1 ? mute : unMute);
    } else {
        // First start: the default is written down, so later presses find a key to flip.
        Settings::SetInt(kSoundKey, 1);
        show(soundIndicator, mute);
    }
    Mixer& m = Audio::mixer();
    if (Image* i = effectsIndicator.get()) i->setSprite(m.effectsOn() ? mute : unMute);
    // The sliders show the mixer's volumes; setting them calls back here with the same values.
    if (Slider* s = musicVolume.get()) s->setValue(m.musicVolume());
    // This must follow the read from the mixer, since a slider change writes its value straight
    // back to the mixer.
    if (Slider* s = effectsVolume.get()) s->setValue(m.effectsVolume());
}

// Effects off silences every effect (the click of this very switch included when turning off);
// the music and its switch are left alone.
void SettingsManager::ChangeEffects() {
    Mixer& m = Audio::mixer();
    const bool on = !m.effectsOn();
    // Set before the click is played, so turning effects on is confirmed by a sound.
    m.setEffectsOn(on);
    if (Image* i = effectsIndicator.get()) i->setSprite(on ? mute : unMute);
    SoundEffects::Play("click");
}

void SettingsManager::MusicVolumeChanged() {
    // The slider's position within its range is passed on, so the mixer gets 0..1 whatever minimum
    // and maximum the slider has.
    if (Slider* s = musicVolume.get()) Audio::mixer().setMusicVolume(s->normalizedValue());
}

void SettingsManager::EffectsVolumeChanged() {
    if (Slider* s = effectsVolume.get()) Audio::mixer().setEffectsVolume(s->normalizedValue());
}

void SettingsManager::ChangeSound() {
    SoundEffects::Play("click"); // an effect: the switch governs only the music
    // Without a stored key the press only writes the default; icon and music stay as they are.
    if (!Settings::HasKey(kSoundKey)) {
        Settings::SetInt(kSoundKey, 1);
        return;
    }
    const int v = Settings::GetInt(kSoundKey, 1);
    // 1 becomes 0 and anything else becomes 1. The icon below is chosen from the old value v,
    // hence the reversed order of the sprites.
    Settings::SetInt(kSoundKey, v == 1 ? 0 : 1);
    show(soundIndicator, v == 1 ? unMute : mute);
    UIManager* ui = uIManager.get();
    // The switch is already stored and shown here, so a missing source loses only the immediate
    // effect: the interface reads the same key at its next start.
    AudioSource* music = ui ? ui->bgMusic.get() : nullptr;
    if (!music) {
        Log::warnOnce("SettingsManager.music", "SettingsManager: no background music to switch");
        return;
    }
    // Each branch checks isPlaying first, so music already in the wanted state is left
    // undisturbed.
    if (v == 1 && music->isPlaying()) music->Stop();
    else if (v != 1 && !music->isPlaying()) music->Play();
}

JW_REGISTRATION {
    registerComponent<SettingsManager>("SettingsManager")
        .field("uIManager", &SettingsManager::uIManager)
        .field("mute", &SettingsManager::mute)
        .field("unMute", &SettingsManager::unMute)
        .field("soundIndicator", &SettingsManager::soundIndicator)
        .field("effectsIndicator", &SettingsManager::effectsIndicator)
        .field("musicVolume", &SettingsManager::musicVolume)
        .field("effectsVolume", &SettingsManager::effectsVolume)
        .op("ChangeSound", &SettingsManager::ChangeSound)
        .op("ChangeEffects", &SettingsManager::ChangeEffects)
        .op("MusicVolumeChanged", &SettingsManager::MusicVolumeChanged)
        .op("EffectsVolumeChanged", &SettingsManager::EffectsVolumeChanged);
}

} // namespace jw
