/*
 * Turns JSON into Material objects and shares them by path. load() reads a file and hands the
 * parsed text to fromJson(), which stops at the first problem. get() sends relative paths through
 * the asset database, whose registered loader calls load(), and keeps absolute paths in a cache of
 * its own. Failures come back as null plus a message, except from the JSON parser and the loader,
 * which throw.
 */
#include "platform/render/Material.h"

#include "platform/assets/Assets.h"
#include "platform/assets/JsonText.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace jw {

namespace {

// Holds references to the caller's file label and error slot, so it must not outlive the fromJson
// call that made it.
struct Reader {
    const std::string& file;
    std::string* error;

    // The result is false in every case, so a check can report and leave in one return statement.
    // With a null error the message is dropped.
    bool fail(const std::string& pointer, const std::string& message) const {
        if (error) *error = file + ": " + pointer + ": " + message;
        return false;
    }

    // Writes one float per array entry, so `out` needs room for maxSize. Entries past the array's
    // end keep the caller's defaults, and a failure may leave `out` partly written.
    bool colour(const nlohmann::json& v, const std::string& pointer, int minSize, int maxSize,
                float* out) const {
        if (!v.is_array() || int(v.size()) < minSize || int(v.size()) > maxSize) {
            std::string want = minSize == maxSize
                                   ? std::to_string(minSize)
                                   : std::to_string(minSize) + " or " + std::to_string(maxSize);
            return fail(pointer, "expected an array of " + want + " numbers from 0 to 1");
        }
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number())
                return fail(pointer + "/" + std::to_string(i), "expected a number");
            float f = v[i].get<float>();
            // Negating the range test also refuses NaN, which fails both comparisons.
            if (!(f >= 0.0f && f <= 1.0f))
                return fail(pointer + "/" + std::to_string(i), "expected a number from 0 to 1");
            out[i] = f;
        }
        return true;
    }
};

} // namespace

MaterialPtr Material::fromJson(const nlohmann::json& j, const std::string& file,
                               std::string* error) {
    Reader r{file, error};
    if (!j.is_object()) {
        r.fail("/", "expected an object");
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    // The stem drops directory and extension: "materials/red.json" gives "red". A "name" key
    // replaces it below.
    m->name = std::filesystem::path(file).stem().string();
    bool sawColor = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        std::string ptr = "/" + key;
        if (key == "name") {
            if (!v.is_string() || v.get<std::string>().empty()) {
                r.fail(ptr, "expected a non-empty string");
                return nullptr;
            }
            m->name = v.get<std::string>();
        } else if (key == "color") {
            // Alpha starts at 1, so [0.9, 0.2, 0.2] becomes the opaque (0.9, 0.2, 0.2, 1).
            float c[4] = {1, 1, 1, 1};
            if (!r.colour(v, ptr, 3, 4, c)) return nullptr;
            m->color = glm::vec4(c[0], c[1], c[2], c[3]);
            sawColor = true;
        } else if (key == "emissive") {
            float c[3] = {0, 0, 0};
            if (!r.colour(v, ptr, 3, 3, c)) return nullptr;
            m->emissive = glm::vec3(c[0], c[1], c[2]);
        } else if (key == "texture") {
            // An explicit null means no texture; texturePath stays empty, so toJson() leaves the
            // key out.
            if (v.is_null()) continue;
            if (!v.is_string()) {
                r.fail(ptr, "expected a sprite path such as \"sprites/stripes.png\"");
                return nullptr;
            }
            std::string why;
            m->texturePath = v.get<std::string>();
            m->texture = Sprite::get(m->texturePath, &why);
            if (!m->texture) {
                r.fail(ptr, why);
                return nullptr;
            }
        } else if (key == "unlit" || key == "castShadows") {
            if (!v.is_boolean()) {
                r.fail(ptr, "expected true or false");
                return nullptr;
            }
            (key == "unlit" ? m->unlit : m->castShadows) = v.get<bool>();
        } else {
            // Refusing unknown keys turns a misspelling such as "colour" into an error instead of
            // a setting that silently does nothing.
            r.fail(ptr,
                   "unknown field (known: name, color, texture, unlit, emissive, castShadows)");
            return nullptr;
        }
    }
    if (!sawColor) {
        r.fail("/color", "missing");
        return nullptr;
    }
    return m;
}

MaterialPtr Material::load(const std::string& path, std::string* error) {
    std::ifstream in(assetFilePath(path));
    if (!in) {
        if (error) *error = path + ": cannot open file";
        return nullptr;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json j;
    try {
        j = parseJsonText<nlohmann::json>(text, path);
    } catch (const AssetError& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    return fromJson(j, path, error);
}

MaterialPtr Material::get(const std::string& path, std::string* error) {
    if (!std::filesystem::path(path).is_absolute()) {
        try {
            return Assets::load<Material>(path);
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            return nullptr;
        }
    }
    // Absolute paths only from here on. The lock is held through load(), so two threads asking for
    // the same path cannot both build it and end up with different instances.
    static std::mutex mutex;
    static std::unordered_map<std::string, MaterialPtr> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    MaterialPtr m = load(path, error);
    if (m) cache.emplace(path, m);
    return m;
}

MaterialPtr Material::colored(const std::string& name, glm::vec4 color) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = color;
    return m;
}

const MaterialPtr& Material::fallback() {
    static const MaterialPtr m = colored("Default", glm::vec4(0.78f, 0.78f, 0.8f, 1.0f));
    return m;
}

// The loader signals failure by throwing, so a null from load() becomes an AssetError carrying its
// message.
JW_REGISTRATION {
    Assets::registerLoader<Material>([](const std::string& rel) {
        std::string error;
        MaterialPtr m = Material::load(rel, &error);
        if (!m) throw AssetError(error);
        return m;
    });
}

// Name and colour are written every time, the rest only when they differ from the defaults that
// fromJson() starts with. The texture is saved by its path, so one assigned without setting
// texturePath is not written.
nlohmann::json Material::toJson() const {
    nlohmann::json j;
    j["name"] = name;
    j["color"] = {color.r, color.g, color.b, color.a};
    if (!texturePath.empty()) j["texture"] = texturePath;
    if (unlit) j["unlit"] = true;
    if (emissive != glm::vec3(0)) j["emissive"] = {emissive.r, emissive.g, emissive.b};
    if (!castShadows) j["castShadows"] = false;
    return j;
}

} // namespace jw
