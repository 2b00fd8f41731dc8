#include "platform/render/Primitives.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

namespace jw::primitives {

// Texture axes: the renderer shows the world with +X to the right of a camera looking along +Z,
// the mirror image of the usual maths picture. A face's u axis crossed with its v axis therefore
// points *into* the surface for the texture to read the right way round; the triangles are
// still wound so that cross(b - a, c - a) points out.

namespace {

// Positions, normals and uvs grow together, so one index addresses all three; every triangle goes
// into the single sub-mesh made here.
struct Builder {
    MeshPtr mesh = std::make_shared<Mesh>();

    Builder(const char* name) {
        mesh->name = name;
        mesh->subMeshes.resize(1);
    }
    uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        mesh->positions.push_back(p);
        mesh->normals.push_back(n);
        mesh->uvs.push_back(uv);
        return uint32_t(mesh->positions.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        auto& s = mesh->subMeshes[0];
        s.push_back(a);
        s.push_back(b);
        s.push_back(c);
    }
};

// A flat rectangle: centre c, half-axes u and v (u x v points into the surface), normal n.
void face(Builder& b, glm::vec3 c, glm::vec3 u, glm::vec3 v, glm::vec3 n, int cells = 1) {
    uint32_t first = uint32_t(b.mesh->positions.size());
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            float s = float(i) / cells, t = float(j) / cells;
            b.vertex(c + u * (2 * s - 1) + v * (2 * t - 1), n, {s, t});
        }
    }
    auto at = [&](int i, int j) { return first + uint32_t(j * (cells + 1) + i); };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            // With one cell the new vertices are 0 to 3 and the triangles are (0, 3, 1) and (0, 2,
            // 3). For the first, (u + v) x u = -(u x v), which points out because u x v points in.
            b.tri(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            b.tri(at(i, j), at(i, j + 1), at(i + 1, j + 1));
        }
    }
}

struct ProfilePoint {
    float r, y;   // distance from the axis, height
    float nr, ny; // normal in the (radial, up) plane
};

// Sweeps a profile, given from top to bottom, around the Y axis. Rings of radius zero are poles
// and get triangles instead of quads, so no triangle is degenerate.
void revolve(Builder& b, const std::vector<ProfilePoint>& profile, int segments, float vTop,
             float vBottom) {
    uint32_t first = uint32_t(b.mesh->positions.size());
    int rings = int(profile.size());
    for (int k = 0; k < rings; ++k) {
        const auto& p = profile[k];
        // Spaced by ring number, not by distance along the profile. The test avoids 0 / 0 for a
        // single ring.
        float v = vTop + (vBottom - vTop) * (rings > 1 ? float(k) / (rings - 1) : 0.0f);
        // One vertex more than there are segments: the last repeats the first position but has u =
        // 1 instead of 0, so the texture doesn't run backwards across the final quad.
        for (int j = 0; j <= segments; ++j) {
            float phi = glm::two_pi<float>() * j / segments;
            float c = std::cos(phi), s = std::sin(phi);
            if (j == segments) c = 1, s = 0; // exact seam
            b.vertex({p.r * c, p.y, p.r * s}, glm::normalize(glm::vec3(p.nr * c, p.ny, p.nr * s)),
                     {float(j) / segments, v});
        }
    }
    auto at = [&](int k, int j) { return first + uint32_t(k * (segments + 1) + j); };
    for (int k = 0; k + 1 < rings; ++k) {
        // At a top pole a and bb coincide, so only (bb, d, c) has area; at a bottom pole c and d
        // coincide, which leaves (a, bb, c).
        bool topPole = profile[k].r <= 0, bottomPole = profile[k + 1].r <= 0;
        for (int j = 0; j < segments; ++j) {
            uint32_t a = at(k, j), bb = at(k, j + 1), c = at(k + 1, j), d = at(k + 1, j + 1);
            if (!topPole) b.tri(a, bb, c);
            if (!bottomPole) b.tri(bb, d, c);
        }
    }
}

// A fan with its own rim vertices, because its flat normal differs from the wall's. The rim uses
// the same angles and exact seam as revolve(), so isClosed() can weld the two.
void disc(Builder& b, float radius, float y, bool up, int segments) {
    glm::vec3 n(0, up ? 1 : -1, 0);
    uint32_t centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t first = uint32_t(b.mesh->positions.size());
    for (int j = 0; j <= segments; ++j) {
        float phi = glm::two_pi<float>() * j / segments;
        float c = j == segments ? 1 : std::cos(phi), s = j == segments ? 0 : std::sin(phi);
        // v is flipped for the lower face to keep u x v pointing into the surface; otherwise its
        // texture would read mirrored.
        b.vertex({radius * c, y, radius * s}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * (up ? s : -s)});
    }
    for (int j = 0; j < segments; ++j) {
        if (up)
            b.tri(centre, first + j + 1, first + j);
        else
            b.tri(centre, first + j, first + j + 1);
    }
}

