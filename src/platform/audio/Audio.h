#pragma once
// The game's sound output: one mixer and the master limiter after it, fed either by the SDL audio
// device (48 kHz float stereo, mixed on SDL's audio thread) or, when no device opens (headless
// runs, CI, no sound card), by the frame loop's update() so that voices still end on time and
// isPlaying() stays truthful.

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"

#include <string>

namespace jw {

class Audio {
public:
    // Opens the default output device. Returns false (and stays silent) when none is available;
    // the game runs on regardless. Set JW_AUDIO=none to never touch the sound card.
    static bool openDevice(std::string* error = nullptr);
    static void closeDevice();
    static bool hasDevice();

    static Mixer& mixer();
    // Takes the whole mix down over Mixer::pauseRampFrames and, with a device, waits until that
    // has been heard: quitting ends on silence instead of a cut.
    static void fadeOutBeforeExit();
    // Once per frame with the frame's real (unscaled) seconds. Without a device this moves the
    // voices on by that much time; with one it does nothing but let finished voices go.
    static void update(double realSeconds);

    // Offline recording of the game's sound (`shot --audio`). While capturing, update() mixes
    // each frame's share of samples into a buffer with the same mix() the device callback runs,
    // so a run with a fixed frame time gives the same samples every time. Only without a device.
    // `expectedSeconds` sizes the buffer up front, so recording adds no allocations to frames.
    static void startCapture(double expectedSeconds);
    // Stops recording and hands over what was mixed: 48 kHz stereo.
    static AudioClip takeCapture();

    static VoiceId play(const AudioClipPtr& clip, const PlayParams& params = {}) {
        return mixer().play(clip, params);
    }
    static void stop(VoiceId id) { mixer().stop(id); }
    static bool isPlaying(VoiceId id) { return mixer().isPlaying(id); }
};

// Named sounds: assets/audio/<name>.wav when such a file exists, else the built-in synthesised
// sound of that name ("music", "coin", "near_miss", "hit", "win", "lose", "click", "star").
// Made once on first request and cached; null for an unknown name.
class Sounds {
public:
    static AudioClipPtr get(const std::string& name);
    // True while the sound is still being made in the background (get() would wait for it).
    static bool pending(const std::string& name);
    // Makes every built-in sound now (about a third of a second, mostly the music).
    static void preload();
    // Starts making them on worker threads and returns at once; a get() that comes before a
    // sound is ready waits for just that sound.
    static void preloadInBackground();
    // Waits for every sound still being made in the background. Before the process exits: a
    // worker thread must not be running while the statics it uses are torn down.
    static void finishBackground();
};

} // namespace jw
