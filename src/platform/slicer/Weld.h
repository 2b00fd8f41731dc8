#pragma once
// Welding of nearly coincident points, shared by the slicer (to join cut loops across UV and
// normal seams) and by the mesh checks.

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace jw {

// Puts points that lie within `epsilon` of each other in every coordinate into one group
// (transitively: a chain of close points is one group). groupOf[i] receives the group of point
// i; groups are numbered 0.. in the order of their first point, and the count is returned.
// Cost: a sort plus a sweep, O(n log n) unless very many points crowd one small region.
uint32_t weldPoints(std::span<const glm::dvec3> points, double epsilon,
                    std::vector<uint32_t>& groupOf);

} // namespace jw
