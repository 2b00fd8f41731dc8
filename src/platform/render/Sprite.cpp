/*
 * Reads image files into RGBA sprites, attaches their 9-slice borders and shares the results.
 * Sprite::get sends relative paths to the asset database, whose registered loader calls
 * Sprite::load, and keeps absolute paths in its own locked cache. Sprite::load reads the whole
 * file, checks the sizes it claims, decodes it and then looks up the borders; a failure at any
 * step gives null. The loader turns that null into an exception, and get turns the exception back
 * into null with its message.
 */
#include "platform/render/Sprite.h"

#include "platform/assets/AssetPrefetch.h"
#include "platform/assets/Assets.h"

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <cstdint>
#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace jw {

namespace fs = std::filesystem;

std::string assetFilePath(const std::string& path) {
    if (path.empty() || fs::path(path).is_absolute()) return path;
    return Assets::fullPath(path);
}

glm::vec4 Sprite::pixel(int x, int y) const {
    // Coordinates outside the image read as transparent black instead of indexing past the buffer.
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::vec4(0);
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

namespace {

// Borders live in one sprites.json per folder rather than beside each image, so the script that
// draws the sprites writes them all in one place.
bool readBorder(const fs::path& file, glm::vec4& border, std::string* error) {
    // Borders are optional: with no manifest, no entry for the file or no "border" in it, this
    // returns true and leaves `border` as it was. False means the manifest is malformed, which
    // makes the whole sprite fail to load.
    fs::path manifest = file.parent_path() / "sprites.json";
    std::ifstream in(manifest);
    if (!in) return true;
    // Exceptions are turned off here, so bad JSON comes back as a discarded value and is reported
    // below with the manifest's path.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    std::string key = file.filename().string();
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = manifest.string() + ": not a JSON object";
        return false;
    }
    auto it = j.find(key);
    if (it == j.end()) return true;
    auto b = it->find("border");
    if (b == it->end()) return true;
    if (!b->is_array() || b->size() != 4) {
        if (error)
            *error =
                manifest.string() + ": /" + key + "/border: expected [left, top, right, bottom]";
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!(*b)[i].is_number() || (*b)[i].get<float>() < 0) {
            if (error)
                *error = manifest.string() + ": /" + key + "/border/" + std::to_string(i) +
                         ": expected a number of pixels >= 0";
            return false;
        }
        border[i] = (*b)[i].get<float>();
    }
    return true;
}

} // namespace

namespace {

// At this limit a decoded picture takes 8192 * 8192 * 4 bytes, or 256 MiB.
constexpr int kMaxSide = 8192;

// A PNG's chunk lengths against the file: stb sizes its buffer from them before it reads.
std::string checkPngChunks(const std::string& b) {
    static const char sig[] = "\x89PNG\r\n\x1a\n";
    if (b.size() < 8 || b.compare(0, 8, sig, 8) != 0) return {}; // not a PNG: stb says what it is
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
               uint8_t(b[at + 3]);
    };
    // A chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte checksum, hence
    // the step of 12 + length. A 13-byte chunk at offset 8 puts the next one at 33. Only reaching
    // IEND counts as complete; running out of bytes first ends in "cut short".
    for (size_t at = 8; at + 8 <= b.size();) {
        const uint64_t length = be32(at);
        const std::string type = b.substr(at + 4, 4);
        // The loop condition guarantees at + 8 <= size, so this subtraction cannot wrap.
        if (length > b.size() - at - 8)
            return "chunk of " + std::to_string(length) + " bytes where the file holds " + std::to_string(b.size() - at - 8);
        if (type == "IEND") return {};
        at += 12 + size_t(length);
    }
    return "cut short";
}

} // namespace

