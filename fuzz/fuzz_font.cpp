// A font file where the game's font would be: loaded (tables checked, metrics read) and a line of
// text measured and laid out, which walks the character map, the metrics and the kerning pairs.

#include "FuzzAssets.h"

#include "platform/core/Log.h"
#include "platform/render/Font.h"

#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jw;
    const std::string path = fuzz::scratchDir() + "/font.ttf";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::string error;
    if (auto f = Font::load(path, &error)) {
        (void)f->measure("AVAST! Wo To: 0-1 \xe2\x82\xac 12,5 \xc3\xa9t\xc3\xa9", 24, 200);
        std::vector<GlyphQuad> quads;
        f->layout("TAP TO PLAY", 32, PixelRect{0, 0, 300, 60}, HAlign::Center, VAlign::Middle, true,
                  quads);
    }
    Log::clear();
    return 0;
}
