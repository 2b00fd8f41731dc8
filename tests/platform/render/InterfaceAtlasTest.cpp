#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Window.h"
#include "support/HiddenWindow.h"

#include <gtest/gtest.h>

#include <functional>

using namespace jw;

// The interface draws its images, glyphs and plain rects from a few shared textures. Whatever
// the packing does, the picture must be the one drawn from a texture per image: each case is
// drawn by a renderer that packs and by one that does not, and the two pictures compared.

namespace {

const glm::ivec2 kSize(540, 960);

// Vivid, unlike neighbours, opaque to the edge: any texel of one image that filtering pulls
// into another shows as a large difference.
SpritePtr tile(int w, int h, int seed) {
    auto s = Sprite::solid(w, h, {0, 0, 0, 255}, "tile " + std::to_string(seed));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &s->pixels[(size_t(y) * w + x) * 4];
            p[0] = uint8_t((seed * 97 + x * 255 / std::max(w - 1, 1)) % 256);
            p[1] = uint8_t((seed * 53 + y * 255 / std::max(h - 1, 1)) % 256);
            p[2] = uint8_t(((x / 4 + y / 4) % 2) * 255); // checks, which smaller levels average
        }
    return s;
}

// A rounded panel: transparent corners, a dark rim and a light middle, for 9-slicing.
SpritePtr panel() {
    auto s = Sprite::solid(48, 48, {240, 240, 250, 255}, "panel");
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const int dx = std::min(x, 47 - x), dy = std::min(y, 47 - y);
            uint8_t* p = &s->pixels[(size_t(y) * 48 + x) * 4];
            if (dx < 4 && dy < 4 && dx + dy < 4) p[3] = 0;
            else if (dx < 6 || dy < 6) p[0] = 200, p[1] = 30, p[2] = 30;
        }
    s->border = {12, 12, 12, 12};
    return s;
}

struct Picture {
    std::vector<uint8_t> px;
    int drawCalls = 0;
};

struct Difference {
    int worst = 0;   // largest difference of one channel
    size_t pixels = 0; // pixels that differ at all
};

Difference compare(const Picture& a, const Picture& b) {
    Difference d;
    for (size_t i = 0; i < a.px.size(); i += 4) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(a.px[i + c]) - int(b.px[i + c])));
        d.worst = std::max(d.worst, most);
        d.pixels += most > 0;
    }
    return d;
}

class InterfaceAtlas : public ::testing::Test {
protected:
    static inline std::unique_ptr<Window> window;
    // Packing into the usual size, packing into pages so small that a screen overflows
    // several, and a texture per image.
    static inline std::unique_ptr<GlRenderer> packed, small, unpacked;
    static inline std::string why;

    static void SetUpTestSuite() {
        window = test::hiddenWindow("atlas test", kSize, why);
        if (!window) return;
        auto make = [](int atlas) {
            auto r = std::make_unique<GlRenderer>();
            GlRendererOptions o;
            o.overlay = false;
            o.interfaceAtlasSize = atlas;
            if (!r->init(o, &why)) r.reset();
            return r;
        };
        packed = make(2048), small = make(256), unpacked = make(0);
        if (!packed || !small || !unpacked) packed.reset(), small.reset(), unpacked.reset();
    }
    static void TearDownTestSuite() {
        packed.reset(), small.reset(), unpacked.reset();
        window.reset();
    }
    void SetUp() override {
        if (!packed) GTEST_SKIP() << why;
    }

    static Picture draw(GlRenderer& r, const RenderFrame& f) {
        r.render(f, kSize, nullptr, false);
        Picture p;
        glm::ivec2 got;
        EXPECT_TRUE(r.readPixels(p.px, got));
        p.drawCalls = r.stats().drawCalls;
        return p;
    }
    // Both packing renderers against the unpacked one. Coordinates inside a shared texture
    // round a little differently, which may move a filtered pixel by one step; a texel from
    // the wrong place, or the wrong level, moves it by far more.
    static void expectSame(const RenderFrame& f, const std::string& what) {
        const Picture want = draw(*unpacked, f);
        for (GlRenderer* r : {packed.get(), small.get()}) {
            const Difference d = compare(draw(*r, f), want);
            const char* which = r == packed.get() ? "packed" : "small pages";
            EXPECT_LE(d.worst, 1) << what << " (" << which << ")";
            EXPECT_LT(d.pixels, want.px.size() / 4 / 200) << what << " (" << which << ")";
        }
    }
};

} // namespace

