#pragma once
// Private to the GL back end: the renderer's state shared by its source files.

#include "platform/render/Font.h"
#include "platform/render/gl/GlRenderer.h"

#include "platform/render/gl/GlDialect.h"

#include <glm/gtc/type_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ImFont;
struct ImGuiContext;

namespace jw {

// Shader sources without their #version line: compileProgram puts the dialect's in front.
extern const char *kWorldVs, *kWorldFs, *kShadowVs, *kShadowFs, *kSkyVs, *kSkyFs, *kResolveFs;
GLuint compileProgram(const char* name, const char* vs, const char* fs, std::string* error);

// Authored sRGB to the linear values the world shader lights with (its own curve: power 2.2).
inline glm::vec3 toLinear(glm::vec3 c) {
    return glm::pow(glm::max(c, glm::vec3(0)), glm::vec3(2.2f));
}

inline void setMat4(GLint loc, const glm::mat4& m) {
    glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(m));
}
inline void setVec3(GLint loc, glm::vec3 v) {
    glUniform3f(loc, v.x, v.y, v.z);
}

template <class T> bool sameOwner(const std::weak_ptr<T>& w, const std::shared_ptr<T>& s) {
    return !w.owner_before(s) && !s.owner_before(w);
}

struct GlTexture {
    std::weak_ptr<Sprite> owner;
    uint64_t revision = 0;
    GLuint id = 0;
};

// Where an interface image sits in the texture it is drawn from: uv' = offset + uv * scale.
struct AtlasPlace {
    GLuint texture = 0;
    glm::vec2 offset{0}, scale{1};
};

// One of the textures the interface's images share, packed on shelves; or, with `size` 0, the
// texture of one image too large to share one.
struct AtlasPage {
    GLuint id = 0;
    int size = 0;
    struct Shelf {
        int y, height, x; // x: where the next slot on it starts
    };
    std::vector<Shelf> shelves;
    std::vector<glm::ivec4> free; // slots given back (x, y, width, height), used again first
    int live = 0;                 // images in it
    glm::ivec4 plain{0};          // a block of white, for plain rects
    std::vector<uint8_t> low;     // the smallest level kept per image, the rest made from it
    bool lowChanged = false;
};

// An image in the interface's textures, kept by sprite identity + revision like `GlTexture`.
struct AtlasEntry {
    std::weak_ptr<Sprite> owner;
    uint64_t revision = 0;
    int page = -1;
    glm::ivec4 slot{0};
    AtlasPlace place;
};

struct UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local; // 0..1 across the command's rect, for fills
    glm::vec4 fill;  // method, amount, origin, clockwise; method -1: text, no smaller levels
};

// One sub-mesh of one world item, as the world pass gathers them.
struct DrawEntry {
    const Mesh* mesh;
    uint32_t sub;
    const Material* material; // null in the shadow pass
    bool mirrored;
    uint32_t item;
    float depth; // view-space z of the item's origin
    uint32_t rank = 0; // the material's place in this frame's drawing order (opaque entries)
};

// The world is drawn from geometry put into world space on the CPU each frame: a vertex knows
// its material by its slot in a small table of uniforms.
struct BatchVertex {
    glm::vec3 pos;
    glm::vec3 normal;
    glm::vec2 uv;
    uint32_t material;
};

// One draw of the world pass: a run of indices sharing a texture and a material table.
struct BatchRange {
    const Material* textured; // the material whose texture the run samples; null for none
    uint32_t table;
    uint32_t first, count;
};