std::mutex cacheMutex;
std::map<std::string, MeshPtr> cache;

// Joins kind and parameters into a text key, such as "sphere:0.5:32:16", and calls make only on a
// miss. The lock is held meanwhile, so two threads can't build the same shape twice, but make must
// not call cached() itself or it would deadlock.
template <class Make>
MeshPtr cached(const char* kind, std::initializer_list<float> params, Make make) {
    std::string key = kind;
    char buf[32];
    for (float p : params) {
        // Six significant digits: sizes 1 and 1.0000001 give the same key and share one mesh.
        std::snprintf(buf, sizeof buf, ":%.6g", p);
        key += buf;
    }
    std::lock_guard lock(cacheMutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    MeshPtr m = make();
    cache.emplace(key, m);
    return m;
}

} // namespace

// Corners aren't shared between faces, since each needs its own normal: 24 vertices and 12
// triangles.
MeshPtr box(glm::vec3 size) {
    return cached("box", {size.x, size.y, size.z}, [&] {
        Builder b("Box");
        b.mesh->solid = true;
        glm::vec3 h = size * 0.5f;
        face(b, {h.x, 0, 0}, {0, 0, h.z}, {0, h.y, 0}, {1, 0, 0});
        face(b, {-h.x, 0, 0}, {0, 0, -h.z}, {0, h.y, 0}, {-1, 0, 0});
        face(b, {0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, 1, 0});
        face(b, {0, -h.y, 0}, {h.x, 0, 0}, {0, 0, -h.z}, {0, -1, 0});
        face(b, {0, 0, h.z}, {-h.x, 0, 0}, {0, h.y, 0}, {0, 0, 1});
        face(b, {0, 0, -h.z}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, -1});
        return b.mesh;
    });
}

MeshPtr sphere(float radius, int segments, int rings) {
    // Clamped before the key is formed, so requests for 1 and for 3 segments share a mesh. Fewer
    // than 3 would enclose no volume.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    return cached("sphere", {radius, float(segments), float(rings)}, [&] {
        Builder b("Sphere");
        b.mesh->solid = true;
        b.mesh->curveRadius = radius;
        std::vector<ProfilePoint> profile;
        for (int k = 0; k <= rings; ++k) {
            float theta = glm::pi<float>() * k / rings;
            // The rounded sine of pi isn't exactly zero, so it is forced: the pole vertices then
            // coincide on the axis and revolve() recognises the pole.
            float s = k == rings ? 0 : std::sin(theta), c = std::cos(theta);
            if (k == 0) s = 0;
            profile.push_back({radius * s, radius * c, s, c});
        }
        revolve(b, profile, segments, 1, 0);
        return b.mesh;
    });
}

MeshPtr capsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1); // per hemisphere
    // A shorter height would make hc negative and the caps overlap; at the limit the shape is a
    // sphere.
    height = std::max(height, 2 * radius);
    return cached("capsule", {radius, height, float(segments), float(rings)}, [&] {
        Builder b("Capsule");
        b.mesh->solid = true;
        b.mesh->curveRadius = radius;
        float hc = height * 0.5f - radius; // half length of the straight part
        std::vector<ProfilePoint> profile;
        for (int k = 0; k <= rings; ++k) { // top cap, pole to equator
            float theta = glm::half_pi<float>() * k / rings;
            float s = k == 0 ? 0 : std::sin(theta), c = k == rings ? 0 : std::cos(theta);
            profile.push_back({radius * s, hc + radius * c, s, c});
        }
        // With a straight part the equator appears twice, at +hc and -hc, and the quads between
        // form the wall. Without one the second copy would only add zero-area triangles, so it is
        // skipped: with radius 0.5 and 8 rings, height 2 gives 18 profile points but height 1
        // gives 17.
        for (int k = hc > 1e-6f ? 0 : 1; k <= rings; ++k) { // bottom cap, equator to pole
            float theta = glm::half_pi<float>() + glm::half_pi<float>() * k / rings;
            float s = k == rings ? 0 : std::sin(theta), c = k == 0 ? 0 : std::cos(theta);
            profile.push_back({radius * s, -hc + radius * c, s, c});
        }
        revolve(b, profile, segments, 1, 0);
        return b.mesh;
    });
}

MeshPtr cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    return cached("cylinder", {radius, height, float(segments)}, [&] {
        Builder b("Cylinder");
        b.mesh->solid = true;
        b.mesh->curveRadius = radius;
        float h = height * 0.5f;
        revolve(b, {{radius, h, 1, 0}, {radius, -h, 1, 0}}, segments, 1, 0);
        disc(b, radius, h, true, segments);
        disc(b, radius, -h, false, segments);
        return b.mesh;
    });
}

