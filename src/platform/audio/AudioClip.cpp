/*
 * Turns WAV files into float clips and writes clips back out as 16-bit WAV. Loading runs in
 * stages: the whole file is read, checkWav() examines it, SDL parses the bytes that check hands
 * back, and SDL's converter makes float samples at the file's own rate. A failure at any stage
 * gives null, with the reason in `error` when the caller passed one. Saving is separate and uses
 * no SDL.
 */
#include "platform/audio/AudioClip.h"

#include "platform/assets/Assets.h"
#include "platform/audio/WavCheck.h"
#include "platform/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace jw {

namespace {
// SDL picks its sample converters on the first conversion, with no lock: a second thread
// converting meanwhile finds none ("No conversion from source format to float available") and
// the sound fell back to its built-in version. The first conversion is made once, by one thread,
// while any other waits.
void chooseConvertersOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        SDL_AudioCVT cvt;
        // The result is thrown away: building a conversion is what makes SDL choose its
        // converters.
        SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 48000, AUDIO_F32SYS, 1, 48000);
    });
}
} // namespace

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::string& path, std::string* error) {
    std::string full = path;
    // An empty path is left as it is and fails at the open below.
    if (!full.empty() && !std::filesystem::path(full).is_absolute()) full = Assets::fullPath(path);
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open the file";
        return nullptr;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const WavCheck checked = checkWav(bytes.data(), bytes.size());
    if (!checked.error.empty()) {
        if (error) *error = path + ": " + checked.error;
        return nullptr;
    }
    if (!checked.warning.empty()) Log::warn("sound: ", path, ": ", checked.warning);
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // SDL reads straight from checked.wav, which has to live until this returns. The 1 makes SDL
    // close the memory stream itself, on failure too.
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(checked.wav.data(), int(checked.wav.size())), 1, &spec, &buf, &len)) {
        if (error) *error = path + ": " + SDL_GetError();
        return nullptr;
    }
    // Mono stays mono; anything wider than stereo is brought down to two channels by the
    // converter.
    int channels = std::min<int>(spec.channels, 2);
    chooseConvertersOnce();
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                          Uint8(channels), spec.freq) < 0) {
        if (error) *error = path + ": " + SDL_GetError();
        SDL_FreeWAV(buf);
        return nullptr;
    }
    // SDL converts in place, so the buffer needs room for the largest intermediate size. 1000
    // bytes of 16-bit mono, for example, become 2000 bytes of float, 500 samples.
    std::vector<Uint8> work(size_t(len) * std::max(cvt.len_mult, 1));
    std::copy(buf, buf + len, work.begin());
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = int(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        if (error) *error = path + ": " + SDL_GetError();
        return nullptr;
    }
    // len_cvt is filled in by SDL_ConvertAudio(); a file already in the wanted format skips that
    // call and keeps its length.
    const size_t converted = cvt.needed ? size_t(cvt.len_cvt) : size_t(len);
    auto clip = std::make_shared<AudioClip>();
    clip->name = path;
    clip->sampleRate = spec.freq;
    clip->channels = channels;
    clip->samples.resize(converted / sizeof(float));
    std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(float));
    return clip;
}

bool AudioClip::saveWav(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of WAVE, 24 of the format chunk and
    // 8 of the data header make 36.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(sampleRate));
    u32(uint32_t(sampleRate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (float s : samples) {
        // Clamped first, because a value past full scale does not fit 16 bits. The cast drops the
        // fraction: 0.5 becomes 16383, and -1 becomes -32767.
        int16_t v = int16_t(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        std::fwrite(&v, 2, 1, f);
    }
    return std::fclose(f) == 0;
}

} // namespace jw
