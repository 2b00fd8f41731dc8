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

// [SECTION] shaders
// [SECTION] helpers
// [SECTION] set-up and framebuffers
// [SECTION] GPU copies of meshes and sprites
// [SECTION] world pass (shadow map, sky, opaque, see-through)
// [SECTION] frame and read-back

namespace jw {

namespace {

// ---------------------------------------------------------------- [SECTION] shaders

// Lighting is done in linear space (colours are authored in sRGB) and written back as sRGB.
// The light "wraps" a little past the terminator and the ambient is a two-colour sky/ground
// blend: soft, toy-like shading that reads well on small screens.
// Geometry arrives in world space (see the world pass); each vertex names its material's slot
// in uMaterials: colour (sRGB, alpha), then emissive with the unlit flag in w.
const char* kWorldVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in uint aMaterial;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out uint vMaterial;
void main() {
    vWorld = aPos;
    vNormal = aNormal;
    vUv = aUv;
    vMaterial = aMaterial;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kWorldFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in uint vMaterial;
uniform mat4 uLightViewProj;
uniform vec4 uMaterials[128];
uniform bool uHasTex, uShadows;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
// Colours that reach the shader already linear: materials, light, ambients, fog. Software GL
// would otherwise raise each of them to the power 2.2 again at every pixel.
uniform vec3 uLightDir, uLightColor, uSkyAmb, uGroundAmb, uCamPos, uFogColor;
uniform float uAmbient, uShadowStrength;
uniform vec2 uFog, uShadowTexel;
out vec4 frag;

vec3 toLinear(vec3 c) { return pow(c, vec3(2.2)); }

float shadowAt(vec3 n, float ndl) {
    if (!uShadows) return 1.0;
    // The light's projection is orthographic: no divide, and per pixel it is exact.
    vec3 p = (uLightViewProj * vec4(vWorld, 1.0)).xyz * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = mix(0.0025, 0.0006, clamp(ndl, 0.0, 1.0));
    // Four filtered lookups half a texel round the point: each compares the 2x2 texels around
    // it, together a 3x3 tent.
    float sum = 0.0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            sum += texture(uShadowMap, vec3(p.xy + (vec2(x, y) - 0.5) * uShadowTexel, p.z - bias));
    float lit = sum * 0.25;
    // Fade out towards the edge of the shadowed area instead of stopping at a line.
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    return mix(1.0, lit, fade);
}

void main() {
    vec4 base = uMaterials[2u * vMaterial];
    vec4 glow = uMaterials[2u * vMaterial + 1u];
    if (uHasTex) {
        vec4 t = texture(uTex, vec2(vUv.x, 1.0 - vUv.y));
        base *= vec4(toLinear(t.rgb), t.a);
    }
    vec3 albedo = base.rgb;
    vec3 col = albedo;
    if (glow.w < 0.5) {
        vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
        float ndl = dot(n, -uLightDir);
        float direct = max((ndl + 0.2) / 1.2, 0.0);
        float sh = 1.0 - uShadowStrength * (1.0 - shadowAt(n, ndl));
        vec3 hemi = mix(uGroundAmb, uSkyAmb, n.y * 0.5 + 0.5);
        col = albedo * (uLightColor * direct * sh + hemi * uAmbient);
    }
    col += glow.rgb;
    float fog = clamp((distance(vWorld, uCamPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    col = mix(col, uFogColor, fog * fog * (3.0 - 2.0 * fog));
    frag = vec4(pow(col, vec3(1.0 / 2.2)), base.a);
}
)";

const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * vec4(aPos, 1.0); }
)";

const char* kShadowFs = R"(#version 330 core
void main() {}
)";

// A full-screen triangle; each pixel looks up its view ray and blends horizon to zenith.
const char* kSkyVs = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0); // on the far plane: the sky is drawn behind what is there
}
)";

const char* kSkyFs = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uHorizon, uTop, uCamPos;
out vec4 frag;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCamPos);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 c = mix(uHorizon, uTop, pow(up, 0.55));
    c = mix(c, uHorizon * 0.92, clamp(-dir.y * 4.0, 0.0, 1.0)); // below the horizon
    frag = vec4(c, 1.0);
}
)";

// Averages the samples of the multisampled picture. It is our own pass rather than a blit so
// software GL finds it in its shader cache: its built-in resolve shader is compiled afresh at
// every start, a tenth of the time to the first frame.
const char* kResolveFs = R"(#version 330 core
uniform sampler2DMS uPicture;
uniform int uSamples;
out vec4 frag;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < uSamples; ++i) sum += texelFetch(uPicture, p, i);
    frag = sum / float(uSamples);
}
)";

// ---------------------------------------------------------------- [SECTION] helpers

// Authored sRGB to the linear values the world shader lights with (its own curve: power 2.2).
glm::vec3 toLinear(glm::vec3 c) {
    return glm::pow(glm::max(c, glm::vec3(0)), glm::vec3(2.2f));
}

GLuint compileStage(GLenum type, const char* src, const char* name, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string(name) + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

void setMat4(GLint loc, const glm::mat4& m) {
    glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(m));
}
void setVec3(GLint loc, glm::vec3 v) {
    glUniform3f(loc, v.x, v.y, v.z);
}

} // namespace