MeshPtr plane(glm::vec2 size, int cells) {
    cells = std::max(cells, 1);
    return cached("plane", {size.x, size.y, float(cells)}, [&] {
        Builder b("Plane");
        face(b, {0, 0, 0}, {size.x * 0.5f, 0, 0}, {0, 0, size.y * 0.5f}, {0, 1, 0}, cells);
        return b.mesh;
    });
}

MeshPtr quad(glm::vec2 size) {
    return cached("quad", {size.x, size.y}, [&] {
        Builder b("Quad");
        face(b, {0, 0, 0}, {size.x * 0.5f, 0, 0}, {0, size.y * 0.5f, 0}, {0, 0, -1});
        return b.mesh;
    });
}

glm::vec3 defaultSize(const std::string& name) {
    if (name == "box" || name == "sphere") return glm::vec3(1);
    if (name == "capsule" || name == "cylinder") return glm::vec3(1, 2, 1);
    if (name == "plane") return glm::vec3(10, 0, 10);
    if (name == "quad") return glm::vec3(1, 1, 0);
    return glm::vec3(0);
}

namespace {

// Gives a cached scene primitive its coarser stand-ins, once.
MeshPtr withLods(MeshPtr mesh, std::initializer_list<MeshLod> lods) {
    // The caller's nested cached() calls finish before this lock is taken. The mesh is shared, so
    // the first call fills its list and later calls leave it alone.
    std::lock_guard lock(cacheMutex);
    if (mesh->lods.empty()) mesh->lods.assign(lods);
    return mesh;
}

} // namespace

MeshPtr byName(const std::string& name, glm::vec3 size) {
    if (name == "box") return box(size);
    const float r = size.x * 0.5f;
    // The last stand-in of each also draws every shadow: a soft shadow shows no facets, and
    // every triangle there costs as much as one on screen.
    if (name == "sphere")
        return withLods(sphere(r, kSceneSphereSegments, kSceneSphereRings),
                        {{sphere(r, 10, 6), kSceneLodNearPixels},
                         {sphere(r, 8, 4), kSceneLodFarPixels},
                         {sphere(r, 6, 3), kSceneLodTinyPixels}});
    if (name == "capsule")
        return withLods(capsule(r, size.y, kSceneCapsuleSegments, kSceneCapsuleRings),
                        {{capsule(r, size.y, 8, 2), kSceneLodNearPixels},
                         {capsule(r, size.y, 6, 1), kSceneLodFarPixels},
                         {capsule(r, size.y, 4, 1), kSceneLodTinyPixels}});
    if (name == "cylinder")
        return withLods(cylinder(r, size.y, kSceneCylinderSegments),
                        {{cylinder(r, size.y, 12), kSceneLodNearPixels},
                         {cylinder(r, size.y, 8), kSceneLodFarPixels},
                         {cylinder(r, size.y, 6), kSceneLodTinyPixels}});
    if (name == "plane") return plane({size.x, size.z});
    if (name == "quad") return quad({size.x, size.y});
    return nullptr;
}

// Each term is six times the signed volume of the tetrahedron from the origin to a triangle. On a
// closed mesh the parts outside cancel: a unit box adds 1 per face, so 6 / 6 = 1. Inward winding
// makes the result negative.
double signedVolume(const Mesh& mesh) {
    double v = 0;
    for (const auto& sub : mesh.subMeshes) {
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            glm::dvec3 a = mesh.positions[sub[i]], b = mesh.positions[sub[i + 1]],
                       c = mesh.positions[sub[i + 2]];
            v += glm::dot(a, glm::cross(b, c));
        }
    }
    return v / 6.0;
}

// Gives vertices in the same quantised cell one id, then counts every triangle edge by direction.
// In a closed, consistently wound surface each edge a to b occurs once and is matched by one b to
// a.
bool isClosed(const Mesh& mesh, float weldEpsilon) {
    // Weld by quantised position: seams duplicate vertices for their UVs and normals.
    std::map<std::tuple<long, long, long>, uint32_t> ids;
    std::vector<uint32_t> weld(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        glm::vec3 p = mesh.positions[i] / weldEpsilon;
        auto key = std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
        // emplace leaves an existing key alone and returns its entry, so a duplicate position gets
        // the first vertex's id and a new one gets the next number.
        weld[i] = ids.emplace(key, uint32_t(ids.size())).first->second;
    }
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (const auto& sub : mesh.subMeshes) {
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            for (int e = 0; e < 3; ++e) {
                uint32_t a = weld[sub[i + e]], b = weld[sub[i + (e + 1) % 3]];
                if (a == b) return false; // degenerate
                ++directed[{a, b}];
            }
        }
    }
    for (const auto& [edge, count] : directed) {
        // A count above 1 means two triangles run along the edge the same way; a missing reverse
        // means a hole or a flipped neighbour. A mesh with no triangles isn't closed either.
        if (count != 1) return false;
        auto back = directed.find({edge.second, edge.first});
        if (back == directed.end() || back->second != 1) return false;
    }
    return !directed.empty();
}

} // namespace jw::primitives
