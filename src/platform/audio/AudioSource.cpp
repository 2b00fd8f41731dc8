#include "platform/audio/AudioSource.h"

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"

namespace jw {

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    if (voice_) Audio::stop(voice_);
    voice_ = {};
    // The music is still being made while the first frames are drawn: it starts once it is
    // ready rather than holding up the first picture.
    if (Sounds::pending(clip)) {
        if (!waiting_) {
            waiting_ = true;
            StartCoroutine(playWhenReady());
        }
        return;
    }
    AudioClipPtr c = Sounds::get(clip);
    if (!c) {
        Log::warnOnce("audio:" + clip, "AudioSource on ", gameObject().name(), ": no sound named '", clip, "'");
        return;
    }
    PlayParams p;
    p.loop = loop;
    p.volume = volume;
    p.bus = music ? AudioBus::Music : AudioBus::Effects;
    voice_ = Audio::play(c, p);
}

Task AudioSource::playWhenReady() {
    while (Sounds::pending(clip)) co_await NextFrame();
    waiting_ = false;
    Play();
}

void AudioSource::Stop() {
    if (voice_) Audio::stop(voice_);
    voice_ = {};
    if (waiting_) StopAllCoroutines();
    waiting_ = false;
}

bool AudioSource::isPlaying() const { return waiting_ || (voice_ && Audio::isPlaying(voice_)); }

void AudioSource::PlayOneShot(const std::string& clipName, float v) {
    if (AudioClipPtr c = Sounds::get(clipName)) {
        PlayParams p;
        p.volume = v;
        Audio::play(c, p);
    }
}

// A sound belongs to its object: it ends with it, like any other part of the scene.
void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

JW_REGISTRATION {
    registerComponent<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("loop", &AudioSource::loop)
        .field("music", &AudioSource::music)
        .field("volume", &AudioSource::volume)
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop);
}

} // namespace jw