TEST_F(InterfaceAtlas, PackedDrawingMatchesATexturePerImage) {
    const SpritePtr rounded = panel();
    std::vector<SpritePtr> tiles;
    for (int i = 0; i < 6; ++i)
        tiles.push_back(tile(64 + 16 * (i % 3), 64 + 32 * (i % 2), i));
    const SpritePtr odd = tile(37, 21, 9); // sizes that are no multiple of anything

    struct Case {
        const char* name;
        std::function<void(RenderFrame&)> build;
    };
    const Case cases[] = {
        {"nine-slice, larger and smaller than its corners",
         [&](RenderFrame& f) {
             f.addImage({40, 40, 460, 120}, {1, 1, 1, 1}, rounded).sliced = true;
             f.addImage({40, 200, 16, 200}, {1, 1, 1, 1}, rounded).sliced = true;
             UiCommand& scaled = f.addImage({100, 220, 300, 90}, {0.6f, 0.9f, 1, 1}, rounded);
             scaled.sliced = true;
             scaled.borderScale = 2.5f;
             f.addImage({100, 340, 300, 90}, {1, 1, 1, 1}, rounded); // stretched whole
         }},
        {"sub-rect and mirrored uv",
         [&](RenderFrame& f) {
             f.addImage({40, 40, 300, 300}, {1, 1, 1, 1}, tiles[0]).uv = {0.25f, 0.25f, 0.75f, 0.5f};
             f.addImage({40, 380, 200, 200}, {1, 1, 1, 1}, tiles[1]).uv = {1, 0, 0, 1};
             f.addImage({260, 380, 240, 120}, {1, 1, 1, 1}, odd).uv = {0, 0.5f, 1, 1};
         }},
        {"fills on textured images",
         [&](RenderFrame& f) {
             UiCommand& radial = f.addImage({40, 40, 220, 220}, {1, 1, 1, 1}, tiles[2]);
             radial.fill = FillMethod::Radial360;
             radial.fillOrigin = FillOrigin::Top;
             radial.fillAmount = 0.6f;
             UiCommand& bar = f.addImage({40, 300, 460, 60}, {1, 1, 1, 1}, rounded);
             bar.sliced = true;
             bar.fill = FillMethod::Horizontal;
             bar.fillAmount = 0.4f;
             UiCommand& column = f.addImage({300, 40, 80, 220}, {1, 0.5f, 1, 1}, tiles[3]);
             column.fill = FillMethod::Vertical;
             column.fillOrigin = FillOrigin::Bottom;
             column.fillAmount = 0.7f;
         }},
        {"rotation, and images shrunk to a third and an eighth",
         [&](RenderFrame& f) {
             UiCommand& turned = f.addImage({120, 120, 200, 160}, {1, 1, 1, 1}, tiles[4]);
             turned.rotation = 33;
             turned.pivot = {0.2f, 0.8f};
             UiCommand& sliced = f.addImage({100, 450, 340, 100}, {1, 1, 1, 1}, rounded);
             sliced.sliced = true;
             sliced.rotation = -12;
             f.addImage({60, 650, 28, 28}, {1, 1, 1, 1}, tiles[0]);
             f.addImage({120, 650, 10, 10}, {1, 1, 1, 1}, tiles[5]);
             f.addImage({160, 650, 13, 7}, {1, 1, 1, 1}, odd);
         }},
        {"text between images and plain rects, blended in order",
         [&](RenderFrame& f) {
             f.addImage({30, 30, 480, 400}, {0.1f, 0.2f, 0.3f, 1});
             for (int i = 0; i < 5; ++i) {
                 const float y = 50 + 75.0f * i;
                 f.addImage({50, y, 440, 60}, {1, 1, 1, 0.8f}, tiles[size_t(i)]);
                 UiCommand& t =
                     f.addText({50, y, 440, 60}, "LEVEL 2-5 / 00:4" + std::to_string(i),
                               18.0f + 11 * i, {1, 1, 0.4f, 1});
                 t.shadowColor = {0, 0, 0, 0.6f};
                 f.addImage({60 + 70.0f * i, y + 10, 60, 40}, {0.9f, 0.1f, 0.2f, 0.5f});
             }
             f.addText({30, 450, 480, 200}, "Tap to play, hold to walk", 40, {1, 1, 1, 1}).wrap = true;
             f.addImage({200, 450, 100, 100}, {1, 1, 1, 0.7f}, rounded).sliced = true;
         }},
    };
    for (const Case& c : cases) {
        RenderFrame f;
        f.light.shadows = false;
        c.build(f);
        expectSame(f, c.name);
    }
}

