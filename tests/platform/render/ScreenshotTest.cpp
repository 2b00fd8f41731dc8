#include "platform/render/Overlay.h"
#include "platform/render/Primitives.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Window.h"
#include "support/HiddenWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <glm/gtc/matrix_transform.hpp>

#include <functional>

using namespace jw;

namespace {

struct Region {
    glm::vec3 mean{0};
    float brightShare = 0; // pixels brighter than 200 on every channel
};

Region measure(const std::vector<uint8_t>& px, glm::ivec2 size, PixelRect r) {
    Region out;
    int n = 0, bright = 0;
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
        for (int x = int(r.x); x < int(r.x + r.w); ++x) {
            const uint8_t* p = &px[(size_t(y) * size.x + x) * 4];
            out.mean += glm::vec3(p[0], p[1], p[2]);
            bright += p[0] > 200 && p[1] > 200 && p[2] > 200;
            ++n;
        }
    out.mean /= float(std::max(n, 1));
    out.brightShare = float(bright) / float(std::max(n, 1));
    return out;
}

PixelRect around(glm::vec2 c, float half) {
    return {c.x - half, c.y - half, 2 * half, 2 * half};
}

// One window and renderer for the whole program: under Xvfb each context costs a few hundred ms.
class Gl : public ::testing::Test {
protected:
    static inline std::unique_ptr<Window> window;
    static inline std::unique_ptr<GlRenderer> renderer;
    static inline std::string why;

    static void SetUpTestSuite() {
        window = test::hiddenWindow("render test", {540, 960}, why);
        if (!window) return;
        renderer = std::make_unique<GlRenderer>();
        if (!renderer->init({}, &why)) renderer.reset();
    }
    static void TearDownTestSuite() {
        renderer.reset();
        window.reset();
        // Video stays initialised: quitting it unloads the GL libraries, and leak reports from
        // unloaded libraries cannot be told apart from ours.
    }
    void SetUp() override {
        if (!renderer) GTEST_SKIP() << why;
    }
};

} // namespace

namespace {
// A red box on a field of grass, seen from above and behind; the light throws its shadow left.
const glm::vec3 kBoxAt(1.5f, 0.75f, 0);
void boxOnGrass(RenderFrame& f, const Material* grass, const Material* red) {
    f.camera.position = {0, 5, -9};
    f.camera.rotation =
        glm::quatLookAtLH(glm::normalize(glm::vec3(0, -4.5f, 9)), glm::vec3(0, 1, 0));
    f.addItem(primitives::plane({40, 40}, 8), glm::mat4(1), grass);
    f.addItem(primitives::box(), glm::scale(glm::translate(glm::mat4(1), kBoxAt), glm::vec3(1.5f)),
              red);
}
} // namespace

