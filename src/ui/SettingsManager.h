#pragma once
// The sound button of the settings panel. The stored "Sound" switch (1 = on; absent = 1,
// written at the first level start) governs the background music only.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/render/Sprite.h"

namespace jw {

class UIManager;
class Image;

class SettingsManager : public Component {
public:
    Ref<UIManager> uIManager;
    AssetRef<Sprite> mute;   // shown while sound is on
    AssetRef<Sprite> unMute; // shown while sound is off
    Ref<Image> soundIndicator;

    void ChangeSound();
    void Start() override;

    static constexpr const char* kSoundKey = "Sound";
};

} // namespace jw
