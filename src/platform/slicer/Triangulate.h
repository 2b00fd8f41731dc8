#pragma once
// Filling of planar regions bounded by closed rings (the cut faces of the slicer): concave
// outlines by ear clipping, holes joined to their outline by bridges.

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace jw {

// Fills the region bounded by closed rings. Ring r is ringVerts[ringStarts[r] ..
// ringStarts[r + 1]) (so ringStarts holds one entry more than there are rings), each entry an
// index into `points`; a ring does not repeat its first point at the end.
//
// Rings wound the same way as the whole set (the sign of the summed area) are outlines, the
// others holes; a hole belongs to the smallest outline around it, and an outline inside a hole
// (an island) is filled again. Triangles are appended to `triangles` as index triples into
// `points`, wound like their outline. Every ring edge ends up in exactly one triangle and every
// inner edge in two, even for degenerate rings, so the fill is watertight against the rings;
// only its geometry can fold where the rings themselves cross.
//
// Cost: O(n·r) per outline of n points of which r are reflex (convex rings take O(n)), plus
// O(n) per hole to place its bridge.
void triangulateRings(std::span<const glm::dvec2> points, std::span<const uint32_t> ringVerts,
                      std::span<const uint32_t> ringStarts, std::vector<uint32_t>& triangles);

} // namespace jw