TEST_F(Gl, ScreenshotOfAWorldWithInterface) {
    const glm::ivec2 size(540, 960);
    auto ground = Material::colored("Grass", {0.35f, 0.75f, 0.35f, 1});
    auto red = Material::colored("Car", {0.9f, 0.15f, 0.1f, 1});
    auto glass = Material::colored("Glass", {0.2f, 0.4f, 1.0f, 0.5f});

    RenderFrame f;
    boxOnGrass(f, ground.get(), red.get());
    const glm::vec3 boxAt = kBoxAt;
    // Mirrored: must still show its outside (the winding flips with the determinant).
    glm::vec3 sphereAt(-1.8f, 0.8f, 0);
    f.addItem(primitives::sphere(),
              glm::scale(glm::translate(glm::mat4(1), sphereAt), glm::vec3(-1.6f, 1.6f, 1.6f)),
              red.get());
    f.addItem(primitives::quad({2, 2}), glm::translate(glm::mat4(1), glm::vec3(-1.8f, 1.2f, -3)),
              glass.get());

    PixelRect panel{40, 40, 200, 90};
    f.addImage(panel, {0.1f, 0.2f, 0.9f, 1});
    PixelRect label{40, 160, 460, 90};
    f.addImage(label, {0.15f, 0.15f, 0.15f, 1});
    f.addText(label, "JAYWALK 0-1", 64, {1, 1, 1, 1});
    PixelRect bar{40, 280, 400, 30};
    f.addImage(bar, {0, 0, 0, 1});
    f.addImage(bar, {1, 0.8f, 0, 1}).fill = FillMethod::Horizontal;
    f.ui.back().fillAmount = 0.25f;

    Overlay::clear();
    Overlay::Box({300, 40, 200, 60});
    Overlay::Label({300, 40, 200, 60}, " 60fps", {.fontSize = 40, .color = {1, 1, 1, 1}});

    renderer->render(f, size);
    window->swap();
    std::vector<uint8_t> px;
    glm::ivec2 got;
    ASSERT_TRUE(renderer->readPixels(px, got));
    ASSERT_EQ(got, size);
    EXPECT_TRUE(
        writePng(std::string(JW_BINARY_DIR) + "/render_smoke.png", size.x, size.y, px.data()));

    // Sky at the top of the world view is blue; the ground below is green.
    Region sky = measure(px, size, {250, 50, 40, 80});
    EXPECT_GT(sky.mean.b, sky.mean.r + 40) << "sky";
    Region grass = measure(px, size, {100, 900, 340, 50});
    EXPECT_GT(grass.mean.g, grass.mean.r + 40) << "ground";
    EXPECT_GT(grass.mean.g, grass.mean.b + 40) << "ground";

    // The box sits where the camera maths says it does, and it is red.
    glm::vec3 boxPx = f.camera.worldToScreen(boxAt, size);
    Region box = measure(px, size, around(boxPx, 12));
    EXPECT_GT(box.mean.r, box.mean.g + 60) << "box at " << boxPx.x << "," << boxPx.y;
    glm::vec3 spherePx = f.camera.worldToScreen(sphereAt + glm::vec3(0, 0.3f, 0), size);
    Region sphere = measure(px, size, around(spherePx, 6));
    EXPECT_GT(sphere.mean.r, sphere.mean.g + 40) << "mirrored sphere";
    // +X is on the right of the screen.
    EXPECT_GT(boxPx.x, size.x / 2);
    EXPECT_LT(spherePx.x, size.x / 2);

    // A shadow: light travels left and away, so the ground just left of the box is in its shade
    // and darker than open grass.
    glm::vec3 shadowPx = f.camera.worldToScreen(glm::vec3(0.5f, 0, 0.3f), size);
    Region shade = measure(px, size, around(shadowPx, 5));
    Region open = measure(px, size, around(f.camera.worldToScreen(glm::vec3(-6, 0, -2), size), 5));
    EXPECT_LT(shade.mean.g, open.mean.g * 0.9f) << "shadow at " << shadowPx.x << "," << shadowPx.y;

    // Interface: the panel in its colour, the label with white ink, the bar filled a quarter.
    Region p = measure(px, size, {panel.x + 10, panel.y + 10, panel.w - 20, panel.h - 20});
    EXPECT_NEAR(p.mean.b, 0.9f * 255, 3);
    EXPECT_NEAR(p.mean.r, 0.1f * 255, 3);
    Region ink = measure(px, size, label);
    EXPECT_GT(ink.brightShare, 0.05f);
    EXPECT_LT(ink.brightShare, 0.6f);
    Region filled = measure(px, size, {bar.x + 5, bar.y + 5, bar.w * 0.25f - 10, bar.h - 10});
    Region empty =
        measure(px, size, {bar.x + bar.w * 0.25f + 5, bar.y + 5, bar.w * 0.75f - 10, bar.h - 10});
    EXPECT_GT(filled.mean.r, 240);
    EXPECT_LT(empty.mean.r, 10);

    // The overlay box darkens the sky behind it, and its label is drawn.
    Region over = measure(px, size, {300, 40, 200, 60});
    Region beside = measure(px, size, {300, 110, 200, 40});
    EXPECT_LT(over.mean.b, beside.mean.b - 30);
    EXPECT_GT(over.brightShare, 0.03f);

    EXPECT_GT(renderer->stats().drawCalls, 4);
}

// The shadow map's size follows the window's (a finer map for a larger window): growing and
// shrinking the window builds a new one, and the box's shadow falls in the same place each time.
TEST_F(Gl, ShadowsFollowTheWindowThroughResizes) {
    auto ground = Material::colored("Grass", {0.35f, 0.75f, 0.35f, 1});
    auto red = Material::colored("Car", {0.9f, 0.15f, 0.1f, 1});
    RenderFrame f;
    boxOnGrass(f, ground.get(), red.get());
    for (glm::ivec2 size : {glm::ivec2(540, 960), glm::ivec2(1080, 1920), glm::ivec2(360, 640)}) {
        renderer->render(f, size);
        std::vector<uint8_t> px;
        glm::ivec2 got;
        ASSERT_TRUE(renderer->readPixels(px, got));
        ASSERT_EQ(got, size);
        const float r = float(size.x) / 540.0f;
        Region shade = measure(px, size, around(f.camera.worldToScreen(glm::vec3(0.5f, 0, 0.3f), size), 5 * r));
        Region open = measure(px, size, around(f.camera.worldToScreen(glm::vec3(-6, 0, -2), size), 5 * r));
        EXPECT_LT(shade.mean.g, open.mean.g * 0.9f) << size.x << "x" << size.y;
        EXPECT_GT(shade.mean.g, open.mean.g * 0.3f) << size.x << "x" << size.y << ": the whole ground is dark";
    }
}

