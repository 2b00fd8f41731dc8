#include "platform/audio/Audio.h"
#include "platform/core/Threads.h"

#include "platform/assets/Assets.h"
#include "platform/audio/Limiter.h"
#include "platform/audio/Synth.h"
#include "platform/core/Log.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <system_error>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace jw {

namespace {

struct State {
    Mixer mixer;
    Limiter limiter; // on the audio thread with a device, else on the game thread
    SDL_AudioDeviceID device = 0;
    bool initedSubsystem = false;
    double pendingFrames = 0;
    bool capturing = false;
    std::vector<float> captured; // interleaved stereo
    // The audio thread must stop before the mixer it reads goes away at exit.
    ~State() {
        if (device) SDL_CloseAudioDevice(device);
    }
};

State& state() {
    static State s;
    return s;
}

// The device and the offline recording hear the same thing: the mix through the limiter.
void output(State& s, float* out, int frames) {
    s.mixer.mix(out, frames);
    s.limiter.process(out, frames);
}

void callback(void* user, Uint8* stream, int bytes) {
    output(*static_cast<State*>(user), reinterpret_cast<float*>(stream),
           bytes / int(sizeof(float) * 2));
}

} // namespace

Mixer& Audio::mixer() {
    return state().mixer;
}

bool Audio::hasDevice() {
    return state().device != 0;
}

bool Audio::openDevice(std::string* error) {
    State& s = state();
    if (s.device) return true;
    const char* env = std::getenv("JW_AUDIO");
    if (env && std::string(env) == "none") {
        if (error) *error = "audio disabled by JW_AUDIO=none";
        return false;
    }
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = std::string("no audio: ") + SDL_GetError();
            return false;
        }
        s.initedSubsystem = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = Mixer::sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512; // ~11 ms: short enough that a coin sounds on the frame it is picked up
    want.callback = callback;
    want.userdata = &s;
    // No "allowed changes": SDL converts to whatever the hardware wants behind our back.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s.device) {
        if (error) *error = std::string("no audio device: ") + SDL_GetError();
        // The subsystem stays up until closeDevice(): shutting it down waits a tenth of a
        // second for its device watcher, and a game without sound should not also start late.
        return false;
    }
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

void Audio::closeDevice() {
    State& s = state();
    if (s.device) SDL_CloseAudioDevice(s.device);
    s.device = 0;
    if (s.initedSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.initedSubsystem = false;
}

void Audio::update(double seconds) {
    State& s = state();
    if (s.device) {
        s.mixer.advance(0); // lets finished voices go on this thread
        return;
    }
    s.pendingFrames += std::max(seconds, 0.0) * Mixer::sampleRate;
    int frames = int(std::floor(s.pendingFrames));
    s.pendingFrames -= frames;
    if (!s.capturing) {
        s.mixer.advance(frames);
        return;
    }
    const size_t at = s.captured.size();
    s.captured.resize(at + size_t(frames) * 2);
    output(s, s.captured.data() + at, frames);
    s.mixer.advance(0); // lets finished voices go, as with a device
}

void Audio::fadeOutBeforeExit() {
    State& s = state();
    s.mixer.setPaused(true);
    if (!s.device) return;
    // The fade is played by the device's own thread; the wait also covers what is already
    // queued in its buffer and the limiter's look-ahead.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (!s.mixer.silent() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

void Audio::startCapture(double expectedSeconds) {
    State& s = state();
    s.capturing = true;
    s.limiter = Limiter{}; // a recording starts from silence, not from the last one's look-ahead
    s.captured.clear();
    s.captured.reserve(size_t(std::max(expectedSeconds, 0.0) * Mixer::sampleRate + 4096) * 2);
}

AudioClip Audio::takeCapture() {
    State& s = state();
    AudioClip clip;
    clip.name = "capture";
    clip.sampleRate = Mixer::sampleRate;
    clip.channels = 2;
    clip.samples = std::move(s.captured);
    s.captured = {};
    s.capturing = false;
    return clip;
}

namespace {

AudioClipPtr makeSound(const std::string& name) {
    std::string file = Assets::fullPath("audio/" + name + ".wav");
    if (std::filesystem::exists(file)) {
        std::string error;
        if (AudioClipPtr clip = AudioClip::loadWav(file, &error)) return clip;
        Log::warn("sound: ", error, "; playing the built-in sound instead");
    }
    static const std::map<std::string, std::shared_ptr<AudioClip> (*)()> builtIn = {
        {"music", synth::musicLoop}, {"coin", synth::coin}, {"near_miss", synth::nearMiss},
        {"hit", synth::hit},         {"win", synth::win},   {"lose", synth::lose},
        {"click", synth::click},     {"star", synth::star},
    };
    auto b = builtIn.find(name);
    return b == builtIn.end() ? nullptr : b->second();
}

// SDL keeps per-thread data (its error text) for any thread that calls it, and frees it only for
// threads it started itself: a worker that read a WAV file lets go of it before it ends.
AudioClipPtr madeOnWorker(const std::string& name) {
    AudioClipPtr clip = makeSound(name);
    SDL_TLSCleanup();
    return clip;
}

// Each sound is made once, by whoever asks first (possibly the preloading thread); later askers
// wait for that result instead of making it again.
struct SoundTable {
    std::mutex mutex;
    std::map<std::string, std::shared_future<AudioClipPtr>> sounds;

    std::shared_future<AudioClipPtr> entry(const std::string& name, bool async) {
        std::lock_guard lock(mutex);
        auto it = sounds.find(name);
        if (it != sounds.end()) return it->second;
        std::shared_future<AudioClipPtr> f;
        try {
            if (async && kWorkerThreads) f = std::async(std::launch::async, madeOnWorker, name).share();
        } catch (const std::system_error&) {
            // no thread to be had (a browser without them): made by whoever asks first
        }
        if (!f.valid()) f = std::async(std::launch::deferred, makeSound, name).share();
        sounds.emplace(name, f);
        return f;
    }
};

SoundTable& table() {
    static SoundTable t;
    return t;
}

const char* const kBuiltIn[] = {"music", "coin", "near_miss", "hit",
                                "win",   "lose", "click",     "star"};

} // namespace

AudioClipPtr Sounds::get(const std::string& name) {
    return table().entry(name, false).get();
}

bool Sounds::pending(const std::string& name) {
    SoundTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.sounds.find(name);
    return it != t.sounds.end() &&
           it->second.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
}

void Sounds::preload() {
    for (const char* n : kBuiltIn)
        get(n);
}

void Sounds::preloadInBackground() {
    for (const char* n : kBuiltIn)
        table().entry(n, true);
}

void Sounds::finishBackground() {
    std::vector<std::shared_future<AudioClipPtr>> running;
    {
        SoundTable& t = table();
        std::lock_guard lock(t.mutex);
        for (auto& [name, f] : t.sounds) running.push_back(f);
    }
    // A deferred entry is made by whoever asks; waiting on it would make it here, for nothing.
    for (auto& f : running)
        if (f.valid() && f.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) f.wait();
}

} // namespace jw
