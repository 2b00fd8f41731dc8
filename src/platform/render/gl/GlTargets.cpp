/*
 * Brings the OpenGL renderer up and down and owns the framebuffers it draws into. init checks the
 * context version, compiles the programs, looks up their uniforms and makes the small shared
 * objects, and shutdown releases them and returns the state to its starting point. createTargets
 * builds a plain picture target, a multisampled one when asked for and supported, and a shadow map
 * whose size follows the window. resolve then turns the multisampled picture into the plain one,
 * through a shader or a blit depending on what the platform offers. These methods call GL
 * directly, so the renderer's context has to be current.
 */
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

namespace jw {

// ---------------------------------------------------------------- [SECTION] set-up and
// framebuffers

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {
    // The implementation counts into the renderer's own stats_, for instance each texture upload,
    // so this pointer has to be set before any work is done.
    impl_->stats = &stats_;
}

GlRenderer::~GlRenderer() {
    // Does nothing if init never succeeded or shutdown has already run. Otherwise it makes GL
    // calls, so the context must outlive the renderer.
    shutdown();
}

std::string GlRenderer::rendererName() const {
    const GLubyte* s = impl_->ready ? glGetString(GL_RENDERER) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}

bool GlRenderer::init(const GlRendererOptions& options, std::string* error) {
    Impl& m = *impl_;
    // A second call changes nothing: new options take effect only after a shutdown.
    if (m.ready) return true;
    m.options = options;
    // The version is major times ten plus minor, so 33 is 3.3; a 3.2 context gives 32 and the
    // message splits it back into "3.2".
    if (gl::contextVersion() < 33) {
        if (error)
            *error = "OpenGL 3.3 is needed, the context has " +
                     std::to_string(gl::contextVersion() / 10) + "." +
                     std::to_string(gl::contextVersion() % 10);
        return false;
    }
    m.worldProg = compileProgram("world", kWorldVs, kWorldFs, error);
    m.shadowProg = compileProgram("shadow", kShadowVs, kShadowFs, error);
    m.skyProg = compileProgram("sky", kSkyVs, kSkyFs, error);
    if (gl::kMultisampleTextures) // the sky's full-window triangle
        m.resolveProg = compileProgram("resolve", kSkyVs, kResolveFs, error);
    // Checked after all the compiles. The resolve program counts only where multisampled textures
    // exist, since resolveInto uses a blit elsewhere.
    if (!m.worldProg || !m.shadowProg || !m.skyProg || (gl::kMultisampleTextures && !m.resolveProg))
        return false;

    // A name the linked program does not use gives -1, and GL silently ignores a uniform set at
    // -1.
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    GLuint w = m.worldProg;
    // Filled by position: the names must stay in the order of the fields of wu, or a value goes to
    // the wrong uniform without any error.
    m.wu = {u(w, "uViewProj"),
            u(w, "uLightViewProj"),
            u(w, "uMaterials"),
            u(w, "uHasTex"),
            u(w, "uTex"),
            u(w, "uLightDir"),
            u(w, "uLightColor"),
            u(w, "uSkyAmb"),
            u(w, "uGroundAmb"),
            u(w, "uAmbient"),
            u(w, "uShadowMap"),
            u(w, "uShadows"),
            u(w, "uShadowStrength"),
            u(w, "uCamPos"),
            u(w, "uFogColor"),
            u(w, "uFog"),
            u(w, "uShadowTexel")};
    m.su = {u(m.shadowProg, "uLightViewProj")};
    m.ru = {u(m.resolveProg, "uPicture"), u(m.resolveProg, "uSamples")};
    m.initStreams();
    m.sku = {u(m.skyProg, "uInvViewProj"), u(m.skyProg, "uHorizon"), u(m.skyProg, "uTop"),
             u(m.skyProg, "uCamPos")};

    // A core context refuses to draw with no vertex array bound, even when the shader reads no
    // attributes, as in resolveInto.
    glGenVertexArrays(1, &m.emptyVao);
    glGenTextures(1, &m.white);
    glBindTexture(GL_TEXTURE_2D, m.white);
    const uint8_t px[4] = {255, 255, 255, 255};
    // One opaque white texel, which texture() hands out in place of a sprite it cannot draw.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter wants smaller levels; with just level 0 the texture would be
    // incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    if (!m.initUi(error)) return false;
    if (options.overlay && !m.initOverlay(error)) return false;
    // Set last, so rendererName and shutdown treat a renderer whose init failed as not started.
    m.ready = true;
    return true;
}

void GlRenderer::shutdown() {
    Impl& m = *impl_;
    if (!m.ready) return;
    m.shutdownOverlay();
    m.worldStream.destroy();
    m.shadowStream.destroy();
    for (auto& [k, t] : m.textures)
        glDeleteTextures(1, &t.id);
    m.textures.clear();
    // An entry with no id is a freed place that adopt() may fill again, so it has no texture to
    // delete.
    for (AtlasPage& p : m.atlasPages)
        if (p.id) glDeleteTextures(1, &p.id);
    m.atlasPages.clear();
    m.destroyTargets();
    GLuint progs[] = {m.worldProg, m.shadowProg, m.skyProg, m.uiProg, m.resolveProg};
    for (GLuint p : progs)
        if (p) glDeleteProgram(p);
    // From here on names may be 0, as shadowFbo is when shadows are off; GL ignores 0 in these
    // deletes.
    glDeleteFramebuffers(1, &m.shadowFbo);
    glDeleteTextures(1, &m.shadowTex);
    glDeleteTextures(1, &m.white);
    glDeleteVertexArrays(1, &m.emptyVao);
    glDeleteVertexArrays(1, &m.uiVao);
    glDeleteBuffers(1, &m.uiVbo);
    glDeleteBuffers(1, &m.uiEbo);
    // Clears the handles just deleted, along with the atlas entries that refer to the deleted
    // pages, so init can start afresh. It also wipes the stats pointer, hence the next line.
    m = Impl{};
    m.stats = &stats_;
}

void GlRenderer::Impl::destroyTargets() {
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    // msColor names a texture or a renderbuffer depending on the platform, and these are separate
    // name spaces: the wrong delete call would free some other object or none. createTargets makes
    // the same choice.
    if (msColor && gl::kMultisampleTextures) glDeleteTextures(1, &msColor);
    if (msColor && !gl::kMultisampleTextures) glDeleteRenderbuffers(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    if (resolveColor) glDeleteTextures(1, &resolveColor);
    if (resolveDepth) glDeleteRenderbuffers(1, &resolveDepth);
    // Zeroed names make a repeated call harmless. The shadow map is left alone, as it is replaced
    // only when its size changes.
    msFbo = msColor = msDepth = resolveFbo = resolveColor = resolveDepth = 0;
    fbSize = glm::ivec2(0);
}

// Shadow texels a little finer than the window's pixels where the walker stands: a map twice that
// fine looks the same through the soft lookup, and software GL bins every caster into each of its
// tiles on the game's thread (at 540x960 a 2048 map cost 0.15 ms a frame more than a 1024 one).
int GlRenderer::Impl::shadowMapSizeFor(glm::ivec2 window) const {
    // With a limit of 2048, a 540x960 window stays at 1024 and a 1080x1920 one doubles to 2048.
    // The limit need not be a power of two: with 1500 the second window doubles to 2048 and is cut
    // to 1500, and a limit of 512 gives 512 for any window.
    int size = 1024;
    while (size < std::max(window.x, window.y) && size < options.shadowMapSize)
        size *= 2;
    return std::min(size, options.shadowMapSize);
}

void GlRenderer::Impl::createShadowMap(int size) {
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    shadowFbo = shadowTex = 0;
    shadowSize = 0;
    // A size of zero or less just drops the old map.
    if (size <= 0) return;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 gl::kDepthTextureType, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Lookups return the result of comparing depths rather than the depth itself; with the linear
    // filters above, neighbouring results are blended, which softens shadow edges. GL_LEQUAL
    // passes where the reference is no farther than the stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour are both turned off; some
    // drivers would otherwise call the framebuffer incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::warnOnce("shadow-map", "render: shadow map framebuffer incomplete, shadows off");
        glDeleteFramebuffers(1, &shadowFbo);
        shadowFbo = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Recorded even when the framebuffer was refused, so createTargets does not retry until a
    // window asks for another size. A zero shadowFbo marks the failure.
    shadowSize = size;
}

bool GlRenderer::Impl::createTargets(glm::ivec2 size, std::string* error) {
    destroyTargets();
    // Most resizes keep the map: going from 540x960 to 600x1000 still wants 1024.
    if (options.shadowMapSize > 0 && shadowMapSizeFor(size) != shadowSize)
        createShadowMap(shadowMapSizeFor(size));
    // The resolved target is what screenshots read: rendering never depends on the window's own
    // framebuffer, which a hidden or covered window does not keep.
    glGenTextures(1, &resolveColor);
    glBindTexture(GL_TEXTURE_2D, resolveColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenRenderbuffers(1, &resolveDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
    glGenFramebuffers(1, &resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              resolveDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "render target incomplete";
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // fbSize is still zero from destroyTargets, and the names made so far stay held until the
        // next destroyTargets call frees them.
        return false;
    }
    samples = 0;
    if (options.msaaSamples > 1) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Asking for 8 samples where the driver allows 4 gives 4; a result of 1 or less skips the
        // multisampled target altogether.
        int s = std::min(options.msaaSamples, int(maxSamples));
        if (s > 1) {
            if (gl::kMultisampleTextures) {
                glGenTextures(1, &msColor);
                glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, msColor);
                // GL_TRUE fixes the sample positions, which GL requires when a multisampled
                // texture shares a framebuffer with a renderbuffer, as it does here with msDepth.
                // Both must also have the same sample count.
                glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, s, GL_RGBA8, size.x, size.y,
                                        GL_TRUE);
                glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            } else {
                glGenRenderbuffers(1, &msColor);
                glBindRenderbuffer(GL_RENDERBUFFER, msColor);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, size.x, size.y);
            }
            glGenRenderbuffers(1, &msDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, size.x,
                                             size.y);
            glGenFramebuffers(1, &msFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
            if (gl::kMultisampleTextures)
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                       GL_TEXTURE_2D_MULTISAMPLE, msColor, 0);
            else
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                          msColor);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      msDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
                samples = s;
            } else {
                // Not an error for the caller: samples stays 0, the names are cleared and the
                // method still returns true with the plain target.
                Log::warn("render: multisampled target refused, drawing without anti-aliasing");
                glDeleteFramebuffers(1, &msFbo);
                if (gl::kMultisampleTextures) glDeleteTextures(1, &msColor);
                else glDeleteRenderbuffers(1, &msColor);
                glDeleteRenderbuffers(1, &msDepth);
                msFbo = msColor = msDepth = 0;
            }
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fbSize = size;
    return true;
}

void GlRenderer::Impl::blit(GLuint from, GLuint to, glm::ivec2 size) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Source and destination rectangles are the same size because GL allows no scaling when
    // resolving samples. Both framebuffers stay bound afterwards.
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void GlRenderer::Impl::resolveInto(GLuint fbo) {
    if (!gl::kMultisampleTextures) { // a multisampled renderbuffer: the blit averages it
        blit(msFbo, fbo, fbSize);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, fbSize.x, fbSize.y);
    // These states, the viewport and the target framebuffer are not restored, so later drawing has
    // to set what it needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(resolveProg);
    glUniform1i(ru.picture, 0);
    glUniform1i(ru.samples, samples);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, msColor);
    glBindVertexArray(emptyVao);
    // Three vertices with no buffer behind them: the vertex shader makes the triangle covering the
    // window from the vertex number alone.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
}

void GlRenderer::Impl::resolve() {
    // The work is done once per picture, however many callers ask; resolved must be cleared when
    // new drawing goes into the multisampled target, or the old picture is kept.
    if (resolved) return;
    resolveInto(resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    resolved = true;
}

} // namespace jw
