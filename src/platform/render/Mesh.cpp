/*
 * Answers size questions about a Mesh by walking its arrays on every call, with no caching:
 * triangles from the sub-meshes' index counts, bounds from the positions.
 */
#include "platform/render/Mesh.h"

namespace jw {

size_t Mesh::triangleCount() const {
    size_t n = 0;
    for (const auto& s : subMeshes) n += s.size() / 3;
    return n;
}

glm::vec3 Mesh::boundsMin() const {
    if (positions.empty()) return glm::vec3(0);
    glm::vec3 m = positions[0];
    for (const auto& p : positions) m = glm::min(m, p);
    return m;
}

glm::vec3 Mesh::boundsMax() const {
    if (positions.empty()) return glm::vec3(0);
    glm::vec3 m = positions[0];
    for (const auto& p : positions) m = glm::max(m, p);
    return m;
}

} // namespace jw