TEST_F(Gl, RadialAndVerticalFillsAndNineSlice) {
    const glm::ivec2 size(540, 960);
    RenderFrame f;
    f.light.shadows = false;
    auto white = Sprite::solid(64, 64, {255, 255, 255, 255});
    white->border = {16, 16, 16, 16};

    PixelRect meter{60, 60, 200, 200};
    UiCommand& radial = f.addImage(meter, {1, 0, 0, 1}, white);
    radial.fill = FillMethod::Radial360;
    radial.fillOrigin = FillOrigin::Top;
    radial.fillAmount = 0.25f; // clockwise from 12 o'clock: the top-right quarter only

    PixelRect column{300, 60, 60, 200};
    UiCommand& vertical = f.addImage(column, {0, 1, 0, 1});
    vertical.fill = FillMethod::Vertical;
    vertical.fillOrigin = FillOrigin::Bottom;
    vertical.fillAmount = 0.5f;

    // A sliced sprite whose corners are transparent: the rect's corners stay see-through at any
    // size.
    auto rounded = Sprite::solid(32, 32, {255, 255, 255, 255});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x < 4 || x >= 28) && (y < 4 || y >= 28)) rounded->pixels[(y * 32 + x) * 4 + 3] = 0;
    rounded->border = {8, 8, 8, 8};
    PixelRect wide{60, 400, 420, 100};
    UiCommand& sliced = f.addImage(wide, {1, 1, 0, 1}, rounded);
    sliced.sliced = true;

    UiCommand& tilted = f.addImage({200, 650, 100, 100}, {0, 0, 0, 1});
    tilted.rotation = 45;

    renderer->render(f, size, nullptr);
    std::vector<uint8_t> px;
    glm::ivec2 got;
    ASSERT_TRUE(renderer->readPixels(px, got));
    writePng(std::string(JW_BINARY_DIR) + "/render_fills.png", size.x, size.y, px.data());

    auto red = [&](float x, float y) { return measure(px, size, around({x, y}, 4)).mean.r; };
    EXPECT_GT(red(200, 110), 240); // top right quarter
    EXPECT_LT(red(110, 110), 200); // top left: sky shows through
    EXPECT_LT(red(200, 210), 200); // bottom right
    auto green = [&](float x, float y) { return measure(px, size, around({x, y}, 4)).mean; };
    EXPECT_GT(green(330, 220).g, 240);
    EXPECT_LT(green(330, 100).g, green(330, 220).g - 20);

    // Corner pixel of the sliced rect shows the sky; just inside the border is yellow.
    glm::vec3 corner = measure(px, size, {wide.x, wide.y, 2, 2}).mean;
    glm::vec3 inside = measure(px, size, {wide.x + 12, wide.y + 12, 4, 4}).mean;
    EXPECT_GT(corner.b, corner.r) << "corner";
    EXPECT_GT(inside.r, 240);
    EXPECT_LT(inside.b, 20);

    // A 45-degree square covers its centre and the midpoints of its sides' extension, not its
    // original corners.
    EXPECT_LT(measure(px, size, around({250, 700}, 4)).mean.r, 10);
    EXPECT_LT(measure(px, size, around({250, 652}, 2)).mean.r, 10);  // a diamond tip now
    EXPECT_GT(measure(px, size, around({203, 653}, 2)).mean.b, 100); // old corner: sky
}