// What the world pass worked out for the items (renderers) it drew: their geometry in world
// space, used again while an item's mesh and matrix stay the same. Most of a street stands
// still, and putting it into world space again every frame was a good part of the game's own
// share of a frame. Everything lives in a few pooled arrays, so a renderer coming into view, or
// one moving every frame, allocates nothing once the pools have grown to the size of a level.
class WorldGeometry {
public:
    // The mesh (its edit count and its storage too) and the matrix some geometry was made for.
    struct Key {
        std::weak_ptr<Mesh> owner;
        const Mesh* mesh = nullptr;
        uint64_t revision = 0;
        const glm::vec3* positions = nullptr;
        size_t count = 0;
        glm::mat4 model{0};
        bool matches(const MeshPtr& m, const glm::mat4& model) const;
        void set(const MeshPtr& m, const glm::mat4& model);
    };
    struct Span { // a run of one pool
        uint32_t first = 0, size = 0, room = 0;
    };
    struct Sub {
        bool made = false;
        Span vertices; // material slot 0: the batch gives each its own
        Span indices;  // from the first of `vertices`
    };
    struct Item {
        const void* source = nullptr; // null: a free entry
        uint64_t lastUsed = 0;        // frame number
        Key key;                      // of the camera's sub-meshes
        Span subs;
        Key shadowKey;
        bool shadowMade = false;
        Span shadowPositions;
        Span shadowSubs; // only their `indices`, from the first of `shadowPositions`
    };

    // The entry of `source` (made on first use), marked as used in `frame`.
    uint32_t find(const void* source, uint64_t frame);
    Item& item(uint32_t i) { return items_[i]; }
    // Sub-mesh i of the camera's (or the shadow's) list of an item, made on first use.
    Sub& sub(Item& it, bool shadow, uint32_t i, uint32_t count);
    void forget(Item& it, bool shadow); // its geometry is no longer what the mesh shows

    // Room for `n` values in `span`, reusing its place when it fits.
    template <class T> T* place(std::vector<T>& pool, Span& span, size_t n) {
        if (n > span.room) {
            span.first = uint32_t(pool.size());
            span.room = uint32_t(n);
            pool.resize(pool.size() + n);
        }
        span.size = uint32_t(n);
        return pool.data() + span.first;
    }
    // Drops the entries not used since `before`, and packs the pools when most is waste.
    void collect(uint64_t before);
    void clear();
    // Room for a street's worth at the start, so that the pools do not grow a little in many of
    // a level's first frames.
    void reserve();

    std::vector<BatchVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<glm::vec3> positions;

private:
    void rebuildTable(size_t size);
    std::vector<Item> items_;
    std::vector<uint32_t> free_;
    std::vector<Sub> subs_;
    std::vector<int32_t> table_; // open addressing by source: entry index, -1 for none
    size_t live_ = 0;
};