SpritePtr Sprite::load(const std::string& path, std::string* error) {
    std::string full = assetFilePath(path);
    std::ifstream in(full, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Only a file that failed to open stops here. An empty one goes on to the decoder, which
    // reports its own reason.
    if (!in && bytes.empty()) {
        if (error) *error = path + ": cannot read image (cannot open the file)";
        return nullptr;
    }
    const auto* raw = reinterpret_cast<const stbi_uc*>(bytes.data());
    // stb takes the length as an int, so a larger size is clamped instead of turning negative.
    const int len = int(std::min<size_t>(bytes.size(), INT32_MAX));
    int w = 0, h = 0, n = 0;
    // The sizes a picture claims are checked before it is decoded: a few bytes can claim gigabytes.
    if (const std::string why = checkPngChunks(bytes); !why.empty()) {
        if (error) *error = path + ": cannot read image (" + why + ")";
        return nullptr;
    }
    // If stb cannot read the header the condition is false, and the decode below fails with stb's
    // reason.
    if (stbi_info_from_memory(raw, len, &w, &h, &n) && (w > kMaxSide || h > kMaxSide)) {
        if (error) *error = path + ": the picture claims " + std::to_string(w) + " x " + std::to_string(h) +
                            " pixels, more than the " + std::to_string(kMaxSide) + " a side the game reads";
        return nullptr;
    }
    // The final 4 asks for RGBA whatever the file holds; n still receives the file's own channel
    // count, so the size below uses 4 and not n.
    stbi_uc* data = stbi_load_from_memory(raw, len, &w, &h, &n, 4);
    if (!data) {
        if (error) *error = path + ": cannot read image (" + stbi_failure_reason() + ")";
        return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    s->name = path;
    s->width = w;
    s->height = h;
    s->pixels.assign(data, data + size_t(w) * h * 4);
    stbi_image_free(data);
    if (!readBorder(full, s->border, error)) return nullptr;
    // Opposite borders may meet but not overlap: on a 64-pixel width, 40 + 24 passes and 40 + 30
    // is refused.
    if (s->border.x + s->border.z > w || s->border.y + s->border.w > h) {
        if (error) *error = path + ": 9-slice borders are larger than the image";
        return nullptr;
    }
    return s;
}

SpritePtr Sprite::get(const std::string& path, std::string* error) {
    if (!fs::path(path).is_absolute()) {
        // Through the asset database, so {"asset": "sprites/x.png"} fields share the instance.
        try {
            return Assets::load<Sprite>(path);
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            return nullptr;
        }
    }
    static std::mutex mutex;
    static std::unordered_map<std::string, SpritePtr> cache;
    // The lock is held through the load, so two threads asking for the same path decode it once,
    // while requests for other absolute paths wait.
    std::lock_guard lock(mutex);
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    SpritePtr s = load(path, error);
    if (s) cache.emplace(path, s);
    return s;
}

JW_REGISTRATION {
    Assets::registerLoader<Sprite>([](const std::string& rel) {
        std::string error;
        SpritePtr s = Sprite::load(rel, &error);
        if (!s) throw AssetError(error);
        return s;
    });
    // The same image, decoded ahead on a worker thread while the window opens.
    AssetPrefetch::registerFileLoader(typeid(Sprite), ".png", [](const std::string& full, const std::string& rel) {
        SpritePtr s = Sprite::load(full);
        // load() names the sprite after the path it was given, here the full one; the relative
        // path is restored to match what the ordinary loader produces.
        if (s) s->name = rel;
        return std::static_pointer_cast<void>(s);
    });
}

SpritePtr Sprite::solid(int width, int height, glm::u8vec4 rgba, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->width = width;
    s->height = height;
    // Widening before the multiplication keeps the byte count from overflowing int on large
    // images.
    s->pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < s->pixels.size(); i += 4) {
        s->pixels[i] = rgba.r;
        s->pixels[i + 1] = rgba.g;
        s->pixels[i + 2] = rgba.b;
        s->pixels[i + 3] = rgba.a;
    }
    return s;
}

} // namespace jw
