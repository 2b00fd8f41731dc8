#pragma once
// What one frame draws, as plain data: the game side fills it, a back end (the GL renderer, or
// nothing when headless) draws it. Filling it allocates nothing once the vectors have grown to
// the size of a level: clear() keeps their capacity and text goes into one shared buffer.
//
// World convention: a camera with the identity rotation looks along +Z with +Y up and +X to
// the right of the screen. Interface coordinates are window pixels with the origin at the top
// left, y growing downwards.

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Sprite.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace jw {

struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + w, y + h}; }
    glm::vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool contains(glm::vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h;
    }
};

struct CameraView {
    glm::vec3 position{0, 4, -8};
    glm::quat rotation{1, 0, 0, 0};
    float fovY = 60; // vertical, degrees
    float nearClip = 0.3f, farClip = 500;
    glm::vec4 clearColor{0.56f, 0.80f, 0.96f, 1}; // sky at the horizon (sRGB)
    glm::vec3 skyTopColor{0.30f, 0.58f, 0.92f};   // sky straight up (sRGB)
    float fogStart = 60, fogEnd = 220;            // metres; fog fades to the horizon colour

    glm::vec3 forward() const { return rotation * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation * glm::vec3(1, 0, 0); }
    // World to view: view space has +Z forward, +Y up, +X right.
    glm::mat4 viewMatrix() const;
    // View to OpenGL clip space for a window of the given aspect (width / height).
    glm::mat4 projectionMatrix(float aspect) const;
    // Window pixel (origin top left) of a world point; z is the distance along the view axis
    // (negative when behind the camera).
    glm::vec3 worldToScreen(glm::vec3 world, glm::vec2 windowSize) const;
    // The same for many points: worldToScreen builds both matrices (an inverse among them) for
    // every point, this once.
    struct Projector {
        glm::mat4 view, projection;
        glm::vec2 size;
        glm::vec3 operator()(glm::vec3 world) const;
    };
    Projector projector(glm::vec2 windowSize) const;
};

struct DirectionalLight {
    glm::vec3 direction = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f)); // the way light travels
    glm::vec3 color{1.0f, 0.96f, 0.88f};
    float intensity = 1.0f;
    glm::vec3 skyAmbient{0.62f, 0.74f, 0.92f};    // fill from above
    glm::vec3 groundAmbient{0.45f, 0.42f, 0.38f}; // bounce from below
    float ambientIntensity = 0.55f;
    bool shadows = true;
    float shadowDistance = 30; // metres around the camera's point of interest that get shadows
    float shadowStrength = 0.55f;
};

struct WorldItem {
    MeshPtr mesh;
    MeshPtr shadowMesh; // drawn into the shadow map instead of `mesh` when set (a coarser one)
    glm::mat4 model{1};
    // Materials for sub-mesh i are frame.materials[firstMaterial + min(i, materialCount - 1)];
    // with no materials the fallback material is used.
    uint32_t firstMaterial = 0;
    uint32_t materialCount = 0;
    bool castShadows = true;
    glm::vec4 bounds{0}; // world-space bounding sphere (centre, radius); radius 0: unknown
    // What the item stands for from one frame to the next (its renderer), or null. A back end
    // may keep work done for it while its mesh and matrix stay the same; it is never followed.
    const void* source = nullptr;
};

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };
// Where a fill starts: Horizontal: Left/Right; Vertical: Bottom/Top; Radial360: the edge the
// sweep starts from (Bottom, Right, Top, Left).
enum class FillOrigin : uint8_t { Left, Right, Bottom, Top };
enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Middle, Bottom };

struct UiCommand {
    enum class Kind : uint8_t { Image, Text } kind = Kind::Image;
    PixelRect rect;
    glm::vec4 color{1};    // tint (sRGB, straight alpha)
    float rotation = 0;    // degrees, clockwise on screen, around the pivot
    glm::vec2 pivot{0.5f}; // in the rect, 0..1 from the top left
    // Image
    SpritePtr sprite;      // null draws a plain coloured rectangle
    bool sliced = false;   // use the sprite's 9-slice borders
    float borderScale = 1; // window pixels per sprite pixel for the borders
    FillMethod fill = FillMethod::None;
    float fillAmount = 1; // 0..1
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;
    glm::vec4 uv{0, 0, 1, 1}; // sprite area: u0, v0 (top left), u1, v1
    // Text
    uint32_t textOffset = 0, textLength = 0; // into RenderFrame::text
    float fontSize = 32;                     // pixels per em
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool wrap = false;                // break lines at spaces to fit the rect width
    glm::vec4 shadowColor{0};         // drop shadow under the text when alpha > 0
    glm::vec2 shadowOffset{0, 0.06f}; // in ems (font sizes), so it scales with the text
};

struct RenderFrame {
    CameraView camera;
    DirectionalLight light;
    std::vector<WorldItem> items;
    std::vector<const Material*> materials; // referenced by WorldItem ranges
    std::vector<UiCommand> ui;              // drawn in order, over the world
    std::string text;                       // characters of all text commands

    // Keeps capacity: steady-state frames allocate nothing.
    void clear();

    // Appends a world item using `mats` (in sub-mesh order). The pointers must stay alive until
    // the frame is drawn.
    WorldItem& addItem(const MeshPtr& mesh, const glm::mat4& model, const Material* const* mats,
                       size_t count, bool castShadows = true);
    WorldItem& addItem(const MeshPtr& mesh, const glm::mat4& model, const Material* mat,
                       bool castShadows = true) {
        return addItem(mesh, model, &mat, mat ? 1 : 0, castShadows);
    }
    UiCommand& addImage(const PixelRect& r, glm::vec4 color, SpritePtr sprite = nullptr);
    UiCommand& addText(const PixelRect& r, std::string_view utf8, float fontSize,
                       glm::vec4 color = glm::vec4(1), HAlign h = HAlign::Center,
                       VAlign v = VAlign::Middle);
    std::string_view textOf(const UiCommand& c) const {
        return std::string_view(text).substr(c.textOffset, c.textLength);
    }
    const Material* materialFor(const WorldItem& item, size_t subMesh) const;
};

} // namespace jw