GLuint compileProgram(const char* name, const char* vs, const char* fs, std::string* error) {
    GLuint v = compileStage(GL_VERTEX_SHADER, vs, name, error);
    if (!v) return 0;
    GLuint f = compileStage(GL_FRAGMENT_SHADER, fs, name, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string(name) + " program: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

// ---------------------------------------------------------------- [SECTION] set-up and
// framebuffers

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {
    impl_->stats = &stats_;
}

GlRenderer::~GlRenderer() {
    shutdown();
}

std::string GlRenderer::rendererName() const {
    const GLubyte* s = impl_->ready ? glGetString(GL_RENDERER) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}

bool GlRenderer::init(const GlRendererOptions& options, std::string* error) {
    Impl& m = *impl_;
    if (m.ready) return true;
    m.options = options;
    if (epoxy_gl_version() < 33) {
        if (error)
            *error = "OpenGL 3.3 is needed, the context has " +
                     std::to_string(epoxy_gl_version() / 10) + "." +
                     std::to_string(epoxy_gl_version() % 10);
        return false;
    }
    m.worldProg = compileProgram("world", kWorldVs, kWorldFs, error);
    m.shadowProg = compileProgram("shadow", kShadowVs, kShadowFs, error);
    m.skyProg = compileProgram("sky", kSkyVs, kSkyFs, error);
    m.resolveProg = compileProgram("resolve", kSkyVs, kResolveFs, error); // the sky's full-window triangle
    if (!m.worldProg || !m.shadowProg || !m.skyProg || !m.resolveProg) return false;

    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    GLuint w = m.worldProg;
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

    glGenVertexArrays(1, &m.emptyVao);
    glGenTextures(1, &m.white);
    glBindTexture(GL_TEXTURE_2D, m.white);
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    if (!m.initUi(error)) return false;
    if (options.overlay && !m.initOverlay(error)) return false;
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
    for (AtlasPage& p : m.atlasPages)
        if (p.id) glDeleteTextures(1, &p.id);
    m.atlasPages.clear();
    m.destroyTargets();
    GLuint progs[] = {m.worldProg, m.shadowProg, m.skyProg, m.uiProg, m.resolveProg};
    for (GLuint p : progs)
        if (p) glDeleteProgram(p);
    glDeleteFramebuffers(1, &m.shadowFbo);
    glDeleteTextures(1, &m.shadowTex);
    glDeleteTextures(1, &m.white);
    glDeleteVertexArrays(1, &m.emptyVao);
    glDeleteVertexArrays(1, &m.uiVao);
    glDeleteBuffers(1, &m.uiVbo);
    glDeleteBuffers(1, &m.uiEbo);
    m = Impl{};
    m.stats = &stats_;
}

void GlRenderer::Impl::destroyTargets() {
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    if (msColor) glDeleteTextures(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    if (resolveColor) glDeleteTextures(1, &resolveColor);
    if (resolveDepth) glDeleteRenderbuffers(1, &resolveDepth);
    msFbo = msColor = msDepth = resolveFbo = resolveColor = resolveDepth = 0;
    fbSize = glm::ivec2(0);
}

// Shadow texels a little finer than the window's pixels where the walker stands: a map twice that
// fine looks the same through the soft lookup, and software GL bins every caster into each of its
// tiles on the game's thread (at 540x960 a 2048 map cost 0.15 ms a frame more than a 1024 one).
int GlRenderer::Impl::shadowMapSizeFor(glm::ivec2 window) const {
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
    if (size <= 0) return;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::warnOnce("shadow-map", "render: shadow map framebuffer incomplete, shadows off");
        glDeleteFramebuffers(1, &shadowFbo);
        shadowFbo = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize = size;
}

bool GlRenderer::Impl::createTargets(glm::ivec2 size, std::string* error) {
    destroyTargets();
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
        return false;
    }
    samples = 0;
    if (options.msaaSamples > 1) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        int s = std::min(options.msaaSamples, int(maxSamples));
        if (s > 1) {
            glGenTextures(1, &msColor);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, msColor);
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, s, GL_RGBA8, size.x, size.y, GL_TRUE);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            glGenRenderbuffers(1, &msDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, size.x,
                                             size.y);
            glGenFramebuffers(1, &msFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                                   msColor, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      msDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
                samples = s;
            } else {
                Log::warn("render: multisampled target refused, drawing without anti-aliasing");
                glDeleteFramebuffers(1, &msFbo);
                glDeleteTextures(1, &msColor);
                glDeleteRenderbuffers(1, &msDepth);
                msFbo = msColor = msDepth = 0;
            }
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fbSize = size;
    return true;
}

// ---------------------------------------------------------------- [SECTION] GPU copies of sprites

namespace {
// The next mip level of an RGBA8 image: each texel averages the 2 x 2 block above it (an odd
// last row or column folds into its neighbour's block).
void halveImage(const std::vector<uint8_t>& src, int w, int h, std::vector<uint8_t>& dst) {
    const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
    dst.assign(size_t(nw) * nh * 4, 0);
    for (int y = 0; y < nh; ++y) {
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < nw; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return unsigned(src[(size_t(py) * w + px) * 4 + c]); };
                dst[(size_t(y) * nw + x) * 4 + c] =
                    uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
        }
    }
}

template <class T> bool sameOwner(const std::weak_ptr<T>& w, const std::shared_ptr<T>& s) {
    return !w.owner_before(s) && !s.owner_before(w);
}

bool drawable(const SpritePtr& s) {
    return s && s->width > 0 && s->height > 0 &&
           s->pixels.size() >= size_t(s->width) * s->height * 4;
}

// Premultiplied on upload: filtering then never drags the colour of invisible pixels into the
// edges of a shape (the dark fringe around straight-alpha sprites).
std::vector<uint8_t> premultiplied(const Sprite& s) {
    std::vector<uint8_t> pre(size_t(s.width) * s.height * 4);
    for (size_t i = 0; i < pre.size(); i += 4) {
        unsigned a = s.pixels[i + 3];
        pre[i] = uint8_t((s.pixels[i] * a + 127) / 255);
        pre[i + 1] = uint8_t((s.pixels[i + 1] * a + 127) / 255);
        pre[i + 2] = uint8_t((s.pixels[i + 2] * a + 127) / 255);
        pre[i + 3] = uint8_t(a);
    }
    return pre;
}

// An RGBA8 image and all its smaller levels into the bound texture, filtered across levels.
void uploadWithLevels(std::vector<uint8_t> pre, int w, int h) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The smaller levels are made here rather than by glGenerateMipmap: software GL compiles a
    // shader for that on first use, which alone cost the first frame a tenth of a second.
    int level = 0;
    std::vector<uint8_t> next;
    for (;;) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pre.data());
        if (w == 1 && h == 1) break;
        halveImage(pre, w, h, next);
        pre.swap(next);
        w = std::max(w / 2, 1), h = std::max(h / 2, 1), ++level;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A font's coverage, read as premultiplied white so that glyphs go through the sprite path
// unchanged. Text never uses smaller levels.
void uploadCoverage(const std::vector<uint8_t>& rgba, int w, int h) {
    std::vector<uint8_t> alpha(size_t(w) * h);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = rgba[i * 4 + 3];
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

// In the shared textures an image keeps levels 0 to kKeptLevels exactly as its own texture
// would have them: its slot starts and ends on multiples of kCell, so each of those levels of
// it lands on whole texels, and the margin of copied edge texels around it is still one texel
// wide at the last kept level (all that filtering reaches). Levels below are made from the
// whole texture and blend neighbours; only an image shown at a sixteenth of its size or less
// reads them.
constexpr int kKeptLevels = 4;
constexpr int kCell = 1 << kKeptLevels;
constexpr int kMargin = kCell;

int roundUp(int v, int to) {
    return (v + to - 1) / to * to;
}

int sharedPageSize(int wanted) {
    if (wanted <= 0) return 0;
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    int s = 64;
    while (s < wanted && s * 2 <= most)
        s *= 2;
    return s;
}

// Levels 0..kKeptLevels of `image` (w x h, premultiplied) into `slot` of the bound texture,
// its edges stretched out to the slot's sides; the last of them also into `low`.
void writeSlot(std::vector<uint8_t> image, int w, int h, glm::ivec4 slot, std::vector<uint8_t>& low,
               int lowSize) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> texels, next;
    for (int k = 0; k <= kKeptLevels; ++k) {
        const int sx = slot.x >> k, sy = slot.y >> k, sw = slot.z >> k, sh = slot.w >> k;
        const int margin = kMargin >> k;
        texels.resize(size_t(sw) * sh * 4);
        for (int y = 0; y < sh; ++y) {
            const int iy = std::clamp(y - margin, 0, h - 1);
            for (int x = 0; x < sw; ++x) {
                const int ix = std::clamp(x - margin, 0, w - 1);
                std::memcpy(&texels[(size_t(y) * sw + x) * 4], &image[(size_t(iy) * w + ix) * 4], 4);
            }
        }
        glTexSubImage2D(GL_TEXTURE_2D, k, sx, sy, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        if (k == kKeptLevels) {
            for (int y = 0; y < sh; ++y)
                std::memcpy(&low[(size_t(sy + y) * lowSize + sx) * 4], &texels[size_t(y) * sw * 4],
                            size_t(sw) * 4);
            break;
        }
        halveImage(image, w, h, next);
        image.swap(next);
        w = std::max(w / 2, 1), h = std::max(h / 2, 1);
    }
}

// Puts `page` in the first free entry of `pages`.
int adopt(std::vector<AtlasPage>& pages, AtlasPage&& page) {
    for (size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].id) {
            pages[i] = std::move(page);
            return int(i);
        }
    pages.push_back(std::move(page));
    return int(pages.size() - 1);
}

