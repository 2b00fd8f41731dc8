#include "platform/render/Font.h"

#include <gtest/gtest.h>

using namespace jw;

namespace {
Font* font() {
    Font* f = Font::defaultFont();
    if (!f) ADD_FAILURE() << "DejaVu Sans missing (fonts-dejavu-core)";
    return f;
}
} // namespace

TEST(Text, MeasureGrowsWithTextAndSize) {
    Font* f = font();
    if (!f) return;
    glm::vec2 one = f->measure("000", 32);
    EXPECT_NEAR(one.x, 3 * f->advance('0', 32), 0.01); // digits do not kern
    EXPECT_NEAR(f->measure("000", 64).x, 2 * one.x, 0.01);
    EXPECT_GT(f->measure("WWW", 32).x, f->measure("iii", 32).x);
    // Kerned pairs sit closer than their advances, the same on every call (pairs are cached).
    const float av = f->measure("AV", 32).x;
    EXPECT_LT(av, f->advance('A', 32) + f->advance('V', 32) - 0.5f);
    EXPECT_EQ(f->measure("AV", 32).x, av);
    EXPECT_NEAR(f->measure("AV", 64).x, 2 * av, 0.01);
    EXPECT_EQ(f->measure("", 32).x, 0);
    // DejaVu's digits are about 0.64 em wide; its line is about 1.16 em high.
    EXPECT_NEAR(f->advance('0', 100), 63.6, 1.0);
    EXPECT_NEAR(f->lineHeight(100), 116.4, 1.0);
    EXPECT_NEAR(one.y, f->ascent(32) - f->descent(32), 0.01);

    glm::vec2 two = f->measure("LEVEL\n1-2", 32);
    EXPECT_NEAR(two.y, one.y + f->lineHeight(32), 0.01);
    EXPECT_NEAR(two.x, f->measure("LEVEL", 32).x, 0.01);

    // Latin-1 in UTF-8 is one glyph per character, not one per byte.
    EXPECT_NEAR(f->measure("\xC3\xA9", 32).x, f->advance(0xE9, 32), 0.01);
    size_t i = 0;
    EXPECT_EQ(Font::decodeUtf8("\xE2\x82\xAC", i), 0x20ACu);
    EXPECT_EQ(i, 3u);
    i = 0;
    EXPECT_EQ(Font::decodeUtf8("\xC3", i), 0xFFFDu); // cut short
    EXPECT_EQ(i, 1u);
}

TEST(Text, WrapsAtSpacesToFit) {
    Font* f = font();
    if (!f) return;
    const char* text = "TAP TO PLAY AND HOLD TO WALK";
    float full = f->measure(text, 40).x;
    glm::vec2 wrapped = f->measure(text, 40, full * 0.55f);
    EXPECT_LE(wrapped.x, full * 0.55f + 0.01f);
    EXPECT_NEAR(wrapped.y, f->ascent(40) - f->descent(40) + f->lineHeight(40), 0.01); // two lines
    EXPECT_EQ(f->measure(text, 40, full + 1).y, f->measure(text, 40).y);
}

TEST(Text, LayoutHonoursAlignment) {
    Font* f = font();
    if (!f) return;
    PixelRect r{100, 200, 400, 100};
    struct Case {
        HAlign h;
        VAlign v;
        float expectLeft; // of the ink box, roughly
        float expectTop;
    };
    float w = f->measure("Hello", 40).x, hgt = f->measure("Hello", 40).y;
    const Case cases[] = {
        {HAlign::Left, VAlign::Top, 100, 200},
        {HAlign::Center, VAlign::Middle, 100 + (400 - w) / 2, 200 + (100 - hgt) / 2},
        {HAlign::Right, VAlign::Bottom, 500 - w, 300 - hgt},
    };
    for (const auto& c : cases) {
        std::vector<GlyphQuad> quads;
        f->layout("Hello", 40, r, c.h, c.v, false, quads);
        ASSERT_EQ(quads.size(), 5u);
        float left = quads.front().p0.x, right = quads.back().p1.x, top = 1e9f;
        for (const auto& q : quads)
            top = std::min(top, q.p0.y);
        // The ink starts a few pixels inside the advance box (side bearing, ascent above caps).
        EXPECT_NEAR(left, c.expectLeft, 6);
        EXPECT_NEAR(right, c.expectLeft + w, 6);
        EXPECT_NEAR(top, c.expectTop + f->ascent(40) - 40 * 0.73f, 4); // cap height ~0.73 em
        for (const auto& q : quads) {
            EXPECT_LT(q.uv0.x, q.uv1.x);
            EXPECT_LT(q.uv0.y, q.uv1.y);
        }
    }
    const FontAtlas& a = f->atlas(Font::atlasSizeFor(40));
    EXPECT_EQ(a.alpha.size(), size_t(a.width) * a.height);
    EXPECT_EQ(Font::atlasSizeFor(201), 160);
    EXPECT_EQ(Font::atlasSizeFor(50.6f), 52);
}

// Atlases baked side by side are the ones baked one at a time: same pixels, same glyph places.
TEST(Text, AtlasesBakedTogetherMatchAtlasesBakedAlone) {
    std::string error;
    auto together = Font::load(Font::defaultPath, &error);
    auto alone = Font::load(Font::defaultPath, &error);
    ASSERT_TRUE(together && alone) << error;
    const std::vector<int> sizes = {27, 29, 36, 52, 27}; // oversampled and not, one twice
    together->prepareAtlases(sizes);
    EXPECT_EQ(together->atlasCount(), 4u);
    together->prepareAtlases(sizes); // nothing new to bake
    EXPECT_EQ(together->atlasCount(), 4u);
    std::vector<GlyphQuad> a, b;
    for (int size : sizes) {
        const FontAtlas& t = together->atlas(size);
        const FontAtlas& l = alone->atlas(size);
        EXPECT_EQ(t.width, l.width) << size;
        EXPECT_EQ(t.height, l.height) << size;
        EXPECT_TRUE(t.alpha == l.alpha) << size;
        a.clear();
        b.clear();
        together->layout("Level 1-4 \xE2\x82\xAC", float(size), {0, 0, 400, 80}, HAlign::Center, VAlign::Middle, false, a);
        alone->layout("Level 1-4 \xE2\x82\xAC", float(size), {0, 0, 400, 80}, HAlign::Center, VAlign::Middle, false, b);
        ASSERT_EQ(a.size(), b.size()) << size;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].p0, b[i].p0) << size << " glyph " << i;
            EXPECT_EQ(a[i].uv1, b[i].uv1) << size << " glyph " << i;
        }
    }
    EXPECT_EQ(together->atlasCount(), alone->atlasCount());
}
