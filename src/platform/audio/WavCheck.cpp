/*
 * Validates a WAV image held in memory and rebuilds it as a minimal copy with consistent sizes.
 * One pass over the chunks records where the format and sample data lie, as pointers into the
 * caller's buffer; the format fields are then checked, and only after that are bytes copied out.
 * Problems that can be worked around add to the warning and processing goes on, while a fatal one
 * sets the error and returns with the output bytes still empty.
 */
#include "platform/audio/WavCheck.h"

#include <cstring>

namespace jw {
namespace {

uint32_t le32(const uint8_t* p) {
    // Each byte is widened before shifting, since a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

void note(std::string& to, const std::string& what) {
    to += (to.empty() ? "" : "; ") + what;
}

} // namespace

WavCheck checkWav(const uint8_t* d, size_t size) {
    WavCheck c;
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        c.error = "not a WAV file (no RIFF/WAVE header)";
        return c;
    }
    // Held in 64 bits so that adding 8 cannot wrap, even for a size of 0xFFFFFFFF.
    const uint64_t riff = le32(d + 4);
    if (riff + 8 > size)
        note(c.warning, "RIFF size " + std::to_string(riff) + " runs past the end of the file (" +
                            std::to_string(size) + " bytes)");
    else if (riff < 4)
        note(c.warning, "RIFF size " + std::to_string(riff) + " is too small for the file (" +
                            std::to_string(size) + " bytes)");
    // The chunks are walked to the end of the file, whatever the RIFF size says.
    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    for (size_t at = 12; at + 8 <= size;) {
        const uint64_t claimed = le32(d + at + 4);
        const uint64_t there = size - at - 8;
        const bool isData = std::memcmp(d + at, "data", 4) == 0,
                   isFmt = std::memcmp(d + at, "fmt ", 4) == 0;
        uint64_t len = claimed;
        if (claimed > there) {
            if (!isData) {
                if (isFmt) {
                    c.error = "'fmt ' chunk cut short (" + std::to_string(claimed) +
                              " bytes claimed, " + std::to_string(there) + " there)";
                    return c;
                }
                break; // an unread chunk at the end, cut: nothing after it
            }
            note(c.warning, "data chunk claims " + std::to_string(claimed) +
                                " bytes, the file holds " + std::to_string(there) +
                                "; using those");
            len = there;
        }
        // The first chunk of each kind wins; later duplicates are stepped over.
        if (isFmt && !fmt) {
            fmt = d + at + 8;
            fmtSize = uint32_t(len);
        } else if (isData && !data) {
            data = d + at + 8;
            dataSize = len;
        }
        // A 5-byte chunk advances by 8 + 5 + 1 = 14.
        at += 8 + size_t(len) + (len & 1); // chunks are padded to even sizes
    }
    // The fields read below reach up to byte 16 of the format chunk, so a shorter one must be
    // refused first.
    if (!fmt || fmtSize < 16) {
        c.error = fmt ? "'fmt ' chunk too short" : "no 'fmt ' chunk";
        return c;
    }
    if (!data) {
        c.error = "no data chunk";
        return c;
    }
    const uint16_t format = le16(fmt), channels = le16(fmt + 2), align = le16(fmt + 12),
                   bits = le16(fmt + 14);
    const uint32_t rate = le32(fmt + 4);
    // For format 1 a block must hold one whole-byte sample per channel: 2 channels of 12 bits need
    // 2 * 2 = 4 bytes. Other formats only need a nonzero block size, which the modulo below relies
    // on.
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000 || bits == 0 || bits > 64 ||
        align == 0 || (format == 1 && align != channels * ((bits + 7) / 8))) {
        c.error = "unusable format (" + std::to_string(channels) + " channels, " +
                  std::to_string(rate) + " Hz, " + std::to_string(bits) + " bits, blocks of " +
                  std::to_string(align) + " bytes)";
        return c;
    }
    // With 4-byte blocks, 10 bytes of data become 8.
    if (dataSize % align) {
        note(c.warning, "data ends inside a sample frame; the last " +
                            std::to_string(dataSize % align) + " bytes dropped");
        dataSize -= dataSize % align;
    }
    if (dataSize == 0) {
        c.error = "no sound in the data chunk";
        return c;
    }
    // Only the two chunks SDL needs, with sizes that match what follows them.
    c.wav.reserve(size_t(20 + fmtSize + 8 + dataSize));
    c.wav.insert(c.wav.end(), {'R', 'I', 'F', 'F'});
    // Counts everything after this field: a 16-byte format and 8 bytes of data give 4 + 8 + 16 + 0
    // + 8 + 8 = 44.
    put32(c.wav, uint32_t(4 + 8 + fmtSize + (fmtSize & 1) + 8 + dataSize));
    c.wav.insert(c.wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(c.wav, fmtSize);
    c.wav.insert(c.wav.end(), fmt, fmt + fmtSize);
    if (fmtSize & 1) c.wav.push_back(0);
    c.wav.insert(c.wav.end(), {'d', 'a', 't', 'a'});
    put32(c.wav, uint32_t(dataSize));
    c.wav.insert(c.wav.end(), data, data + dataSize);
    return c;
}

} // namespace jw
