// The game's font checked before stb reads it: cut anywhere, or with a lying table directory,
// it is refused with the reason; whole, it loads.

#include "platform/render/FontCheck.h"
#include "platform/render/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace jw::test {
namespace {

std::vector<unsigned char> gameFont() {
    std::ifstream in(Font::defaultPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put32(std::vector<unsigned char>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f[at + i] = uint8_t(v >> (24 - 8 * i));
}

TEST(FontCheck, TheWholeFontPassesAndEveryCutOneIsRefused) {
    const auto font = gameFont();
    if (font.empty()) GTEST_SKIP() << "no " << Font::defaultPath;
    EXPECT_EQ(checkTrueTypeFont(font.data(), font.size()), "");
    // Every cut point that matters: inside the header, the directory, and each table.
    for (size_t size : {size_t(0), size_t(11), size_t(40), size_t(300), size_t(20000),
                        size_t(400000), font.size() - 1}) {
        SCOPED_TRACE(size);
        EXPECT_NE(checkTrueTypeFont(font.data(), size), "");
    }
}

TEST(FontCheck, LyingCountsAndOffsetsAreRefused) {
    const auto font = gameFont();
    if (font.empty()) GTEST_SKIP() << "no " << Font::defaultPath;
    auto tableAt = [&](const char* tag) {
        const size_t n = size_t(font[4]) << 8 | font[5];
        for (size_t i = 0; i < n; ++i)
            if (std::equal(tag, tag + 4, font.begin() + 12 + 16 * i)) return 12 + 16 * i;
        return size_t(0);
    };
    using Edit = std::function<void(std::vector<unsigned char>&)>;
    const std::pair<const char*, Edit> cases[] = {
        {"a table count past the directory", [](auto& f) { f[4] = 0xff; }},
        {"a table offset past the end",
         [&](auto& f) { put32(f, tableAt("hmtx") + 8, 0x7fffff00); }},
        {"a table length past the end",
         [&](auto& f) { put32(f, tableAt("loca") + 12, 0x00ffffff); }},
        {"more metrics than glyphs",
         [&](auto& f) {
             const size_t hhea = (size_t(f[tableAt("hhea") + 8]) << 24) |
                                 (f[tableAt("hhea") + 9] << 16) | (f[tableAt("hhea") + 10] << 8) |
                                 f[tableAt("hhea") + 11];
             f[hhea + 34] = 0xff;
             f[hhea + 35] = 0xff;
         }},
        {"no character map", [&](auto& f) { f[tableAt("cmap")] = 'x'; }},
    };
    for (const auto& [what, edit] : cases) {
        SCOPED_TRACE(what);
        auto f = font;
        edit(f);
        EXPECT_NE(checkTrueTypeFont(f.data(), f.size()), "");
    }
}

// An outline the rasterizer would walk out of its bytes, or draw with an upside-down box, is
// refused when the font loads, not when an atlas is baked.
TEST(FontCheck, BrokenOutlinesAreRefused) {
    const auto font = gameFont();
    if (font.empty()) GTEST_SKIP() << "no " << Font::defaultPath;
    auto u16 = [&](size_t at) { return size_t(font[at]) << 8 | font[at + 1]; };
    auto table = [&](const char* tag) {
        for (size_t i = 0; i < u16(4); ++i)
            if (std::equal(tag, tag + 4, font.begin() + 12 + 16 * i))
                return u16(12 + 16 * i + 8) << 16 | u16(12 + 16 * i + 10);
        return size_t(0);
    };
    const size_t glyf = table("glyf"), loca = table("loca");
    const bool longLoca = u16(table("head") + 50) == 1;
    const int g = 36; // a glyph with an outline of its own in the game's font
    auto glyphAt = [&](int i) {
        return glyf + (longLoca ? (u16(loca + 4 * i) << 16 | u16(loca + 4 * i + 2)) : 2 * u16(loca + 2 * i));
    };
    ASSERT_GT(glyphAt(g + 1), glyphAt(g) + 10);
    ASSERT_EQ(checkTrueTypeGlyphs(font.data(), font.size(), {g}), "");
    auto upsideDown = font;
    std::swap(upsideDown[glyphAt(g) + 2], upsideDown[glyphAt(g) + 6]); // xMin and xMax
    std::swap(upsideDown[glyphAt(g) + 3], upsideDown[glyphAt(g) + 7]);
    EXPECT_NE(checkTrueTypeGlyphs(upsideDown.data(), upsideDown.size(), {g}).find("upside down"), std::string::npos);
    auto manyPoints = font;
    manyPoints[glyphAt(g) + 10] = 0x7f; // its first contour ends at point 32000-odd
    EXPECT_NE(checkTrueTypeGlyphs(manyPoints.data(), manyPoints.size(), {g}), "");
}

TEST(FontCheck, ACutFontFileIsOneErrorNamingIt) {
    const auto font = gameFont();
    if (font.empty()) GTEST_SKIP() << "no " << Font::defaultPath;
    const std::string path = testing::TempDir() + "/cut.ttf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), 20000);
    std::string error;
    EXPECT_EQ(Font::load(path, &error), nullptr);
    EXPECT_EQ(error.rfind(path + ": table '", 0), 0u) << error;
    EXPECT_NE(Font::load(Font::defaultPath), nullptr);
}

} // namespace
} // namespace jw::test
