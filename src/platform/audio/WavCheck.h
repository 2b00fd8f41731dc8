#pragma once
// A WAV file's chunk sizes checked against the file before SDL reads it: SDL takes a data size
// that runs past the end, or a RIFF size of 0, without a word. A size that claims more than the
// file holds is cut to what is there (with a warning); a file without a usable format or any
// sound is refused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jw {

struct WavCheck {
    std::vector<uint8_t> wav; // the file with honest sizes (its chunks rebuilt), when usable
    std::string warning;      // what was cut, or empty
    std::string error;        // why it was refused, or empty
};

WavCheck checkWav(const uint8_t* data, size_t size);

} // namespace jw
