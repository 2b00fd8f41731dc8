#pragma once
// A sound attached to a scene object: the background music of the interface scene, the effects
// of pickups. `clip` names a sound of the Sounds table (a file in assets/audio or a built-in
// synthesised one).

#include "platform/audio/Mixer.h"
#include "platform/core/Component.h"
#include "platform/tasks/Task.h"

#include <string>

namespace jw {

class AudioSource : public Component {
public:
    std::string clip;
    bool playOnAwake = false;
    bool loop = false;
    bool music = false; // mixed on the music bus
    float volume = 1;

    void Play();  // from the beginning (restarts a playing sound)
    void Stop();
    bool isPlaying() const;
    void PlayOneShot(const std::string& clipName, float volume = 1);

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Task playWhenReady();
    VoiceId voice_;
    bool waiting_ = false; // Play() came before the sound was made
};

} // namespace jw