// A new shared texture of `size` texels on a side, cleared, with its block of white.
int openPage(std::vector<AtlasPage>& pages, int size) {
    AtlasPage p;
    p.size = size;
    glGenTextures(1, &p.id);
    glBindTexture(GL_TEXTURE_2D, p.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Left unwritten: filtering never reaches past an image's margin in the levels kept exactly,
    // and the smaller levels are written whole from `low`. Clearing 21 MB of levels cost the
    // first frame 50 ms with software GL.
    int level = 0;
    for (int s = size;; s /= 2, ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, s, s, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        if (s == 1) break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const int low = size >> kKeptLevels;
    p.low.assign(size_t(low) * low * 4, 0);
    p.shelves.push_back({0, kCell, kCell});
    p.plain = {0, 0, kCell, kCell};
    writeSlot(std::vector<uint8_t>(4, 255), 1, 1, p.plain, p.low, low);
    p.lowChanged = true;
    return adopt(pages, std::move(p));
}

// A slot of sw x sh texels in one of the shared textures (a new one when none has room): a
// given-back slot that fits best, else the lowest shelf it fits on, else a new shelf.
int allocate(std::vector<AtlasPage>& pages, int size, int sw, int sh, glm::ivec4& slot) {
    int page = -1;
    size_t at = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].size) continue;
        const auto& f = pages[i].free;
        for (size_t j = 0; j < f.size(); ++j)
            if (f[j].z >= sw && f[j].w >= sh &&
                (page < 0 || f[j].z * f[j].w < pages[page].free[at].z * pages[page].free[at].w))
                page = int(i), at = j;
    }
    if (page >= 0) {
        slot = pages[page].free[at];
        pages[page].free.erase(pages[page].free.begin() + ptrdiff_t(at));
        return page;
    }
    AtlasPage::Shelf* shelf = nullptr;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].size) continue;
        for (AtlasPage::Shelf& s : pages[i].shelves)
            if (s.height >= sh && s.x + sw <= size && (!shelf || s.height < shelf->height))
                shelf = &s, page = int(i);
    }
    if (shelf) {
        slot = {shelf->x, shelf->y, sw, sh};
        shelf->x += sw;
        return page;
    }
    auto newShelf = [&](AtlasPage& p) {
        const int top = p.shelves.back().y + p.shelves.back().height;
        if (top + sh > size) return false;
        p.shelves.push_back({top, sh, sw});
        slot = {0, top, sw, sh};
        return true;
    };
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].size && newShelf(pages[i])) return int(i);
    page = openPage(pages, size);
    newShelf(pages[size_t(page)]); // a new texture has room for any slot no larger than it
    return page;
}
} // namespace

GLuint GlRenderer::Impl::texture(const SpritePtr& s) {
    if (!drawable(s)) return white;
    GlTexture& t = textures[s.get()];
    if (t.id && sameOwner(t.owner, s) && t.revision == s->revision) return t.id;
    if (!t.id) glGenTextures(1, &t.id);
    t.owner = s;
    t.revision = s->revision;
    glBindTexture(GL_TEXTURE_2D, t.id);
    uploadWithLevels(premultiplied(*s), s->width, s->height);
    ++stats->textureUploads;
    return t.id;
}

AtlasPlace GlRenderer::Impl::interfaceImage(const SpritePtr& s, float texelsPerPixel) {
    if (!drawable(s)) return {};
    // Shrunk so far that it would read levels the shared texture does not keep as the image's
    // own (or whose texels an odd size puts elsewhere than its own texture does): drawn from
    // its own texture, at the cost of a batch.
    int exact = kKeptLevels;
    while (exact > 0 && (s->width % (1 << exact) || s->height % (1 << exact)))
        --exact;
    // Filtering across levels reads the level below the one the shrinking picks, too; a
    // little slack covers rounding in how the rasteriser works that out.
    const float lambda = std::log2(std::max(texelsPerPixel * 1.05f, 1e-6f));
    if (lambda > 0 && int(std::floor(lambda)) + 1 > exact) return {texture(s)};
    AtlasEntry& e = atlasSprites[s.get()];
    if (e.page >= 0 && sameOwner(e.owner, s) && e.revision == s->revision) return e.place;
    e.owner = s;
    e.revision = s->revision;
    std::vector<uint8_t> pre = premultiplied(*s);
    atlasStore(e, pre, s->width, s->height, false);
    return e.place;
}

AtlasPlace GlRenderer::Impl::glyphTexture(Font& font, int size) {
    auto it = atlasGlyphs.find(size);
    if (it != atlasGlyphs.end()) return it->second.place;
    const FontAtlas& a = font.atlas(size);
    std::vector<uint8_t> rgba(a.alpha.size() * 4);
    for (size_t i = 0; i < a.alpha.size(); ++i)
        std::fill_n(&rgba[i * 4], 4, a.alpha[i]);
    AtlasEntry& e = atlasGlyphs[size];
    atlasStore(e, rgba, a.width, a.height, true);
    return e.place;
}

AtlasPlace GlRenderer::Impl::plainPlace(GLuint current) {
    if (atlasSize < 0) atlasSize = sharedPageSize(options.interfaceAtlasSize);
    if (!atlasSize) return {white};
    AtlasPage* page = nullptr;
    for (AtlasPage& p : atlasPages) {
        if (!p.size) continue;
        if (p.id == current) {
            page = &p;
            break;
        }
        if (!page) page = &p;
    }
    if (!page) page = &atlasPages[size_t(openPage(atlasPages, atlasSize))];
    const glm::ivec4 b = page->plain;
    return {page->id, (glm::vec2(b.x, b.y) + glm::vec2(b.z, b.w) * 0.5f) / float(page->size),
            glm::vec2(0)};
}

void GlRenderer::Impl::atlasStore(AtlasEntry& e, std::vector<uint8_t>& image, int w, int h,
                                  bool glyphs) {
    if (atlasSize < 0) atlasSize = sharedPageSize(options.interfaceAtlasSize);
    const int sw = roundUp(w + 2 * kMargin, kCell), sh = roundUp(h + 2 * kMargin, kCell);
    const bool shared = atlasSize > 0 && sw <= atlasSize && sh <= atlasSize - kCell; // the white's shelf
    // An image edited in place keeps its slot while it still fits there.
    if (e.page >= 0 && !(shared && atlasPages[size_t(e.page)].size && sw <= e.slot.z &&
                         sh <= e.slot.w))
        atlasFree(e);
    if (!shared) {
        AtlasPage own;
        glGenTextures(1, &own.id);
        glBindTexture(GL_TEXTURE_2D, own.id);
        if (glyphs) uploadCoverage(image, w, h);
        else uploadWithLevels(std::move(image), w, h);
        e.page = adopt(atlasPages, std::move(own));
        e.place = {atlasPages[size_t(e.page)].id};
    } else {
        if (e.page < 0) {
            e.page = allocate(atlasPages, atlasSize, sw, sh, e.slot);
            ++atlasPages[size_t(e.page)].live;
        }
        AtlasPage& p = atlasPages[size_t(e.page)];
        glBindTexture(GL_TEXTURE_2D, p.id);
        writeSlot(std::move(image), w, h, e.slot, p.low, p.size >> kKeptLevels);
        p.lowChanged = true;
        e.place = {p.id, glm::vec2(e.slot.x + kMargin, e.slot.y + kMargin) / float(p.size),
                   glm::vec2(w, h) / float(p.size)};
    }
    ++stats->textureUploads;
}

