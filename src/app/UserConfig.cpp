#include "app/UserConfig.h"

#include "platform/core/Log.h"
#include "platform/storage/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>


namespace jw {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Why `j` is not a config object, or empty. `c` gets every value that is there.
std::string read(const json& j, UserConfig& c, json& unknown) {
    if (!j.is_object()) return "not a JSON object";
    for (const auto& [key, v] : j.items()) {
        if (key == "fullscreen") {
            if (!v.is_boolean()) return "fullscreen: expected true or false";
            c.fullscreen = v.get<bool>();
        } else if (key == "effectsVolume" || key == "musicVolume") {
            if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1)
                return key + ": expected a number from 0 to 1";
            (key == "musicVolume" ? c.musicVolume : c.effectsVolume) = v.get<float>();
        } else if (key == "window") {
            if (!v.is_object()) return "window: expected an object with width, height, x, y";
            const json& window = v; // a lambda may not capture a structured binding (clang 14)
            auto integer = [&](const char* k, int lo, int hi, std::optional<int>& out) -> std::string {
                if (!window.contains(k)) return {};
                const json& n = window[k];
                if (!n.is_number_integer() || n.get<long long>() < lo || n.get<long long>() > hi)
                    return std::string("window/") + k + ": expected a whole number from " + std::to_string(lo) +
                           " to " + std::to_string(hi);
                out = n.get<int>();
                return {};
            };
            std::optional<int> w, h, x, y;
            for (auto [k, lo, hi, out] : {std::tuple{"width", 64, 16384, &w}, std::tuple{"height", 64, 16384, &h},
                                          std::tuple{"x", -65536, 65536, &x}, std::tuple{"y", -65536, 65536, &y}})
                if (auto e = integer(k, lo, hi, *out); !e.empty()) return e;
            if (w.has_value() != h.has_value()) return "window: width and height go together";
            if (x.has_value() != y.has_value()) return "window: x and y go together";
            if (w) c.windowSize = glm::ivec2(*w, *h);
            if (x) c.windowPosition = glm::ivec2(*x, *y);
        } else {
            unknown[key] = v;
        }
    }
    return {};
}

} // namespace

std::string UserConfig::defaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules: a relative value is to be ignored.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/jaywalk/config.json";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/jaywalk/config.json";
    return {};
}

UserConfig UserConfig::load(const std::string& path) {
    UserConfig c;
    if (path.empty()) return c;
    std::ifstream in(path, std::ios::binary);
    if (!in) return c; // first run
    std::stringstream ss;
    ss << in.rdbuf();
    const json j = json::parse(ss.str(), nullptr, false);
    json unknown = json::object();
    std::string why = j.is_discarded() ? "not valid JSON" : read(j, c, unknown);
    if (why.empty()) {
        c.unknown_ = unknown.dump();
        return c;
    }
    const std::string aside = path + ".broken";
    if (std::rename(path.c_str(), aside.c_str()) == 0)
        Log::warn("config: ", path, ": ", why, "; moved it to ", aside, " and used the defaults");
    else
        Log::warn("config: ", path, ": ", why, "; using the defaults (could not move it aside: ", std::strerror(errno), ")");
    return UserConfig{};
}

bool UserConfig::save(const std::string& path, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (path.empty()) return fail("no config folder (neither XDG_CONFIG_HOME nor HOME is set)");
    json j = json::parse(unknown_, nullptr, false);
    if (!j.is_object()) j = json::object();
    j["fullscreen"] = fullscreen;
    j["effectsVolume"] = effectsVolume;
    j["musicVolume"] = musicVolume;
    json w = json::object();
    if (windowSize) w["width"] = windowSize->x, w["height"] = windowSize->y;
    if (windowPosition) w["x"] = windowPosition->x, w["y"] = windowPosition->y;
    if (!w.empty()) j["window"] = w;
    else j.erase("window");
    const std::string text = j.dump(2) + "\n";

    const fs::path dir = fs::path(path).parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail("cannot make the folder: " + ec.message());
    std::string why;
    if (!replaceFileAtomically(path, text, why)) return fail("cannot write: " + why);
    return true;
}

} // namespace jw