TEST_F(Gl, ShrunkSpritesShowTheAverageOfTheirTexels) {
    // One-texel checks drawn at under a third of their size: every pixel should be the grey in
    // between, not a shimmer of black and white (no smaller levels) or black (an incomplete
    // level chain).
    const glm::ivec2 size(540, 960);
    auto checks = Sprite::solid(64, 64, {0, 0, 0, 255});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x + y) % 2) std::fill_n(&checks->pixels[size_t(y * 64 + x) * 4], 3, uint8_t(255));
    RenderFrame f;
    f.light.shadows = false;
    f.addImage({100, 100, 20, 20}, glm::vec4(1), checks);
    renderer->render(f, size, nullptr);
    std::vector<uint8_t> px;
    glm::ivec2 got;
    ASSERT_TRUE(renderer->readPixels(px, got));
    int off = 0, worst = 128;
    for (int y = 103; y < 117; ++y)
        for (int x = 103; x < 117; ++x) {
            const int v = px[(size_t(y) * size.x + x) * 4];
            off += std::abs(v - 128) > 20;
            if (std::abs(v - 128) > std::abs(worst - 128)) worst = v;
        }
    EXPECT_EQ(off, 0) << "worst pixel " << worst;
}

// The world is drawn in batches whose materials sit in tables of a fixed size: a frame with
// more materials than one table holds, and a mesh whose two halves have their own materials,
// must still show every colour where it belongs.
TEST_F(Gl, EveryMaterialKeepsItsColourInABatch) {
    const glm::ivec2 size(540, 960);
    RenderFrame f;
    f.light.shadows = false;
    f.camera.position = {0, 0, -10};
    f.camera.rotation = glm::quat(1, 0, 0, 0);

    // A 10 x 10 wall of tiles, each its own flat colour.
    std::vector<MaterialPtr> mats;
    auto tileAt = [](int i) {
        return glm::vec3(-3.15f + 0.7f * float(i % 10), -3.15f + 0.7f * float(i / 10), 0);
    };
    auto colourOf = [](int i) {
        return glm::vec4(float(i % 10) / 9.0f, float(i / 10) / 9.0f, float((i * 7) % 10) / 9.0f, 1);
    };
    for (int i = 0; i < 100; ++i) {
        mats.push_back(Material::colored("Tile" + std::to_string(i), colourOf(i)));
        mats.back()->unlit = true;
        f.addItem(primitives::quad({0.6f, 0.6f}), glm::translate(glm::mat4(1), tileAt(i)),
                  mats.back().get());
    }
    // Two halves of one mesh, the left in the first material, the right in the second.
    auto halves = std::make_shared<Mesh>();
    halves->positions = {{-2, 3.6f, 0}, {0, 3.6f, 0}, {0, 4.2f, 0}, {-2, 4.2f, 0},
                         {0, 3.6f, 0},  {2, 3.6f, 0}, {2, 4.2f, 0}, {0, 4.2f, 0}};
    halves->normals.assign(8, glm::vec3(0, 0, -1));
    halves->uvs.assign(8, glm::vec2(0));
    halves->subMeshes = {{0, 2, 1, 0, 3, 2}, {4, 6, 5, 4, 7, 6}};
    auto left = Material::colored("Left", {1, 0, 0, 1}), right = Material::colored("Right", {0, 0, 1, 1});
    left->unlit = right->unlit = true;
    const Material* pair[] = {left.get(), right.get()};
    f.addItem(halves, glm::mat4(1), pair, 2);

    renderer->render(f, size);
    std::vector<uint8_t> px;
    glm::ivec2 got;
    ASSERT_TRUE(renderer->readPixels(px, got));
    ASSERT_EQ(got, size);
    for (int i = 0; i < 100; ++i) {
        const glm::vec3 want = glm::vec3(colourOf(i)) * 255.0f;
        const Region r = measure(px, size, around(f.camera.worldToScreen(tileAt(i), size), 3));
        EXPECT_LT(glm::length(r.mean - want), 6) << "tile " << i;
    }
    const Region l = measure(px, size, around(f.camera.worldToScreen({-1, 3.9f, 0}, size), 4));
    const Region r = measure(px, size, around(f.camera.worldToScreen({1, 3.9f, 0}, size), 4));
    EXPECT_GT(l.mean.r, 240);
    EXPECT_LT(l.mean.b, 15);
    EXPECT_GT(r.mean.b, 240);
    EXPECT_LT(r.mean.r, 15);
}

