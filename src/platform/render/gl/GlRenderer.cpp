#include "platform/render/gl/GlInternal.h"

#include "platform/core/Log.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <numeric>

// The renderer's sections, one file each:
// [SECTION] shaders                                  GlShaders.cpp
// [SECTION] set-up, framebuffers and the resolve     GlTargets.cpp
// [SECTION] GPU copies of sprites (textures, atlases) GlTextures.cpp
// [SECTION] world pass (shadow map, sky, opaque, see-through) GlWorld.cpp
// [SECTION] frame and read-back                      here
// What differs between desktop GL 3.3 and WebGL 2 is named in GlDialect.h.

namespace jw {

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

// ---------------------------------------------------------------- [SECTION] frame and read-back

void GlRenderer::render(const RenderFrame& frame, glm::ivec2 size,
                        const std::vector<OverlayCommand>* overlay, bool present) {
    Impl& m = *impl_;
    if (!m.ready || size.x <= 0 || size.y <= 0) return;
    stats_ = RenderStats{};
    if (m.fbSize != size) {
        std::string error;
        if (!m.createTargets(size, &error)) {
            Log::warnOnce("render-targets", "render: ", error);
            return;
        }
    }
    if (++m.frameNumber % 240 == 0) m.collectGarbage();

    m.drawWorld(frame, size);
    m.drawUi(frame, size);
    if (overlay && m.imgui) m.drawOverlay(*overlay, size, beforeOverlayFrame);

    // One copy per frame at most: a full-window copy is a large part of a frame with software GL.
    // The multisampled picture is resolved straight into the window, and into the read-back
    // target only when someone reads the pixels.
    m.resolved = !m.samples;
    if (present) {
        if (m.samples) m.resolveInto(0);
        else m.blit(m.resolveFbo, 0, size);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    stats_.gpuTextures = m.textures.size() + size_t(std::count_if(m.atlasPages.begin(),
        m.atlasPages.end(), [](const AtlasPage& p) { return p.id != 0; }));
}

bool GlRenderer::readPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const {
    Impl& m = *impl_;
    if (!m.ready || !m.resolveFbo) return false;
    m.resolve();
    size = m.fbSize;
    std::vector<uint8_t> raw(size_t(size.x) * size.y * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows start at the bottom; images start at the top.
    rgba.resize(raw.size());
    size_t row = size_t(size.x) * 4;
    for (int y = 0; y < size.y; ++y)
        std::copy_n(raw.begin() + ptrdiff_t(size_t(size.y - 1 - y) * row), row,
                    rgba.begin() + ptrdiff_t(size_t(y) * row));
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return true;
}

bool GlRenderer::saveScreenshot(const std::string& path) const {
    std::vector<uint8_t> px;
    glm::ivec2 size;
    return readPixels(px, size) && writePng(path, size.x, size.y, px.data());
}

} // namespace jw
