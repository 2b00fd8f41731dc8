#pragma once
// Images for the interface and for textured materials: RGBA8 pixels in memory, top row first.

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jw {

struct Sprite {
    std::string name; // asset path ("sprites/coin.png") or a made-up name for generated images
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4, straight (not premultiplied) alpha

    // 9-slice borders in source pixels: left, top, right, bottom. All zero = stretch the whole
    // image. Corners keep their size, edges stretch along one axis, the centre along both.
    glm::vec4 border{0};
    bool sliced() const { return border != glm::vec4(0); }

    // Bump after editing the pixels so the GPU copy is uploaded again.
    uint64_t revision = 0;

    glm::vec4 pixel(int x, int y) const; // 0..1 per channel, for tests and tools

    // Loads a PNG (or any format stb_image reads) from a path relative to the assets folder or
    // absolute. Borders come from the folder's sprites.json when it lists the file (see
    // assets/sprites/sprites.json). Returns null with `error` set ("sprites/x.png: ...").
    static std::shared_ptr<Sprite> load(const std::string& path, std::string* error = nullptr);

    // Cached by path: every caller gets the same instance, so the GPU copy is shared too.
    // Failed loads are not cached (a later call retries and reports again).
    static std::shared_ptr<Sprite> get(const std::string& path, std::string* error = nullptr);

    // A solid-colour image, handy for tests and placeholder art.
    static std::shared_ptr<Sprite> solid(int width, int height, glm::u8vec4 rgba,
                                         std::string name = "solid");
};

using SpritePtr = std::shared_ptr<Sprite>;

// Absolute path of a file in the assets folder (paths that are already absolute pass through).
std::string assetFilePath(const std::string& path);

} // namespace jw