// The world pass keeps each renderer's geometry while nothing about it changes. Whatever does
// change (a move, a turn, a mirror, an edited or replaced mesh, a coarser shadow stand-in) must
// draw exactly what geometry made afresh draws.
TEST_F(Gl, KeptGeometryDrawsWhatFreshGeometryDraws) {
    const glm::ivec2 size(540, 960);
    auto ground = primitives::plane({30, 30});
    auto boxMesh = std::make_shared<Mesh>(*primitives::box({1, 2, 1}));
    auto sphereMesh = primitives::sphere(0.7f);
    auto grey = Material::colored("Grey", {0.6f, 0.6f, 0.6f, 1});
    auto red = Material::colored("Red", {0.9f, 0.2f, 0.1f, 1});
    // Two stand-ins for the sources: the pass only compares them.
    int renderers[2] = {0, 0};

    struct Scene {
        MeshPtr box, shade;
        glm::mat4 boxModel{1};
        glm::vec3 ballAt{2, 1, 3};
    } scene{boxMesh, nullptr, glm::translate(glm::mat4(1), glm::vec3(-1, 1, 2)), {2, 1, 3}};

    auto draw = [&](bool keep) {
        RenderFrame f;
        f.camera.position = {0, 5, -8};
        f.camera.rotation = glm::quatLookAtLH(glm::normalize(glm::vec3(0, -4, 10)), glm::vec3(0, 1, 0));
        f.addItem(ground, glm::mat4(1), grey.get()).source = keep ? &renderers[0] : nullptr;
        WorldItem& b = f.addItem(scene.box, scene.boxModel, red.get());
        b.source = keep ? &renderers[1] : nullptr;
        b.shadowMesh = scene.shade;
        b.bounds = glm::vec4(glm::vec3(scene.boxModel[3]), 1.3f);
        f.addItem(sphereMesh, glm::translate(glm::mat4(1), scene.ballAt), red.get()); // no source
        renderer->render(f, size);
        std::vector<uint8_t> px;
        glm::ivec2 got;
        EXPECT_TRUE(renderer->readPixels(px, got));
        return px;
    };

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"unchanged", [] {}},
        {"moved", [&] { scene.boxModel = glm::translate(scene.boxModel, glm::vec3(0.5f, 0, 0.25f)); }},
        {"turned", [&] { scene.boxModel = glm::rotate(scene.boxModel, 0.6f, glm::vec3(0, 1, 0)); }},
        {"mirrored", [&] { scene.boxModel = glm::scale(scene.boxModel, glm::vec3(-1, 1, 1)); }},
        {"mesh edited in place", [&] {
             for (glm::vec3& p : boxMesh->positions) p.y *= 1.5f;
             ++boxMesh->revision;
         }},
        {"other mesh", [&] { scene.box = primitives::capsule(0.5f, 2.0f); }},
        {"coarser shadow", [&] { scene.shade = primitives::box({1, 2, 1}); }},
        {"ball moved", [&] { scene.ballAt += glm::vec3(-1, 0, 1); }},
    };
    draw(true); // the pass now keeps the first geometry
    for (const auto& [name, change] : changes) {
        change();
        const auto kept = draw(true);
        const auto fresh = draw(false);
        ASSERT_EQ(kept.size(), fresh.size());
        size_t differing = 0;
        for (size_t i = 0; i < kept.size(); ++i)
            differing += kept[i] != fresh[i];
        EXPECT_EQ(differing, 0u) << name;
    }
}

