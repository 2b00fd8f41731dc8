#pragma once
// The sound controls of the settings panel. The stored "Sound" switch (1 = on; absent = 1,
// written at the first level start) governs the background music only. Beside it the effects
// switch and the two volumes, which are the player's desktop preferences (the mixer holds them;
// the game writes them to its config file).

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/render/Sprite.h"

namespace jw {

class UIManager;
class Image;
class Slider;

class SettingsManager : public Component {
public:
    Ref<UIManager> uIManager;
    AssetRef<Sprite> mute;   // shown while sound is on
    AssetRef<Sprite> unMute; // shown while sound is off
    Ref<Image> soundIndicator;
    Ref<Image> effectsIndicator; // the effects switch's icon: `mute` while on, `unMute` while off
    Ref<Slider> musicVolume;     // 0..1, the music bus
    Ref<Slider> effectsVolume;   // 0..1, the effects bus

    void ChangeSound();
    void ChangeEffects();
    void MusicVolumeChanged();
    void EffectsVolumeChanged();
    void Start() override;

    static constexpr const char* kSoundKey = "Sound";
};

} // namespace jw
