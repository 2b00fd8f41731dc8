#pragma once
// The OpenGL 3.3 core back end: draws a RenderFrame (world, interface) and the overlay into its
// own multisampled framebuffer, then copies the result to the window. Needs a current GL
// context (see Window.h); every call must come from the thread that owns it.
//
// World meshes are put into world space and streamed every frame, so a mesh needs no GPU copy
// of its own. Textures are copied on first sight and kept by Sprite identity + revision, glyph
// atlases per font size; copies whose sprite has been freed are dropped every few seconds. The
// interface's images and glyphs are packed into a few shared textures, so it draws in a batch.

#include "platform/render/Overlay.h"
#include "platform/render/RenderFrame.h"

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jw {

struct RenderStats {
    int drawCalls = 0;      // world + shadow + interface batches
    int triangles = 0;      // world triangles drawn (shadow pass excluded)
    int shadowTriangles = 0; // triangles drawn into the shadow map
    int uiQuads = 0;        // interface quads including glyphs
    int textureUploads = 0; // this frame
    size_t gpuTextures = 0;
};

struct GlRendererOptions {
    int msaaSamples = 4; // 0 turns multisampling off
    int shadowMapSize = 2048; // the largest: a window no longer than 1024 pixels gets 1024. 0: no shadows
    bool overlay = true; // create the Dear ImGui context for the overlay
    // Texels on a side of the textures the interface's images share (a power of two, at least
    // 64); 0 gives every image a texture of its own.
    int interfaceAtlasSize = 2048;
    // Faces turned away from the camera (and a solid's from the light) are left out of the
    // batches instead of being culled by GL after their corners are shaded. Same picture.
    bool leaveOutBackFaces = true;
};

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool init(const GlRendererOptions& options = {}, std::string* error = nullptr);
    void shutdown(); // also run by the destructor; needs the context to still be current

    // Draws `frame` at `size` window pixels, then the overlay commands (default: this frame's
    // Overlay list), and copies the picture to the default framebuffer when `present`.
    void render(const RenderFrame& frame, glm::ivec2 size,
                const std::vector<OverlayCommand>* overlay = &Overlay::commands(),
                bool present = true);

    // The last rendered picture, top row first, RGBA8 with opaque alpha.
    bool readPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const;
    bool saveScreenshot(const std::string& pngPath) const;

    const RenderStats& stats() const { return stats_; }
    std::string rendererName() const; // GL_RENDERER, e.g. "llvmpipe ..."

    // Called right before the overlay's frame starts, so a window layer can feed Dear ImGui
    // its platform state (GlApp sets it to the SDL backend's new-frame call).
    std::function<void()> beforeOverlayFrame;
    // Makes this renderer's Dear ImGui context the current one (for a window layer's own ImGui
    // calls, such as feeding it events).
    void makeOverlayCurrent();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

// Writes RGBA8 pixels (top row first) to a PNG file.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba);

} // namespace jw
