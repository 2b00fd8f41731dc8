// Pictures checked before they are decoded: a PNG whose chunk claims more than the file holds,
// or whose size claims gigabytes, is refused in one line instead of sizing a buffer from it.

#include "platform/render/Sprite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace jw::test {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
}

TEST(SpriteLoad, LyingPngSizesAreRefusedBeforeDecoding) {
    const std::string coin = slurp(std::string(JW_ASSET_DIR) + "/sprites/coin.png");
    ASSERT_GT(coin.size(), 64u);
    const size_t idat = coin.find("IDAT") - 4;
    struct Case {
        const char* what;
        std::string file;
        const char* says;
    };
    std::string longChunk = coin, huge = coin;
    put32(longChunk, idat, 0x40000000); // a chunk of 1 GiB
    put32(huge, 16, 10000);             // IHDR width
    put32(huge, 20, 10000);             // and height
    const Case cases[] = {
        {"a chunk longer than the file", longChunk, "chunk of 1073741824 bytes"},
        {"a picture of 10000 x 10000 pixels", huge, "10000 x 10000"},
        {"cut before its end", coin.substr(0, coin.size() / 2), "cannot read image"},
    };
    const std::string path = testing::TempDir() + "/lying.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary) << c.file;
        std::string error;
        EXPECT_EQ(Sprite::load(path, &error), nullptr);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::ofstream(path, std::ios::binary) << coin;
    EXPECT_NE(Sprite::load(path), nullptr);
}

} // namespace
} // namespace jw::test
