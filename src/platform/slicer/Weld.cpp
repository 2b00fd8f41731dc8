#include "platform/slicer/Weld.h"

#include <algorithm>
#include <numeric>

namespace jw {

namespace {

uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

uint32_t weldPoints(std::span<const glm::dvec3> points, double epsilon,
                    std::vector<uint32_t>& groupOf) {
    const uint32_t n = static_cast<uint32_t>(points.size());
    // Sweep along a skew direction rather than an axis: the points of an axis-aligned cut all
    // share one x, which would make an x sweep quadratic.
    const glm::dvec3 dir(1.0, 0.3719, 0.1173);
    const double window = epsilon * (dir.x + dir.y + dir.z);
    std::vector<double> key(n);
    for (uint32_t i = 0; i < n; ++i)
        key[i] = glm::dot(points[i], dir);
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return key[a] < key[b] || (key[a] == key[b] && a < b);
    });

    std::vector<uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    for (uint32_t i = 0; i < n; ++i) {
        const glm::dvec3& p = points[order[i]];
        for (uint32_t j = i + 1; j < n && key[order[j]] - key[order[i]] <= window; ++j) {
            const glm::dvec3 d = glm::abs(points[order[j]] - p);
            if (d.x > epsilon || d.y > epsilon || d.z > epsilon) continue;
            const uint32_t ra = findRoot(parent, order[i]);
            const uint32_t rb = findRoot(parent, order[j]);
            if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
        }
    }

    // Roots are the smallest index of their group, so numbering in index order is stable.
    groupOf.assign(n, 0);
    uint32_t groups = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t r = findRoot(parent, i);
        groupOf[i] = (r == i) ? groups++ : groupOf[r];
    }
    return groups;
}

} // namespace jw
