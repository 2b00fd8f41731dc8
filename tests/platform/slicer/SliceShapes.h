#pragma once
// Closed test meshes for the slicer, wound counter-clockwise seen from outside with outward
// normals. Like authored meshes they repeat vertices along UV and normal seams. Header-only so
// the benchmarks build the same shapes.

#include "platform/render/Mesh.h"

#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace jw::shapes {

inline uint32_t addVertex(Mesh& m, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return uint32_t(m.positions.size() - 1);
}

// `stacks` bands from pole to pole (z), `slices` around: 2·slices·(stacks − 1) triangles.
// The seam column is repeated (its copy computed at 2π, so it is off by float noise) and each
// pole has one vertex per slice. An even `stacks` puts a ring of vertices on z = centre.z.
inline Mesh makeUvSphere(float radius, int slices, int stacks, glm::vec3 centre = glm::vec3(0)) {
    Mesh m;
    m.name = "sphere";
    const double pi = std::numbers::pi;
    auto ring = [&](int i, int j) { return uint32_t(slices + (i - 1) * (slices + 1) + j); };
    for (int j = 0; j < slices; ++j)
        addVertex(m, centre + glm::vec3(0, 0, radius), {0, 0, 1}, {(j + 0.5f) / slices, 0});
    for (int i = 1; i < stacks; ++i) {
        const double th = pi * i / stacks;
        for (int j = 0; j <= slices; ++j) {
            const double ph = 2 * pi * j / slices;
            const glm::vec3 n(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph),
                              std::cos(th));
            addVertex(m, centre + radius * n, n, {float(j) / slices, float(i) / stacks});
        }
    }
    const uint32_t south = uint32_t(m.positions.size());
    for (int j = 0; j < slices; ++j)
        addVertex(m, centre + glm::vec3(0, 0, -radius), {0, 0, -1}, {(j + 0.5f) / slices, 1});
    m.subMeshes.resize(1);
    auto& t = m.subMeshes[0];
    for (int j = 0; j < slices; ++j)
        t.insert(t.end(), {uint32_t(j), ring(1, j), ring(1, j + 1)});
    for (int i = 1; i + 1 < stacks; ++i)
        for (int j = 0; j < slices; ++j)
            t.insert(t.end(), {ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j),
                               ring(i + 1, j + 1), ring(i, j + 1)});
    for (int j = 0; j < slices; ++j)
        t.insert(t.end(), {ring(stacks - 1, j), south + j, ring(stacks - 1, j + 1)});
    return m;
}

// Ring around the z axis; `majorSegs` around the axis, `minorSegs` around the tube, both
// seams repeated. Even counts put vertex columns on x = 0 and vertex rings on z = 0.
inline Mesh makeTorus(float major, float minor, int majorSegs, int minorSegs) {
    Mesh m;
    m.name = "torus";
    const double pi = std::numbers::pi;
    for (int i = 0; i <= majorSegs; ++i) {
        const double ph = 2 * pi * i / majorSegs;
        for (int j = 0; j <= minorSegs; ++j) {
            const double ps = 2 * pi * j / minorSegs;
            const glm::vec3 n(std::cos(ps) * std::cos(ph), std::cos(ps) * std::sin(ph),
                              std::sin(ps));
            const glm::vec3 c(major * std::cos(ph), major * std::sin(ph), 0);
            addVertex(m, c + minor * n, n, {float(i) / majorSegs, float(j) / minorSegs});
        }
    }
    auto at = [&](int i, int j) { return uint32_t(i * (minorSegs + 1) + j); };
    m.subMeshes.resize(1);
    auto& t = m.subMeshes[0];
    for (int i = 0; i < majorSegs; ++i)
        for (int j = 0; j < minorSegs; ++j)
            t.insert(t.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                               at(i, j + 1)});
    return m;
}

// A counter-clockwise outline in the xy plane and a counter-clockwise triangulation of it
// using only its own corners (so the walls meet the ends without T-junctions).
struct Profile {
    std::vector<glm::vec2> outline;
    std::vector<uint32_t> triangles;
};

