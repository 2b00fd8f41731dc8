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

} // namespace jw