TEST_F(InterfaceAtlas, AScreenIsOneBatchAndOverflowKeepsEveryImage) {
    // The plain world costs some draws; what the interface adds on top is counted.
    RenderFrame bare;
    bare.light.shadows = false;
    const int world = draw(*packed, bare).drawCalls;

    RenderFrame f;
    f.light.shadows = false;
    std::vector<SpritePtr> keep;
    for (int i = 0; i < 40; ++i) {
        keep.push_back(tile(64, 48 + 16 * (i % 4), 20 + i));
        const float x = 20 + 85.0f * (i % 6), y = 20 + 110.0f * (i / 6);
        f.addImage({x, y, 80, 90}, {1, 1, 1, 1}, keep.back());
        f.addText({x, y + 60, 80, 30}, std::to_string(i), 20, {1, 1, 1, 1});
        if (i % 5 == 0) f.addImage({x, y, 40, 40}, {0, 0, 0, 0.4f});
    }
    EXPECT_EQ(draw(*packed, f).drawCalls - world, 1);
    EXPECT_GT(draw(*unpacked, f).drawCalls - world, 40);
    // A 256-texel page holds a handful of these: the rest go to new pages, none dropped.
    EXPECT_GT(draw(*small, f).drawCalls - world, 2);
    expectSame(f, "forty images over many small pages");
}

TEST_F(InterfaceAtlas, EditedReleasedAndReplacedImagesShowTheirOwnPixels) {
    auto frameOf = [](const std::vector<SpritePtr>& sprites) {
        RenderFrame f;
        f.light.shadows = false;
        for (size_t i = 0; i < sprites.size(); ++i)
            f.addImage({20 + 100.0f * (i % 5), 20 + 100.0f * (i / 5), 90, 90}, {1, 1, 1, 1},
                       sprites[i]);
        return f;
    };
    std::vector<SpritePtr> sprites;
    for (int i = 0; i < 12; ++i)
        sprites.push_back(tile(64, 64, 40 + i));
    expectSame(frameOf(sprites), "first use");

    // New pixels at the same size (drawn where they were), then at a size that no longer fits
    // there.
    sprites[3]->pixels = tile(64, 64, 90)->pixels;
    ++sprites[3]->revision;
    *sprites[5] = *tile(120, 40, 91);
    ++sprites[5]->revision;
    expectSame(frameOf(sprites), "edited");

    // Released images give their room back when the renderer collects (every 240 frames);
    // images made afterwards, some at the released ones' addresses, land there.
    for (size_t i = 0; i < sprites.size(); i += 2)
        sprites[i].reset();
    RenderFrame bare;
    bare.light.shadows = false;
    for (int n = 0; n < 240; ++n)
        for (GlRenderer* r : {packed.get(), small.get(), unpacked.get()})
            r->render(bare, {64, 64}, nullptr, false);
    for (size_t i = 0; i < sprites.size(); i += 2)
        sprites[i] = tile(48 + 8 * int(i), 64, 60 + int(i));
    expectSame(frameOf(sprites), "after release");
}
