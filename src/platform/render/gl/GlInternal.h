#pragma once
// Private to the GL back end: the renderer's state shared by its source files.

#include "platform/render/Font.h"
#include "platform/render/gl/GlRenderer.h"

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ImFont;
struct ImGuiContext;

namespace jw {

GLuint compileProgram(const char* name, const char* vs, const char* fs, std::string* error);

struct GlMesh {
    std::weak_ptr<Mesh> owner;
    uint64_t revision = 0;
    bool solid = false;
    GLuint vao = 0, vbo = 0, ebo = 0;
    struct Range {
        uint32_t first, count;
    };
    std::vector<Range> subMeshes;
};

struct GlTexture {
    std::weak_ptr<Sprite> owner;
    uint64_t revision = 0;
    GLuint id = 0;
};

struct UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local; // 0..1 across the command's rect, for fills
    glm::vec4 fill;  // method, amount, origin, clockwise
};

struct InstanceData {
    glm::mat4 model;
    glm::mat3 normal;
};

struct DrawEntry {
    const GlMesh* mesh;
    uint32_t sub;
    const Material* material;
    bool mirrored;
    uint32_t item;
    float depth; // view-space z of the item's origin
};

struct UiBatch {
    GLuint texture;
    uint32_t firstIndex, indexCount;
};

struct GlRenderer::Impl {
    GlRendererOptions options;
    bool ready = false;

    // Programs and their uniforms.
    GLuint worldProg = 0, shadowProg = 0, skyProg = 0, uiProg = 0, resolveProg = 0;
    struct {
        GLint model, normalMat, viewProj, lightViewProj, color, emissive, unlit, hasTex, tex,
            lightDir, lightColor, skyAmb, groundAmb, ambient, shadowMap, shadows, shadowStrength,
            camPos, fogColor, fog, shadowTexel;
    } wu{};
    struct {
        GLint model, lightViewProj;
    } su{};
    struct {
        GLint invViewProj, horizon, top, camPos;
    } sku{};
    struct {
        GLint screen, tex;
    } uu{};
    struct {
        GLint picture, samples;
    } ru{};

    // Framebuffers: multisampled target (its colour a multisample texture), resolved copy (read
    // back by screenshots).
    glm::ivec2 fbSize{0};
    int samples = 0;
    bool resolved = false; // the resolved copy holds the last frame
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0, resolveDepth = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint emptyVao = 0;
    GLuint white = 0;

    std::unordered_map<const Mesh*, GlMesh> meshes;
    std::unordered_map<const Sprite*, GlTexture> textures;
    std::map<int, GLuint> glyphTextures;
    uint64_t frameNumber = 0;

    // Interface batching (reused every frame).
    GLuint uiVao = 0, uiVbo = 0, uiEbo = 0;
    size_t uiVboCapacity = 0, uiQuadCapacity = 0;
    std::vector<UiVertex> uiVerts;
    std::vector<UiBatch> uiBatches;
    std::vector<GlyphQuad> glyphScratch;
    // World batching (reused every frame).
    std::vector<DrawEntry> opaque, casters, see;
    std::vector<InstanceData> instances;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    void bindInstances(size_t first);

    // Overlay (Dear ImGui).
    bool imgui = false;
    ImGuiContext* imguiContext = nullptr; // one per renderer, so two renderers can coexist
    std::map<int, ImFont*> overlayFonts;

    RenderStats* stats = nullptr;

    bool createTargets(glm::ivec2 size, std::string* error);
    void destroyTargets();
    void blit(GLuint from, GLuint to, glm::ivec2 size);
    void resolveInto(GLuint fbo); // averages the multisampled picture into `fbo`
    void resolve(); // the multisampled picture into the read-back target, once per frame
    const GlMesh* mesh(const MeshPtr& m);
    GLuint texture(const SpritePtr& s);
    GLuint glyphTexture(Font& font, int size);
    void collectGarbage();

    void drawWorld(const RenderFrame& frame, glm::ivec2 size);
    void drawUi(const RenderFrame& frame, glm::ivec2 size);
    bool initUi(std::string* error);
    bool initOverlay(std::string* error);
    void drawOverlay(const std::vector<OverlayCommand>& cmds, glm::ivec2 size,
                     const std::function<void()>& before);
    void shutdownOverlay();

    void pushQuad(GLuint tex, const glm::vec2 corners[4], const glm::vec2 uvs[4],
                  const glm::vec2 locals[4], glm::vec4 color, glm::vec4 fill);
};

} // namespace jw
