// WAV chunk sizes held to the file: a size that claims more than is there is cut with a warning,
// a file with no usable format or sound is refused, and an honest file passes untouched.

#include "platform/audio/WavCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jw::test {
namespace {

// Builds a 16-bit PCM file at 48 kHz whose claimed sizes are independent of its contents: `riff`
// and `dataSize` go into the header as given, while `dataThere` sets how many sound bytes really
// follow the 44-byte header.
std::vector<uint8_t> wav(uint32_t riff, uint32_t dataSize, size_t dataThere,
                         uint16_t channels = 1) {
    std::vector<uint8_t> v;
    auto s = [&](const char* t) { v.insert(v.end(), t, t + 4); };
    auto u32 = [&](uint32_t x) {
        // Low byte first, as WAV stores numbers: 48000 (0xBB80) goes out as 80 BB 00 00.
        for (int i = 0; i < 4; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
    };
    auto u16 = [&](uint16_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    };
    s("RIFF");
    u32(riff);
    s("WAVE");
    s("fmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(48000);
    u32(48000 * 2 * channels);
    // Bytes per frame, one 16-bit sample for each channel: 2 for mono, 18 for nine channels.
    u16(uint16_t(2 * channels));
    u16(16);
    s("data");
    u32(dataSize);
    v.resize(v.size() + dataThere, 0x11);
    return v;
}

// With n = 30 the file ends 10 bytes into the 16-byte body of the "fmt " chunk, which starts at
// byte 20.
std::vector<uint8_t> cutTo(std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
}

TEST(WavCheck, SizesAreHeldToTheFile) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* warns; // "" when none
        // "" when the file must be accepted; otherwise text the error has to contain.
        const char* refuses;
        size_t dataKept;
    } cases[] = {
        {"honest", wav(36 + 400, 400, 400), "", "", 400},
        {"data size 0x7fffffff", wav(36 + 400, 0x7fffffff, 400),
         "data chunk claims 2147483647 bytes", "", 400},
        {"RIFF size 0", wav(0, 400, 400), "RIFF size 0", "", 400},
        {"cut to 1 %", wav(36 + 40000, 40000, 400), "the file holds 400", "", 400},
        {"cut inside a frame", wav(36 + 401, 401, 401), "last 1 bytes dropped", "", 400},
        {"no sound left", wav(36, 0, 0), "", "no sound", 0},
        {"cut inside the header", cutTo(wav(36, 0, 0), 30), "", "'fmt ' chunk cut short", 0},
        {"not a WAV", std::vector<uint8_t>(100, 'x'), "", "not a WAV file", 0},
        {"nine channels", wav(36 + 400, 400, 396, 9), "", "unusable format", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WavCheck r = checkWav(c.file.data(), c.file.size());
        if (*c.refuses) {
            EXPECT_NE(r.error.find(c.refuses), std::string::npos) << r.error;
            EXPECT_TRUE(r.wav.empty());
            // A refused file yields no bytes, so the header reads below would index an empty
            // vector.
            continue;
        }
        EXPECT_EQ(r.error, "");
        if (*c.warns)
            EXPECT_NE(r.warning.find(c.warns), std::string::npos) << r.warning;
        else
            EXPECT_EQ(r.warning, "");
        ASSERT_EQ(r.wav.size(), 44 + c.dataKept);
        // The size fields must be rewritten to what was kept: a claim of 0x7fffffff over 400 bytes
        // comes out as 400.
        EXPECT_EQ(r.wav[40] | r.wav[41] << 8 | r.wav[42] << 16 | r.wav[43] << 24, int(c.dataKept));
        // The RIFF size leaves out its own first 8 bytes, so 44 + 400 bytes gives 436.
        EXPECT_EQ(r.wav[4] | r.wav[5] << 8 | r.wav[6] << 16 | r.wav[7] << 24, int(36 + c.dataKept));
    }
}

} // namespace
} // namespace jw::test