inline Profile rectProfile(glm::vec2 lo, glm::vec2 hi) {
    return {{lo, {hi.x, lo.y}, hi, {lo.x, hi.y}}, {0, 1, 2, 0, 2, 3}};
}

// [0,2]×[0,1] ∪ [0,1]×[1,2], area 3.
inline Profile lProfile() {
    return {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}};
}

// [0,3]×[0,1] with arms [0,1]×[1,2] and [2,3]×[1,2], area 5.
inline Profile uProfile() {
    return {{{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
            {0, 1, 4, 1, 2, 3, 1, 3, 4, 0, 4, 5, 0, 5, 7, 5, 6, 7}};
}

// The profile extruded from z0 to z1, flat shaded: walls in sub-mesh 0, the two ends in
// sub-mesh 1.
inline Mesh makePrism(const Profile& pr, float z0, float z1) {
    Mesh m;
    m.name = "prism";
    m.subMeshes.resize(2);
    const size_t n = pr.outline.size();
    for (size_t k = 0; k < n; ++k) {
        const glm::vec2 a = pr.outline[k], b = pr.outline[(k + 1) % n];
        const glm::vec2 e = b - a;
        const glm::vec3 nrm = glm::normalize(glm::vec3(e.y, -e.x, 0));
        const float len = glm::length(e);
        const uint32_t v0 = addVertex(m, {a, z0}, nrm, {0, 0});
        addVertex(m, {b, z0}, nrm, {len, 0});
        addVertex(m, {b, z1}, nrm, {len, z1 - z0});
        addVertex(m, {a, z1}, nrm, {0, z1 - z0});
        m.subMeshes[0].insert(m.subMeshes[0].end(), {v0, v0 + 1, v0 + 2, v0, v0 + 2, v0 + 3});
    }
    const uint32_t top = uint32_t(m.positions.size());
    for (const glm::vec2& p : pr.outline)
        addVertex(m, {p, z1}, {0, 0, 1}, p);
    const uint32_t bottom = uint32_t(m.positions.size());
    for (const glm::vec2& p : pr.outline)
        addVertex(m, {p, z0}, {0, 0, -1}, p);
    auto& ends = m.subMeshes[1];
    for (size_t i = 0; i < pr.triangles.size(); i += 3) {
        ends.insert(ends.end(),
                    {top + pr.triangles[i], top + pr.triangles[i + 1], top + pr.triangles[i + 2]});
        ends.insert(ends.end(), {bottom + pr.triangles[i], bottom + pr.triangles[i + 2],
                                 bottom + pr.triangles[i + 1]});
    }
    return m;
}

inline Mesh makeBox(glm::vec3 half, glm::vec3 centre = glm::vec3(0)) {
    Mesh m = makePrism(
        rectProfile(glm::vec2(centre) - glm::vec2(half), glm::vec2(centre) + glm::vec2(half)),
        centre.z - half.z, centre.z + half.z);
    m.name = "box";
    return m;
}

// Inside out: reversed winding and normals (the inner wall of a shell).
inline Mesh inverted(Mesh m) {
    for (auto& n : m.normals)
        n = -n;
    for (auto& sub : m.subMeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3)
            std::swap(sub[i + 1], sub[i + 2]);
    return m;
}

// Appends src's vertices and its sub-meshes onto dst's sub-meshes of the same index.
inline void append(Mesh& dst, const Mesh& src) {
    const uint32_t base = uint32_t(dst.positions.size());
    dst.positions.insert(dst.positions.end(), src.positions.begin(), src.positions.end());
    dst.normals.insert(dst.normals.end(), src.normals.begin(), src.normals.end());
    dst.uvs.insert(dst.uvs.end(), src.uvs.begin(), src.uvs.end());
    if (dst.subMeshes.size() < src.subMeshes.size()) dst.subMeshes.resize(src.subMeshes.size());
    for (size_t k = 0; k < src.subMeshes.size(); ++k)
        for (uint32_t i : src.subMeshes[k])
            dst.subMeshes[k].push_back(base + i);
}

} // namespace jw::shapes
