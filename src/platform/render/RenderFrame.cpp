/*
 * Turns camera settings into matrices and window pixels, and fills and reads the flat lists that
 * describe one frame. Each added item or command is appended and returned by reference, so the
 * caller can set the remaining fields at once; the next append to the same list may move it. Items
 * refer to their materials, and text commands to their characters, by position in shared buffers,
 * so clear() empties all four together.
 */
#include "platform/render/RenderFrame.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace jw {

glm::mat4 CameraView::viewMatrix() const {
    // Normalising keeps the cast a pure rotation; a quaternion of another length would bring scale
    // into the view.
    glm::mat4 world =
        glm::translate(glm::mat4(1), position) * glm::mat4_cast(glm::normalize(rotation));
    return glm::inverse(world);
}

glm::mat4 CameraView::projectionMatrix(float aspect) const {
    // View space looks along +Z, so the left-handed projection keeps +X on the right.
    return glm::perspectiveLH_NO(glm::radians(fovY), std::max(aspect, 1e-4f), nearClip, farClip);
}

CameraView::Projector CameraView::projector(glm::vec2 size) const {
    return {viewMatrix(), projectionMatrix(size.x / std::max(size.y, 1.0f)), size};
}

glm::vec3 CameraView::Projector::operator()(glm::vec3 world) const {
    glm::vec4 v = view * glm::vec4(world, 1);
    glm::vec4 clip = projection * v;
    // With this projection clip.w equals v.z, so a point level with the camera would divide by
    // almost zero. Behind the camera w is negative and x and y come out mirrored, so check z
    // before using them.
    if (std::abs(clip.w) < 1e-6f) return {0, 0, v.z};
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // In a 1920 x 1080 window, ndc (0.5, 0.5) becomes x = 0.75 * 1920 = 1440 and y = 0.25 * 1080 =
    // 270.
    return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y, v.z};
}

glm::vec3 CameraView::worldToScreen(glm::vec3 world, glm::vec2 size) const {
    return projector(size)(world);
}

void RenderFrame::clear() {
    items.clear();
    materials.clear();
    ui.clear();
    text.clear();
}

WorldItem& RenderFrame::addItem(const MeshPtr& mesh, const glm::mat4& model,
                                const Material* const* mats, size_t count, bool castShadows) {
    WorldItem& it = items.emplace_back();
    it.mesh = mesh;
    it.model = model;
    // Read before the insert below, while the size is still the index of this item's first
    // material.
    it.firstMaterial = uint32_t(materials.size());
    it.materialCount = uint32_t(count);
    it.castShadows = castShadows;
    materials.insert(materials.end(), mats, mats + count);
    return it;
}

UiCommand& RenderFrame::addImage(const PixelRect& r, glm::vec4 color, SpritePtr sprite) {
    UiCommand& c = ui.emplace_back();
    c.kind = UiCommand::Kind::Image;
    c.rect = r;
    c.color = color;
    c.sprite = std::move(sprite);
    return c;
}

UiCommand& RenderFrame::addText(const PixelRect& r, std::string_view utf8, float fontSize,
                                glm::vec4 color, HAlign h, VAlign v) {
    UiCommand& c = ui.emplace_back();
    c.kind = UiCommand::Kind::Text;
    c.rect = r;
    c.color = color;
    c.textOffset = uint32_t(text.size());
    c.textLength = uint32_t(utf8.size());
    c.fontSize = fontSize;
    c.hAlign = h;
    c.vAlign = v;
    text.append(utf8);
    return c;
}

const Material* RenderFrame::materialFor(const WorldItem& item, size_t subMesh) const {
    if (item.materialCount == 0) return Material::fallback().get();
    // With firstMaterial 4 and materialCount 2, sub-mesh 5 uses entry 4 + min(5, 1) = 5. The early
    // return above keeps materialCount - 1 from wrapping at zero.
    size_t i = item.firstMaterial + std::min<size_t>(subMesh, item.materialCount - 1);
    const Material* m = i < materials.size() ? materials[i] : nullptr;
    return m ? m : Material::fallback().get();
}

} // namespace jw
