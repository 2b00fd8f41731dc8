#include "platform/audio/SoundEffects.h"

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace jw {

namespace {

Ref<SoundEffects> g_current;

// The effects' own stream: drawing from the game's generator would shift every draw after it
// (crowd states, camera noise), so a coin's pitch would change what the level does.
struct Stream {
    uint64_t state = 0x50554E4453ull;
    uint64_t next() { // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 24 bits fit a float exactly, so the result stays below 1.
    float unit() { return float(double(next() >> 40) / double(1ull << 24)); } // 0..1
} g_stream;

// When each event last played, by name. It outlives the interface scene, which is loaded again
// with every level: a click on the button that changes the level and one from the new scene's
// start are still one click.
struct LastPlayed {
    std::string name;
    double at;
};
std::vector<LastPlayed> g_lastPlayed;

double* lastPlayed(const std::string& name) {
    for (LastPlayed& e : g_lastPlayed)
        if (e.name == name) return &e.at;
    g_lastPlayed.push_back({name, -1e9});
    return &g_lastPlayed.back().at;
}

} // namespace

// With duplicate names the first entry wins.
const SoundEffect* SoundEffectTable::find(std::string_view name) const {
    for (const SoundEffect& e : effects)
        if (e.name == name) return &e;
    return nullptr;
}

void SoundEffects::seed(uint64_t s) {
    g_stream.state = s ^ 0x50554E4453ull;
    for (LastPlayed& e : g_lastPlayed)
        e.at = -1e9;
}

void SoundEffects::Awake() {
    g_current = Ref<SoundEffects>(this);
    levelEnded_ = false;
    if (table) {
        for (const SoundEffect& e : table->effects)
            lastPlayed(e.name); // made here, so playing allocates nothing
        const MusicMix& m = table->music;
        Audio::mixer().setBusMix(AudioBus::Music, {m.volume, m.fadeIn, m.fadeOut});
    }
}

void SoundEffects::OnDestroy() {
    // A newer component may already have taken over; it must stay current when the older one goes.
    if (g_current.get() == this) g_current.reset();
}

VoiceId SoundEffects::Play(std::string_view event, float pan, float volume) {
    SoundEffects* s = g_current.get();
    return s ? s->play(event, pan, volume) : VoiceId{};
}

VoiceId SoundEffects::play(std::string_view event, float pan, float volume) {
    const SoundEffect* e = table ? table->find(event) : nullptr;
    if (!e || e->clips.empty()) {
        Log::warnOnce("sfx:" + std::string(event), "SoundEffects: no sound for the event '", event, "'");
        return {};
    }
    if (levelEnded_ && e->endsWithLevel) return {};
    const double now = Time::realtimeSinceStartup();
    double& last = *lastPlayed(e->name);
    // A clock that went back (a new session in the same process) is no reason to stay quiet.
    if (now - last < e->minInterval && now >= last) return {};
    last = now;
    if (e->endsLevel) levelEnded_ = true;
    static const bool trace = std::getenv("JW_SFX_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "sfx %.2f %s\n", now, e->name.c_str());
    const size_t pick = e->clips.size() > 1 ? size_t(g_stream.next() % e->clips.size()) : 0;
    PlayParams p;
    p.volume = e->volume * volume;
    p.pan = pan;
    p.pitch = 1 + e->pitchJitter * (2 * g_stream.unit() - 1);
    p.bus = AudioBus::Effects;
    p.duck = e->duck > 0 ? std::pow(10.0f, -e->duck / 20) : 1.0f;
    return Audio::play(e->clips[pick].shared(), p);
}

JW_REGISTRATION {
    Assets::registerLoader<AudioClip>([](const std::string& rel) {
        std::string err;
        std::shared_ptr<AudioClip> c = AudioClip::loadWav(rel, &err);
        if (!c) throw AssetError(err);
        if (c->frames() == 0) throw AssetError(rel + ": the sound is empty");
        return c;
    });
    registerRecord<SoundEffect>("SoundEffect")
        .field("name", &SoundEffect::name)
        .field("clips", &SoundEffect::clips)
        .field("volume", &SoundEffect::volume)
        .field("pitchJitter", &SoundEffect::pitchJitter)
        .field("minInterval", &SoundEffect::minInterval)
        .field("duck", &SoundEffect::duck)
        .field("endsLevel", &SoundEffect::endsLevel)
        .field("endsWithLevel", &SoundEffect::endsWithLevel);
    registerRecord<MusicMix>("MusicMix")
        .field("volume", &MusicMix::volume)
        .field("fadeIn", &MusicMix::fadeIn)
        .field("fadeOut", &MusicMix::fadeOut);
    registerDataAsset<SoundEffectTable>("SoundEffectTable")
        .field("effects", &SoundEffectTable::effects)
        .field("music", &SoundEffectTable::music);
    registerComponent<SoundEffects>("SoundEffects").field("table", &SoundEffects::table);
}

} // namespace jw
