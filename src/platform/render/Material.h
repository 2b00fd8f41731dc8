#pragma once
// Surface looks for world meshes. Authored as assets/materials/<name>.json:
//   {"name": "CarRed", "color": [0.9, 0.2, 0.2, 1], "texture": "sprites/stripes.png",
//    "unlit": false, "emissive": [0, 0, 0]}
// Only "color" is required; "name" defaults to the file name. A colour alpha below 1 makes the
// material see-through (drawn after the opaque ones, back to front).

#include "platform/render/Sprite.h"

#include <nlohmann/json_fwd.hpp>

#include <glm/glm.hpp>

#include <memory>
#include <string>

namespace jw {

struct Material {
    std::string name;
    glm::vec4 color{1}; // sRGB colour; multiplies the texture
    SpritePtr texture;  // optional
    std::string texturePath;
    bool unlit = false;    // ignore the light: flat colour (sky props, effects, markers)
    glm::vec3 emissive{0}; // added after lighting (glowing coins, lamps)
    bool castShadows = true;

    bool transparent() const { return color.a < 0.999f; }

    // Reads a material from JSON. `file` only labels errors. Every problem is refused with one
    // message naming the file and the JSON path ("materials/red.json: /color/3: ...").
    static std::shared_ptr<Material> fromJson(const nlohmann::json& j, const std::string& file,
                                              std::string* error);
    // Loads assets/<path> (path like "materials/red.json", or absolute).
    static std::shared_ptr<Material> load(const std::string& path, std::string* error = nullptr);
    // Cached by path; the same instance for every caller. Failed loads are retried next time.
    static std::shared_ptr<Material> get(const std::string& path, std::string* error = nullptr);

    // A plain lit colour, for code-made objects and tests.
    static std::shared_ptr<Material> colored(const std::string& name, glm::vec4 color);
    // The look of a renderer with no material (a soft grey, so missing data is visible but calm).
    static const std::shared_ptr<Material>& fallback();

    nlohmann::json toJson() const;
};

using MaterialPtr = std::shared_ptr<Material>;

} // namespace jw