void GlRenderer::Impl::atlasFree(AtlasEntry& e) {
    if (e.page < 0) return;
    AtlasPage& p = atlasPages[size_t(e.page)];
    e.page = -1;
    if (!p.size) {
        glDeleteTextures(1, &p.id);
        p = AtlasPage{};
    } else if (--p.live == 0) {
        p.shelves.resize(1); // the block of white stays
        p.shelves[0].x = kCell;
        p.free.clear();
    } else {
        p.free.push_back(e.slot);
    }
}

void GlRenderer::Impl::atlasFinish() {
    std::vector<uint8_t> image, next;
    for (AtlasPage& p : atlasPages) {
        if (!p.lowChanged) continue;
        p.lowChanged = false;
        glBindTexture(GL_TEXTURE_2D, p.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        image = p.low;
        for (int s = p.size >> kKeptLevels, level = kKeptLevels; s > 1;) {
            halveImage(image, s, s, next);
            image.swap(next);
            s /= 2, ++level;
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, s, s, GL_RGBA, GL_UNSIGNED_BYTE,
                            image.data());
        }
    }
}

void GlRenderer::Impl::collectGarbage() {
    // Geometry of renderers not drawn for a while (gone, or long out of view) is let go.
    if (frameNumber > 1200) geometry.collect(frameNumber - 1200);
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = atlasSprites.begin(); it != atlasSprites.end();) {
        if (it->second.owner.expired()) {
            atlasFree(it->second);
            it = atlasSprites.erase(it);
        } else {
            ++it;
        }
    }
    // Shared textures left empty are let go, all but one.
    bool kept = false;
    for (AtlasPage& p : atlasPages) {
        if (!p.size) continue;
        if (p.live == 0 && kept) {
            glDeleteTextures(1, &p.id);
            p = AtlasPage{};
        } else {
            kept = true;
        }
    }
}

// ---------------------------------------------------------------- [SECTION] world pass

// The world is put into world space on the CPU and drawn in a handful of calls: one per texture
// (the game's materials have none) and per see-through item, two for the shadow map. A street
// is dozens of small meshes, and software GL (Xvfb, CI) checks its vertex and fragment state
// again on the game's thread at every change of mesh or material between draws: level 0-1 went
// from about 80 draws to 4, and its frame from 1.8 to 1.6 ms. Transforming its few thousand
// vertices here costs a tenth of a millisecond. On a GPU so little geometry is as cheap either
// way, and a mesh that changes shape (a slice) needs no upload of its own.

namespace {
// Material slots per table: two vec4 each, inside the 256 uniform vectors every GL 3.3 fragment
// stage has. The shader's uMaterials has room for this many.
constexpr uint32_t kMaterialSlots = 64;

template <class T> size_t bytesOf(const std::vector<T>& v) {
    return v.size() * sizeof(T);
}
} // namespace

void GlStream::upload(const void* vertices, size_t vertexBytes,
                      const std::vector<uint32_t>& indices) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (vertexBytes > vboBytes) {
        vboBytes = std::max(vertexBytes, vboBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboBytes), nullptr, GL_STREAM_DRAW);
    }
    if (vertexBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertexBytes), vertices);
    const size_t indexBytes = bytesOf(indices);
    if (indexBytes > eboBytes) {
        eboBytes = std::max(indexBytes, eboBytes * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(eboBytes), nullptr, GL_STREAM_DRAW);
    }
    if (indexBytes) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indexBytes), indices.data());
}

void GlStream::destroy() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ebo) glDeleteBuffers(1, &ebo);
    *this = GlStream{};
}