// Back faces left out of the batches on the CPU: the picture is exactly what GL's own culling
// gives, from every side, for mirrored and turned solids, open surfaces and shadows alike.
TEST_F(Gl, LeavingOutBackFacesKeepsThePicture) {
    GlRendererOptions o;
    o.overlay = false;
    o.leaveOutBackFaces = false;
    GlRenderer glCulls;
    ASSERT_TRUE(glCulls.init(o, &why)) << why;
    const glm::ivec2 size(540, 960);
    auto grey = Material::colored("Grey", {0.6f, 0.6f, 0.6f, 1});
    auto red = Material::colored("Red", {0.9f, 0.2f, 0.1f, 1});
    auto blue = Material::colored("Glass", {0.2f, 0.4f, 0.9f, 0.5f});
    int sources[6] = {};
    auto frameFrom = [&](glm::vec3 eye, glm::vec3 at) {
        RenderFrame f;
        f.camera.position = eye;
        f.camera.rotation = glm::quatLookAtLH(glm::normalize(at - eye), glm::vec3(0, 1, 0));
        f.addItem(primitives::plane({30, 30}), glm::mat4(1), grey.get()).source = &sources[0];
        f.addItem(primitives::box({1, 2, 1}), glm::translate(glm::mat4(1), glm::vec3(-1, 1, 2)), red.get())
            .source = &sources[1];
        glm::mat4 mirrored = glm::scale(glm::translate(glm::mat4(1), glm::vec3(1.5f, 0.8f, 1)), glm::vec3(-1, 1, 1));
        f.addItem(primitives::box({1.2f, 1.6f, 0.8f}), glm::rotate(mirrored, 0.5f, glm::vec3(0, 1, 0)), red.get())
            .source = &sources[2];
        f.addItem(primitives::capsule(0.4f, 1.6f),
                  glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0, 1, 4)), 1.2f, glm::vec3(1, 0, 1)), red.get())
            .source = &sources[3];
        // An open surface standing up, and a see-through ball: neither is a solid.
        f.addItem(primitives::plane({2, 2}),
                  glm::rotate(glm::translate(glm::mat4(1), glm::vec3(-2.5f, 1, 4)), 1.3f, glm::vec3(1, 0, 0)), grey.get())
            .source = &sources[4];
        f.addItem(primitives::sphere(0.6f), glm::translate(glm::mat4(1), glm::vec3(2.5f, 1, 3.5f)), blue.get())
            .source = &sources[5];
        f.addItem(primitives::box(), glm::translate(glm::mat4(1), glm::vec3(0, 0.5f, -1)), red.get()); // no source
        return f;
    };
    const std::pair<glm::vec3, glm::vec3> views[] = {
        {{0, 5, -8}, {0, 0, 2}},        // from behind and above
        {{0, 1.2f, 10}, {0, 1, 2}},     // from the far side, low
        {{7, 2, 2}, {0, 1, 2}},         // from the side
        {{0, 12, 2.1f}, {0, 0, 2}},     // from straight above
        {{-1, 1, 0.95f}, {-1, 1, 3}},   // close enough to the red box that its face crosses the near plane
        {{-2.5f, 0.3f, 5.5f}, {-2.5f, 1.5f, 3}}, // under the standing surface, looking up at its back
    };
    for (const auto& [eye, at] : views) {
        const RenderFrame f = frameFrom(eye, at);
        std::vector<uint8_t> left, all;
        glm::ivec2 got;
        renderer->render(f, size, nullptr); // no overlay: the other renderer has none
        ASSERT_TRUE(renderer->readPixels(left, got));
        glCulls.render(f, size, nullptr);
        ASSERT_TRUE(glCulls.readPixels(all, got));
        ASSERT_EQ(left.size(), all.size());
        size_t differing = 0;
        for (size_t i = 0; i < left.size(); ++i)
            differing += left[i] != all[i];
        EXPECT_EQ(differing, 0u) << "seen from " << eye.x << "," << eye.y << "," << eye.z;
        EXPECT_LT(renderer->stats().triangles, glCulls.stats().triangles);
    }
}

// Two surfaces at one depth: the later drawn wins the pixel. Which is later goes by the materials'
// names, so the picture is the same wherever the allocator put them.
TEST_F(Gl, WhereTheMaterialsLieInMemoryChangesNoPixel) {
    const glm::ivec2 size(540, 960);
    auto quad = primitives::plane({4, 4});
    auto picture = [&](bool swapped) {
        Material slots[2]; // the first slot lies below the second in memory
        Material& red = slots[swapped ? 1 : 0];
        Material& blue = slots[swapped ? 0 : 1];
        red.name = "Red", red.color = {0.9f, 0.1f, 0.1f, 1};
        blue.name = "Blue", blue.color = {0.1f, 0.2f, 0.9f, 1};
        RenderFrame f;
        f.camera.position = {0, 6, -3};
        f.camera.rotation = glm::quatLookAtLH(glm::normalize(glm::vec3(0, -6, 3)), glm::vec3(0, 1, 0));
        f.addItem(quad, glm::mat4(1), &red);
        f.addItem(quad, glm::mat4(1), &blue);
        renderer->render(f, size, nullptr);
        std::vector<uint8_t> px;
        glm::ivec2 got;
        EXPECT_TRUE(renderer->readPixels(px, got));
        return px;
    };
    const auto one = picture(false), other = picture(true);
    ASSERT_EQ(one.size(), other.size());
    size_t differing = 0;
    for (size_t i = 0; i < one.size(); ++i)
        differing += one[i] != other[i];
    EXPECT_EQ(differing, 0u);
    // The quad is in the picture, in one colour.
    const Region middle = measure(one, size, around(glm::vec2(size) * 0.5f, 20));
    EXPECT_GT(std::max(middle.mean.r, middle.mean.b), 100.0f);
}
