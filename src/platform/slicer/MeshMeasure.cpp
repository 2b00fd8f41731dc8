/*
 * Both measures walk the triangles of all sub-meshes: one sums signed tetrahedra into a volume,
 * the other welds positions and counts the triangles on each edge.
 */
#include "platform/slicer/MeshMeasure.h"

#include "platform/slicer/Weld.h"

#include <algorithm>

namespace jw {

double meshVolume(const Mesh& mesh) {
    const size_t n = mesh.positions.size();
    double v6 = 0;
    for (const auto& sub : mesh.subMeshes) {
        for (size_t t = 0; t + 2 < sub.size(); t += 3) {
            if (sub[t] >= n || sub[t + 1] >= n || sub[t + 2] >= n) continue;
            const glm::dvec3 a = mesh.positions[sub[t]], b = mesh.positions[sub[t + 1]],
                             c = mesh.positions[sub[t + 2]];
            // Six times the tetrahedron's signed volume: corners (1,0,0), (0,1,0), (0,0,1) add 1,
            // so 1/6 after the division.
            v6 += glm::dot(a, glm::cross(b, c));
        }
    }
    return v6 / 6.0;
}

bool isClosedManifold(const Mesh& mesh, double weldEpsilon) {
    const size_t n = mesh.positions.size();
    std::vector<glm::dvec3> pts(mesh.positions.begin(), mesh.positions.end());
    std::vector<uint32_t> id;
    weldPoints(pts, weldEpsilon, id);

    std::vector<uint64_t> edges;
    edges.reserve(mesh.triangleCount() * 3);
    for (const auto& sub : mesh.subMeshes) {
        for (size_t t = 0; t + 2 < sub.size(); t += 3) {
            if (sub[t] >= n || sub[t + 1] >= n || sub[t + 2] >= n) return false;
            const uint32_t v[3] = {id[sub[t]], id[sub[t + 1]], id[sub[t + 2]]};
            // Welded to 4, 4, 9, a triangle would add edge 4-4 once and fail the count below.
            if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;
            for (int k = 0; k < 3; ++k) {
                const uint64_t a = v[k], b = v[(k + 1) % 3];
                // Smaller index in the high half, so 3 to 7 and 7 to 3 share one key.
                edges.push_back(std::min(a, b) << 32 | std::max(a, b));
            }
        }
    }
    if (edges.empty()) return false;
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j] == edges[i])
            ++j;
        // Sorting made equal keys adjacent: a run of 1 is an open border.
        if (j - i != 2) return false;
        i = j;
    }
    return true;
}

} // namespace jw