void GlRenderer::Impl::initStreams() {
    geometry.reserve();
    itemGeometry.reserve(2048);
    madeVertices.reserve(4096);
    madeIndices.reserve(8192);
    for (GlStream* st : {&worldStream, &shadowStream}) {
        glGenVertexArrays(1, &st->vao);
        glGenBuffers(1, &st->vbo);
        glGenBuffers(1, &st->ebo);
        glBindVertexArray(st->vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, st->ebo); // part of the vertex array's state
    }
    // The array buffer is not: each attribute takes the one bound when it is set.
    glBindVertexArray(worldStream.vao);
    glBindBuffer(GL_ARRAY_BUFFER, worldStream.vbo);
    const GLsizei stride = sizeof(BatchVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(BatchVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(BatchVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(BatchVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 1, GL_UNSIGNED_INT, stride,
                           reinterpret_cast<void*>(offsetof(BatchVertex, material)));
    glBindVertexArray(shadowStream.vao);
    glBindBuffer(GL_ARRAY_BUFFER, shadowStream.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    glBindVertexArray(0);
}

bool GlRenderer::Impl::ShadowBox::reaches(const WorldItem& it) const {
    if (it.bounds.w <= 0) return true; // size unknown
    const glm::vec2 p = glm::vec2(lightView * glm::vec4(glm::vec3(it.bounds), 1));
    const float r = it.bounds.w;
    return p.x + r >= seenMin.x && p.x - r <= seenMax.x && p.y + r >= seenMin.y &&
           p.y - r <= seenMax.y;
}

namespace {
// Where, across the light, the camera's view lies inside the square from `lo` to `hi`: the
// bounds of the view's outline (the hull of its corners seen along the light) cut to the square.
// False when the view misses the square.
bool seenPart(const glm::mat4& invViewProj, const glm::mat4& lightView, glm::vec2 lo, glm::vec2 hi,
              glm::vec2& outMin, glm::vec2& outMax) {
    std::array<glm::vec2, 8> pts;
    for (int i = 0; i < 8; ++i) {
        glm::vec4 w = invViewProj * glm::vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        pts[size_t(i)] = glm::vec2(lightView * glm::vec4(glm::vec3(w) / w.w, 1));
    }
    std::sort(pts.begin(), pts.end(), [](glm::vec2 a, glm::vec2 b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // A polygon of at most 8 + 4 corners, on the stack: drawing a frame allocates nothing.
    struct Poly {
        std::array<glm::vec2, 24> p;
        size_t n = 0;
        size_t size() const { return n; }
        bool empty() const { return n == 0; }
        void clear() { n = 0; }
        void push_back(glm::vec2 v) { p[n++] = v; }
        void pop_back() { --n; }
        glm::vec2& back() { return p[n - 1]; }
        glm::vec2 operator[](size_t i) const { return p[i]; }
        glm::vec2* begin() { return p.data(); }
        glm::vec2* end() { return p.data() + n; }
    };
    // Convex hull, counter-clockwise (monotone chain).
    Poly hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = hull.size();
        for (int k = 0; k < 8; ++k) {
            const glm::vec2 p = pts[size_t(pass ? 7 - k : k)];
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
                hull.pop_back();
            hull.push_back(p);
        }
        hull.pop_back();
    }
    // Cut by the square's four sides in turn.
    Poly next;
    for (int side = 0; side < 4; ++side) {
        const int axis = side & 1;
        const bool below = side < 2; // keep p[axis] <= hi, else p[axis] >= lo
        const float edge = below ? hi[axis] : lo[axis];
        auto inside = [&](glm::vec2 p) { return below ? p[axis] <= edge : p[axis] >= edge; };
        next.clear();
        for (size_t i = 0; i < hull.size(); ++i) {
            const glm::vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
            if (inside(a)) next.push_back(a);
            if (inside(a) != inside(b)) {
                const float t = (edge - a[axis]) / (b[axis] - a[axis]);
                glm::vec2 q = a + (b - a) * t;
                q[axis] = edge;
                next.push_back(q);
            }
        }
        hull = next;
        if (hull.empty()) return false;
    }
    outMin = outMax = hull[0];
    for (glm::vec2 p : hull) {
        outMin = glm::min(outMin, p);
        outMax = glm::max(outMax, p);
    }
    return true;
}
} // namespace

void GlRenderer::Impl::gatherWorld(const RenderFrame& frame, const glm::mat4& view,
                                   const glm::mat4& viewProj, const ShadowBox& box) {
    opaque.clear();
    casters.clear();
    see.clear();
    // assign() alone would grow the list to the exact size, once for every item more.
    if (frame.items.size() > itemGeometry.capacity())
        itemGeometry.reserve(std::max(frame.items.size(), 2 * itemGeometry.capacity()));
    itemGeometry.assign(frame.items.size(), -1);
    // The items just outside the view that a scene keeps for their shadows draw nothing in the
    // picture: software GL would still shade and clip every vertex of them.
    const glm::mat4 t = glm::transpose(viewProj);
    glm::vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                           t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (glm::vec4& q : planes)
        q /= glm::length(glm::vec3(q));
    auto inView = [&](const glm::vec4& b) {
        if (b.w <= 0) return true; // size unknown
        const float reach = b.w * 1.001f + 0.01f; // rounding never hides an edge
        for (const glm::vec4& q : planes)
            if (glm::dot(glm::vec3(q), glm::vec3(b)) + q.w < -reach) return false;
        return true;
    };
    for (uint32_t i = 0; i < frame.items.size(); ++i) {
        const WorldItem& it = frame.items[i];
        const Mesh* m = it.mesh.get();
        if (!m || m->positions.empty()) continue;
        if (it.source) itemGeometry[i] = int32_t(geometry.find(it.source, frameNumber));
        const bool mirrored = glm::determinant(glm::mat3(it.model)) < 0;
        const float depth = (view * it.model[3]).z;
        const bool seen = inView(it.bounds);
        // Whatever lies outside the box across the light cannot darken anything in it.
        const bool casts = box.on && it.castShadows && box.reaches(it);
        const Mesh* shade = it.shadowMesh ? it.shadowMesh.get() : m;
        for (uint32_t sub = 0; sub < m->subMeshes.size(); ++sub) {
            if (m->subMeshes[sub].size() < 3) continue;
            const Material* mat = frame.materialFor(it, sub);
            if (seen) (mat->transparent() ? see : opaque).push_back({m, sub, mat, mirrored, i, depth});
            if (casts && mat->castShadows && !mat->unlit && mat->color.a >= 0.5f &&
                sub < shade->subMeshes.size())
                casters.push_back({shade, sub, nullptr, mirrored, i, 0});
        }
    }
    // Opaque runs by texture, then material, so each material takes one slot, nearest first so
    // the depth test spares the pixels behind; the shadow's culled solids first; see-through
    // items farthest first, so nearer glass blends over what is behind it.
    rankMaterials();
    std::sort(opaque.begin(), opaque.end(), [](const DrawEntry& a, const DrawEntry& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.depth < b.depth;
    });
    std::sort(casters.begin(), casters.end(), [](const DrawEntry& a, const DrawEntry& b) {
        if (a.mesh->solid != b.mesh->solid) return a.mesh->solid;
        return a.item != b.item ? a.item < b.item : a.sub < b.sub;
    });
    std::sort(see.begin(), see.end(),
              [](const DrawEntry& a, const DrawEntry& b) { return a.depth > b.depth; });

    shadowVerts.clear();
    shadowIndices.clear();
    solidShadowIndices = 0;
    ShadowSource last;
    for (const DrawEntry& e : casters) {
        appendShadow(frame, e, last);
        if (e.mesh->solid) solidShadowIndices = uint32_t(shadowIndices.size());
    }
}

// The materials' order goes by the names of their texture and their own, then by which one the
// frame met first, never by where they are in memory: where two surfaces meet at one depth the
// later one wins the pixel, and the picture must not depend on the allocator. (Addresses only
// tell the materials apart here.) Kept lists: steady frames allocate nothing.
void GlRenderer::Impl::rankMaterials() {
    materialKeys.clear();
    textureSeen.clear();
    for (uint32_t i = 0; i < opaque.size(); ++i) {
        // A texture's turn is that of the first entry met that uses it.
        const Sprite* t = opaque[i].material->texture.get();
        const auto at = std::find(textureSeen.begin(), textureSeen.end(), t);
        if (at == textureSeen.end()) textureSeen.push_back(t);
        materialKeys.push_back({opaque[i].material, uint32_t(at - textureSeen.begin()), i, 0});
    }
    auto byAddress = [](const MaterialKey& a, const MaterialKey& b) {
        return a.material != b.material ? a.material < b.material : a.seen < b.seen;
    };
    std::sort(materialKeys.begin(), materialKeys.end(), byAddress);
    materialKeys.erase(std::unique(materialKeys.begin(), materialKeys.end(),
                                   [](const MaterialKey& a, const MaterialKey& b) { return a.material == b.material; }),
                       materialKeys.end());
    materialOrder.resize(materialKeys.size());
    for (uint32_t k = 0; k < materialOrder.size(); ++k)
        materialOrder[k] = k;
    static const std::string none;
    auto textureName = [&](const MaterialKey& k) -> const std::string& {
        const Sprite* t = k.material->texture.get();
        return t ? t->name : none;
    };
    std::sort(materialOrder.begin(), materialOrder.end(), [&](uint32_t ia, uint32_t ib) {
        const MaterialKey &a = materialKeys[ia], &b = materialKeys[ib];
        if (a.texture != b.texture) {
            if (const int c = textureName(a).compare(textureName(b))) return c < 0;
            return a.texture < b.texture;
        }
        if (const int c = a.material->name.compare(b.material->name)) return c < 0;
        return a.seen < b.seen;
    });
    for (uint32_t r = 0; r < materialOrder.size(); ++r)
        materialKeys[materialOrder[r]].rank = r;
    for (DrawEntry& e : opaque) {
        const MaterialKey probe{e.material, 0, 0, 0};
        e.rank = std::lower_bound(materialKeys.begin(), materialKeys.end(), probe, byAddress)->rank;
    }
}

void GlRenderer::Impl::batchWorld(const RenderFrame& frame) {
    worldVerts.clear();
    worldIndices.clear();
    materialTables.clear();
    opaqueRanges.clear();
    seeRanges.clear();
    batchRanges(frame, opaque, false, opaqueRanges);
    batchRanges(frame, see, true, seeRanges);
}

// Appends the entries' geometry, giving each material a slot in the current table, and starts a
// new run when the texture or the table changes, or (`oneEach`) for every entry.
void GlRenderer::Impl::batchRanges(const RenderFrame& frame, const std::vector<DrawEntry>& list,
                                   bool oneEach, std::vector<BatchRange>& ranges) {
    const Material* last = nullptr;
    for (const DrawEntry& e : list) {
        if (e.material != last || oneEach) {
            const glm::vec4 c = e.material->color;
            materialTables.push_back(glm::vec4(toLinear(glm::vec3(c)), c.a));
            materialTables.push_back(glm::vec4(toLinear(e.material->emissive), e.material->unlit ? 1 : 0));
            last = e.material;
        }
        const uint32_t slots = uint32_t(materialTables.size() / 2);
        const uint32_t table = (slots - 1) / kMaterialSlots, slot = (slots - 1) % kMaterialSlots;
        const Sprite* texture = e.material->texture.get();
        if (oneEach || ranges.empty() || ranges.back().table != table ||
            (ranges.back().textured ? ranges.back().textured->texture.get() : nullptr) != texture)
            ranges.push_back({texture ? e.material : nullptr, table, uint32_t(worldIndices.size()), 0});
        const size_t before = worldIndices.size();
        appendWorld(frame, e, slot);
        ranges.back().count += uint32_t(worldIndices.size() - before);
    }
}

namespace {
// Copies the triangles of `indices` that name existing vertices (bad data draws nothing rather
// than reading past the mesh), mapped through `map`, wound the other way round when mirrored.
template <class Map>
void appendTriangles(const std::vector<uint32_t>& indices, size_t vertexCount, bool mirrored,
                     std::vector<uint32_t>& out, Map map) {
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        if (mirrored) std::swap(b, c);
        out.push_back(map(a));
        out.push_back(map(b));
        out.push_back(map(c));
    }
}
} // namespace

bool WorldGeometry::Key::matches(const MeshPtr& m, const glm::mat4& model) const {
    return m.get() == mesh && m->revision == revision && m->positions.data() == positions &&
           m->positions.size() == count && sameOwner(owner, m) &&
           std::memcmp(&model, &this->model, sizeof model) == 0;
}

void WorldGeometry::Key::set(const MeshPtr& m, const glm::mat4& model) {
    owner = m;
    mesh = m.get();
    revision = m->revision;
    positions = m->positions.data();
    count = m->positions.size();
    this->model = model;
}

namespace {
size_t hashOf(const void* p) {
    uint64_t v = uint64_t(uintptr_t(p));
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return size_t(v);
}
} // namespace

void WorldGeometry::rebuildTable(size_t size) {
    table_.assign(size, -1);
    const size_t mask = size - 1;
    for (uint32_t i = 0; i < items_.size(); ++i) {
        if (!items_[i].source) continue;
        size_t h = hashOf(items_[i].source) & mask;
        while (table_[h] >= 0)
            h = (h + 1) & mask;
        table_[h] = int32_t(i);
    }
}

uint32_t WorldGeometry::find(const void* source, uint64_t frame) {
    if ((live_ + 1) * 2 > table_.size()) rebuildTable(std::max<size_t>(256, table_.size() * 2));
    const size_t mask = table_.size() - 1;
    size_t h = hashOf(source) & mask;
    for (; table_[h] >= 0; h = (h + 1) & mask) {
        Item& it = items_[size_t(table_[h])];
        if (it.source == source) {
            it.lastUsed = frame;
            return uint32_t(table_[h]);
        }
    }
    uint32_t i;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        i = uint32_t(items_.size());
        items_.emplace_back();
    }
    Item& it = items_[i];
    it.source = source;
    it.lastUsed = frame;
    it.key = Key{};
    it.shadowKey = Key{};
    forget(it, false);
    forget(it, true);
    table_[h] = int32_t(i);
    ++live_;
    return i;
}

WorldGeometry::Sub& WorldGeometry::sub(Item& it, bool shadow, uint32_t i, uint32_t count) {
    Span& s = shadow ? it.shadowSubs : it.subs;
    if (count > s.size) {
        const Span old = s;
        if (count > s.room) {
            place(subs_, s, count);
            for (uint32_t k = 0; k < count; ++k)
                subs_[s.first + k] = k < old.size ? subs_[old.first + k] : Sub{};
        } else {
            for (uint32_t k = old.size; k < count; ++k)
                subs_[s.first + k].made = false;
            s.size = count;
        }
    }
    return subs_[s.first + i];
}

void WorldGeometry::forget(Item& it, bool shadow) {
    const Span& s = shadow ? it.shadowSubs : it.subs;
    for (uint32_t k = 0; k < s.size; ++k)
        subs_[s.first + k].made = false;
    if (shadow) it.shadowMade = false;
}

void WorldGeometry::collect(uint64_t before) {
    bool dropped = false;
    for (uint32_t i = 0; i < items_.size(); ++i) {
        Item& it = items_[i];
        if (!it.source || it.lastUsed >= before) continue;
        it.source = nullptr;
        it.key = it.shadowKey = Key{};
        free_.push_back(i);
        --live_;
        dropped = true;
    }
    if (dropped) rebuildTable(table_.size());
    // After a change of level most of the pools belongs to renderers that are gone.
    size_t used = 0;
    for (const Item& it : items_)
        if (it.source) {
            used += it.shadowPositions.room + it.subs.room + it.shadowSubs.room;
            for (const Span* list : {&it.subs, &it.shadowSubs})
                for (uint32_t k = 0; k < list->size; ++k)
                    used += subs_[list->first + k].vertices.room + subs_[list->first + k].indices.room;
        }
    if (vertices.size() + indices.size() + positions.size() + subs_.size() <= 2 * used + 65536) return;
    std::vector<BatchVertex> v;
    std::vector<uint32_t> x;
    std::vector<glm::vec3> p;
    std::vector<Sub> s;
    auto move = [](auto& from, auto& to, Span& span) {
        const uint32_t first = uint32_t(to.size());
        to.insert(to.end(), from.begin() + span.first, from.begin() + span.first + span.room);
        span.first = first;
    };
    for (Item& it : items_) {
        if (!it.source) {
            it.subs = it.shadowSubs = it.shadowPositions = Span{};
            continue;
        }
        move(positions, p, it.shadowPositions);
        for (Span* list : {&it.subs, &it.shadowSubs}) {
            move(subs_, s, *list);
            for (uint32_t k = 0; k < list->size; ++k) {
                move(vertices, v, s[list->first + k].vertices);
                move(indices, x, s[list->first + k].indices);
            }
        }
    }
    vertices.swap(v);
    indices.swap(x);
    positions.swap(p);
    subs_.swap(s);
}

void WorldGeometry::clear() {
    *this = WorldGeometry{};
}

void WorldGeometry::reserve() {
    // The busiest level keeps some 600 renderers and 30 000 vertices.
    items_.reserve(2048);
    free_.reserve(2048);
    rebuildTable(4096);
    subs_.reserve(8192);
    vertices.reserve(1 << 17);
    indices.reserve(1 << 18);
    positions.reserve(1 << 16);
}

namespace {
// Sub-mesh `sub` of `m` put into world space by `model`: its vertices (each once, in the order
// the triangles first name them when the mesh has several sub-meshes) and its triangles.
void makeWorldSub(const Mesh& m, const glm::mat4& model, uint32_t sub, bool mirrored,
                  std::vector<uint32_t>& remap, std::vector<BatchVertex>& vertices,
                  std::vector<uint32_t>& out) {
    vertices.clear();
    out.clear();
    const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(model));
    const size_t n = m.positions.size();
    auto vertex = [&](size_t v) {
        const glm::vec3 normal = v < m.normals.size() ? m.normals[v] : glm::vec3(0, 1, 0);
        const glm::vec2 uv = v < m.uvs.size() ? m.uvs[v] : glm::vec2(0);
        vertices.push_back({glm::vec3(model * glm::vec4(m.positions[v], 1)), normalMat * normal,
                            uv, 0});
    };
    const std::vector<uint32_t>& indices = m.subMeshes[sub];
    if (m.subMeshes.size() == 1) {
        for (size_t v = 0; v < n; ++v)
            vertex(v);
        appendTriangles(indices, n, mirrored, out, [](uint32_t i) { return i; });
        return;
    }
    // Several sub-meshes share the vertices but not the material: this one takes only the
    // vertices it uses, each once.
    remap.assign(n, UINT32_MAX);
    appendTriangles(indices, n, mirrored, out, [&](uint32_t i) {
        if (remap[i] == UINT32_MAX) {
            remap[i] = uint32_t(vertices.size());
            vertex(i);
        }
        return remap[i];
    });
}

void appendOffset(std::vector<uint32_t>& to, const uint32_t* from, size_t n, uint32_t base) {
    const size_t first = to.size();
    to.resize(first + n);
    for (size_t k = 0; k < n; ++k)
        to[first + k] = base + from[k];
}

// Appends the triangles of `from`, offset by `base`, that face the viewer: `toward(p)` is the
// way from point p to it. Software GL shades the corners of a back face before it culls it, at
// a third of what a drawn triangle costs the calling thread; here the test is a few products.
// Only clear back faces go: one seen nearly edge-on stays, for GL to decide as it always has.
template <class Position, class Toward>
void appendFacing(std::vector<uint32_t>& to, const uint32_t* from, size_t n, uint32_t base,
                  Position position, Toward toward) {
    for (size_t k = 0; k + 2 < n; k += 3) {
        const glm::vec3 a = position(from[k]), b = position(from[k + 1]), c = position(from[k + 2]);
        // Wound clockwise as seen from outside in this left-handed world: the cross product
        // points out of the front face.
        const glm::vec3 out = glm::cross(b - a, c - a), v = toward(a);
        const float d = glm::dot(out, v);
        if (d < 0 && d * d > 1e-8f * glm::dot(out, out) * glm::dot(v, v)) continue;
        to.push_back(base + from[k]);
        to.push_back(base + from[k + 1]);
        to.push_back(base + from[k + 2]);
    }
}
} // namespace

void GlRenderer::Impl::appendWorld(const RenderFrame& frame, const DrawEntry& e, uint32_t slot) {
    const WorldItem& item = frame.items[e.item];
    const BatchVertex* verts = nullptr;
    const uint32_t* idx = nullptr;
    size_t nv = 0, ni = 0;
    if (itemGeometry[e.item] >= 0) {
        WorldGeometry::Item& g = geometry.item(uint32_t(itemGeometry[e.item]));
        if (!g.key.matches(item.mesh, item.model)) {
            g.key.set(item.mesh, item.model);
            geometry.forget(g, false);
        }
        WorldGeometry::Sub& sub = geometry.sub(g, false, e.sub, uint32_t(e.mesh->subMeshes.size()));
        if (!sub.made) {
            makeWorldSub(*e.mesh, item.model, e.sub, e.mirrored, remap, madeVertices, madeIndices);
            std::copy(madeVertices.begin(), madeVertices.end(),
                      geometry.place(geometry.vertices, sub.vertices, madeVertices.size()));
            std::copy(madeIndices.begin(), madeIndices.end(),
                      geometry.place(geometry.indices, sub.indices, madeIndices.size()));
            sub.made = true;
        }
        verts = geometry.vertices.data() + sub.vertices.first;
        nv = sub.vertices.size;
        idx = geometry.indices.data() + sub.indices.first;
        ni = sub.indices.size;
    } else {
        makeWorldSub(*e.mesh, item.model, e.sub, e.mirrored, remap, madeVertices, madeIndices);
        verts = madeVertices.data();
        nv = madeVertices.size();
        idx = madeIndices.data();
        ni = madeIndices.size();
    }
    const uint32_t base = uint32_t(worldVerts.size());
    worldVerts.insert(worldVerts.end(), verts, verts + nv);
    for (size_t v = base; v < worldVerts.size(); ++v)
        worldVerts[v].material = slot;
    if (!options.leaveOutBackFaces) return appendOffset(worldIndices, idx, ni, base);
    appendFacing(worldIndices, idx, ni, base, [verts](uint32_t i) { return verts[i].pos; },
                 [this](const glm::vec3& p) { return eye - p; });
}

void GlRenderer::Impl::appendShadow(const RenderFrame& frame, const DrawEntry& e,
                                    ShadowSource& last) {
    const Mesh& m = *e.mesh;
    const size_t n = m.positions.size();
    const WorldItem& item = frame.items[e.item];
    WorldGeometry::Item* g =
        itemGeometry[e.item] >= 0 ? &geometry.item(uint32_t(itemGeometry[e.item])) : nullptr;
    // Positions are all the shadow needs, so the sub-meshes of one item share them.
    if (last.mesh != e.mesh || last.item != e.item) {
        const glm::mat4& model = item.model;
        last = {e.mesh, e.item, uint32_t(shadowVerts.size())};
        if (g) {
            const MeshPtr& shade = item.shadowMesh ? item.shadowMesh : item.mesh;
            if (!g->shadowMade || !g->shadowKey.matches(shade, model)) {
                g->shadowKey.set(shade, model);
                geometry.forget(*g, true);
                glm::vec3* out = geometry.place(geometry.positions, g->shadowPositions, n);
                for (size_t v = 0; v < n; ++v)
                    out[v] = glm::vec3(model * glm::vec4(m.positions[v], 1));
                g->shadowMade = true;
            }
            const glm::vec3* p = geometry.positions.data() + g->shadowPositions.first;
            shadowVerts.insert(shadowVerts.end(), p, p + g->shadowPositions.size);
        } else {
            for (size_t v = 0; v < n; ++v)
                shadowVerts.push_back(glm::vec3(model * glm::vec4(m.positions[v], 1)));
        }
    }
    const uint32_t base = last.base;
    if (!g) {
        appendTriangles(m.subMeshes[e.sub], n, e.mirrored, shadowIndices,
                        [base](uint32_t i) { return base + i; });
        return;
    }
    WorldGeometry::Sub& sub = geometry.sub(*g, true, e.sub, uint32_t(m.subMeshes.size()));
    if (!sub.made) {
        madeIndices.clear();
        appendTriangles(m.subMeshes[e.sub], n, e.mirrored, madeIndices, [](uint32_t i) { return i; });
        std::copy(madeIndices.begin(), madeIndices.end(),
                  geometry.place(geometry.indices, sub.indices, madeIndices.size()));
        sub.made = true;
    }
    const uint32_t* idx = geometry.indices.data() + sub.indices.first;
    if (!m.solid || !options.leaveOutBackFaces)
        return appendOffset(shadowIndices, idx, sub.indices.size, base);
    // A solid shows the light only its lit side (the shadow pass culls the rest too).
    const glm::vec3* p = shadowVerts.data() + base;
    appendFacing(shadowIndices, idx, sub.indices.size, base, [p](uint32_t i) { return p[i]; },
                 [this](const glm::vec3&) { return towardLight; });
}

void GlRenderer::Impl::drawWorld(const RenderFrame& frame, glm::ivec2 size) {
    const CameraView& cam = frame.camera;
    const DirectionalLight& light = frame.light;
    float aspect = float(size.x) / float(std::max(size.y, 1));
    glm::mat4 view = cam.viewMatrix();
    glm::mat4 viewProj = cam.projectionMatrix(aspect) * view;
    glm::vec3 lightDir =
        glm::length(light.direction) > 0 ? glm::normalize(light.direction) : glm::vec3(0, -1, 0);
    bool shadows = light.shadows && shadowFbo && light.shadowStrength > 0;

    // Shadow map: an orthographic box along the light around the part of the world in front of
    // the camera, snapped to whole texels so shadows do not crawl as the camera moves.
    glm::mat4 lightViewProj(1);
    ShadowBox box;
    if (shadows) {
        box.on = true;
        box.radius = light.shadowDistance * 0.6f;
        glm::vec3 centre = cam.position + cam.forward() * (light.shadowDistance * 0.45f);
        glm::vec3 up = std::abs(lightDir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        box.lightView = glm::lookAt(glm::vec3(0), lightDir, up);
        glm::vec4 c = box.lightView * glm::vec4(centre, 1);
        float texel = 2 * box.radius / float(shadowSize);
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        box.centre = glm::vec2(c);
        float depth = 150;
        glm::mat4 proj = glm::ortho(c.x - box.radius, c.x + box.radius, c.y - box.radius,
                                    c.y + box.radius, -c.z - depth, -c.z + depth);
        lightViewProj = proj * box.lightView;
        // The picture reads the map within the view only, a texel and a half round each lookup
        // at most: the rest is never drawn.
        const glm::vec2 lo = box.centre - box.radius, hi = box.centre + box.radius;
        if (seenPart(glm::inverse(viewProj), box.lightView, lo, hi, box.seenMin, box.seenMax)) {
            box.seenMin = glm::max(box.seenMin - 4 * texel, lo);
            box.seenMax = glm::min(box.seenMax + 4 * texel, hi);
        } else {
            box.seenMin = glm::vec2(1);
            box.seenMax = glm::vec2(-1); // reaches nothing
        }
        auto toTexel = [&](float v, float from) { return (v - from) / texel; };
        const int x0 = int(std::floor(toTexel(box.seenMin.x, lo.x)));
        const int y0 = int(std::floor(toTexel(box.seenMin.y, lo.y)));
        const int x1 = int(std::ceil(toTexel(box.seenMax.x, lo.x)));
        const int y1 = int(std::ceil(toTexel(box.seenMax.y, lo.y)));
        shadowScissor = glm::ivec4(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    }

    eye = cam.position;
    towardLight = -lightDir;
    gatherWorld(frame, view, viewProj, box);
    if (shadows) shadowStream.upload(shadowVerts.data(), bytesOf(shadowVerts), shadowIndices);

    auto drawIndices = [&](uint32_t first, uint32_t count) {
        if (!count) return;
        glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(first) * sizeof(uint32_t)));
        ++stats->drawCalls;
    };

    if (shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(shadowScissor.x, shadowScissor.y, shadowScissor.z, shadowScissor.w);
        glUseProgram(shadowProg);
        setMat4(su.lightViewProj, lightViewProj);
        glBindVertexArray(shadowStream.vao);
        // Solids only show the light their lit side; anything else casts from both. The light's
        // view is right-handed, so outward faces wind counter-clockwise in it.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        drawIndices(0, solidShadowIndices);
        glDisable(GL_CULL_FACE);
        drawIndices(solidShadowIndices, uint32_t(shadowIndices.size()) - solidShadowIndices);
        stats->shadowTriangles += int(shadowIndices.size() / 3);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_SCISSOR_TEST);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, samples ? msFbo : resolveFbo);
    glViewport(0, 0, size.x, size.y);
    glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glDisable(GL_BLEND);

    // Software GL rasterises the shadow map on its own threads from the moment the picture's
    // target is bound; the picture's geometry is put together meanwhile, so the first draw that
    // reads the map finds it done instead of putting this thread to sleep until it is.
    batchWorld(frame);
    worldStream.upload(worldVerts.data(), bytesOf(worldVerts), worldIndices);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // The camera's view is left-handed (+X right while looking along +Z): outward faces wind
    // clockwise in it. Mirrored items were turned round when they were batched.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glUseProgram(worldProg);
    setMat4(wu.viewProj, viewProj);
    setMat4(wu.lightViewProj, lightViewProj);
    setVec3(wu.lightDir, lightDir);
    setVec3(wu.lightColor, toLinear(light.color * light.intensity));
    setVec3(wu.skyAmb, toLinear(light.skyAmbient));
    setVec3(wu.groundAmb, toLinear(light.groundAmbient));
    glUniform1f(wu.ambient, light.ambientIntensity);
    glUniform1i(wu.shadows, shadows);
    glUniform1f(wu.shadowStrength, light.shadowStrength);
    float texel = 1.0f / float(std::max(shadowSize, 1));
    glUniform2f(wu.shadowTexel, texel, texel);
    setVec3(wu.camPos, cam.position);
    setVec3(wu.fogColor, toLinear(glm::vec3(cam.clearColor)));
    glUniform2f(wu.fog, cam.fogStart, cam.fogEnd);
    glUniform1i(wu.tex, 0);
    glUniform1i(wu.shadowMap, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(worldStream.vao);

    uint32_t boundTable = UINT32_MAX;
    const Sprite* boundSprite = nullptr;
    bool textureSet = false;
    auto drawRanges = [&](const std::vector<BatchRange>& ranges) {
        for (const BatchRange& r : ranges) {
            if (r.table != boundTable) {
                const size_t first = size_t(r.table) * 2 * kMaterialSlots;
                const size_t count = std::min<size_t>(2 * kMaterialSlots, materialTables.size() - first);
                glUniform4fv(wu.materials, GLsizei(count), glm::value_ptr(materialTables[first]));
                boundTable = r.table;
            }
            const Sprite* sprite = r.textured ? r.textured->texture.get() : nullptr;
            if (!textureSet || sprite != boundSprite) {
                glUniform1i(wu.hasTex, sprite != nullptr);
                glBindTexture(GL_TEXTURE_2D, sprite ? texture(r.textured->texture) : white);
                boundSprite = sprite;
                textureSet = true;
            }
            drawIndices(r.first, r.count);
            stats->triangles += int(r.count / 3);
        }
    };
    drawRanges(opaqueRanges);

    // The sky goes behind the solids at the far plane, after them, so that software GL shades
    // only the pixels it shows (the street covers most of the picture).
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProg);
    setMat4(sku.invViewProj, glm::inverse(viewProj));
    setVec3(sku.horizon, glm::vec3(cam.clearColor));
    setVec3(sku.top, cam.skyTopColor);
    setVec3(sku.camPos, cam.position);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats->drawCalls;
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);

    if (!seeRanges.empty()) {
        glUseProgram(worldProg);
        glBindVertexArray(worldStream.vao);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawRanges(seeRanges); // one by one, in depth order
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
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

void GlRenderer::Impl::blit(GLuint from, GLuint to, glm::ivec2 size) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void GlRenderer::Impl::resolveInto(GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, fbSize.x, fbSize.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(resolveProg);
    glUniform1i(ru.picture, 0);
    glUniform1i(ru.samples, samples);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, msColor);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
}

void GlRenderer::Impl::resolve() {
    if (resolved) return;
    resolveInto(resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    resolved = true;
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