// A vertex and an index buffer refilled every frame.
struct GlStream {
    GLuint vao = 0, vbo = 0, ebo = 0;
    size_t vboBytes = 0, eboBytes = 0;
    void upload(const void* vertices, size_t vertexBytes, const std::vector<uint32_t>& indices);
    void destroy();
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
        GLint viewProj, lightViewProj, materials, hasTex, tex, lightDir, lightColor, skyAmb,
            groundAmb, ambient, shadowMap, shadows, shadowStrength, camPos, fogColor, fog,
            shadowTexel;
    } wu{};
    struct {
        GLint lightViewProj;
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
    int shadowSize = 0; // texels across the shadow map now made (0: none)
    glm::ivec4 shadowScissor{0}; // x, y, width, height in texels: the part of the map drawn
    GLuint emptyVao = 0;
    GLuint white = 0;

    std::unordered_map<const Sprite*, GlTexture> textures;
    // The interface's images, packed into a few shared textures so that it draws in a batch or
    // two: each texture change costs software GL about as much as drawing a dozen quads.
    std::vector<AtlasPage> atlasPages;
    std::unordered_map<const Sprite*, AtlasEntry> atlasSprites;
    std::map<int, AtlasEntry> atlasGlyphs; // by the font's atlas size
    int atlasSize = -1; // texels on a side of a shared one, 0 for none; -1 until asked
    uint64_t frameNumber = 0;

    // Interface batching (reused every frame).
    GLuint uiVao = 0, uiVbo = 0, uiEbo = 0;
    size_t uiVboCapacity = 0, uiQuadCapacity = 0;
    std::vector<UiVertex> uiVerts;
    std::vector<UiBatch> uiBatches;
    std::vector<GlyphQuad> glyphScratch;
    // World batching (reused every frame).
    std::vector<DrawEntry> opaque, casters, see;
    // This frame's opaque materials (by address, each with its turn in the drawing order) and
    // their drawing order.
    struct MaterialKey {
        const Material* material;
        uint32_t texture; // which texture the frame met first, second...
        uint32_t seen;    // the first opaque entry with this material
        uint32_t rank;
    };
    std::vector<MaterialKey> materialKeys;
    std::vector<uint32_t> materialOrder;
    std::vector<const Sprite*> textureSeen;
    void rankMaterials();
    std::vector<BatchVertex> worldVerts;
    std::vector<uint32_t> worldIndices;
    std::vector<glm::vec3> shadowVerts;
    std::vector<uint32_t> shadowIndices;
    std::vector<uint32_t> remap; // mesh vertex -> batch vertex, for meshes of several sub-meshes
    std::vector<glm::vec4> materialTables; // kMaterialSlots pairs of vec4 per table
    std::vector<BatchRange> opaqueRanges, seeRanges;
    uint32_t solidShadowIndices = 0; // the shadow batch's culled part comes first
    // Where the picture is seen from, and the way towards the light: the triangles that face
    // away from them are left out of the batches (see appendFacing).
    glm::vec3 eye{0}, towardLight{0, 1, 0};
    GlStream worldStream, shadowStream;
    // Kept geometry, and this frame's entry for each item (-1: none, the item has no source).
    WorldGeometry geometry;
    std::vector<int32_t> itemGeometry;
    std::vector<BatchVertex> madeVertices; // one sub-mesh as it is made
    std::vector<uint32_t> madeIndices;
    void initStreams();
    // The shadow map covers a box along the light: `radius` around `centre` across it.
    struct ShadowBox {
        bool on = false;
        glm::mat4 lightView{1};
        glm::vec2 centre{0};
        float radius = 0;
        // The part of the box across the light that the camera can see, where the picture
        // reads the shadow map; what lies outside it shadows nothing on screen.
        glm::vec2 seenMin{0}, seenMax{0};
        bool reaches(const WorldItem& it) const;
    };
    void gatherWorld(const RenderFrame& frame, const glm::mat4& view, const glm::mat4& viewProj,
                     const ShadowBox& box);
    void batchWorld(const RenderFrame& frame); // the picture's runs, after gatherWorld
    void batchRanges(const RenderFrame& frame, const std::vector<DrawEntry>& list, bool oneEach,
                     std::vector<BatchRange>& ranges);
    void appendWorld(const RenderFrame& frame, const DrawEntry& e, uint32_t slot);
    struct ShadowSource { // the item whose positions the shadow batch took last
        const Mesh* mesh = nullptr;
        uint32_t item = 0;
        uint32_t base = 0;
    };
    void appendShadow(const RenderFrame& frame, const DrawEntry& e, ShadowSource& last);

    // Overlay (Dear ImGui).
    bool imgui = false;
    ImGuiContext* imguiContext = nullptr; // one per renderer, so two renderers can coexist
    std::map<int, ImFont*> overlayFonts;

    RenderStats* stats = nullptr;

    bool createTargets(glm::ivec2 size, std::string* error);
    int shadowMapSizeFor(glm::ivec2 window) const;
    void createShadowMap(int size);
    void destroyTargets();
    void blit(GLuint from, GLuint to, glm::ivec2 size);
    void resolveInto(GLuint fbo); // averages the multisampled picture into `fbo`
    void resolve(); // the multisampled picture into the read-back target, once per frame
    GLuint texture(const SpritePtr& s);
    // Where to draw `s` from when it is shown at `texelsPerPixel` (at most) or less.
    AtlasPlace interfaceImage(const SpritePtr& s, float texelsPerPixel);
    AtlasPlace glyphTexture(Font& font, int size);
    AtlasPlace plainPlace(GLuint current); // white, on `current` when it has some
    void atlasStore(AtlasEntry& e, std::vector<uint8_t>& image, int w, int h, bool glyphs);
    void atlasFree(AtlasEntry& e);
    void atlasFinish(); // makes the smaller levels of the pages that changed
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
