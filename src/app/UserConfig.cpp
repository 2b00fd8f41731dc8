/*
 * Reads the preferences file into a UserConfig and writes it back. One table, kKeys, pairs a name
 * with a read and a write function; load() walks the file's keys and looks each up in it, save()
 * walks the table. Two private strings carry facts from a load to a later save: unknown_ holds the
 * keys the table lacks, and keep_ forbids the save when an unusable file is still in its place. A
 * config must therefore be saved from the loaded object, or a copy of it, for both to take effect.
 */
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

// One key of the file: how it is read (an error naming what was expected, or empty) and written.
struct Key {
    const char* name;
    std::string (*read)(const json& v, UserConfig& c);
    void (*write)(const UserConfig& c, json& j);
};

// The member pointer is a template argument, so the lambdas capture nothing and convert to the
// plain function pointers Key stores.
template <bool UserConfig::*field> Key flag(const char* name) {
    return {name,
            [](const json& v, UserConfig& c) -> std::string {
                // get<bool>() throws on a value of another type, so the type is tested first.
                if (!v.is_boolean()) return "expected true or false";
                c.*field = v.get<bool>();
                return {};
            },
            [](const UserConfig& c, json& j) { j = c.*field; }};
}

template <float UserConfig::*field> Key volume(const char* name) {
    return {name,
            [](const json& v, UserConfig& c) -> std::string {
                // The range is tested on the double, before narrowing: 1.00000001 is refused here
                // although as a float it would round to exactly 1.
                if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 1))
                    return "expected a number from 0 to 1";
                c.*field = v.get<float>();
                return {};
            },
            [](const UserConfig& c, json& j) { j = c.*field; }};
}

// Collects all four numbers first and touches `c` only once they have passed, so one bad member
// refuses the whole window. {"width": 486} alone gives "width and height go together" and sets
// nothing.
std::string readWindow(const json& v, UserConfig& c) {
    if (!v.is_object()) return "expected an object with width, height, x, y";
    auto integer = [&v](const char* k, int lo, int hi, std::optional<int>& out) -> std::string {
        // An absent member is no error and leaves `out` empty. The test must also come before
        // v[k], since a const json may not be indexed by a key it lacks.
        if (!v.contains(k)) return {};
        const json& n = v[k];
        if (!n.is_number_integer() || n.get<long long>() < lo || n.get<long long>() > hi)
            return std::string(k) + ": expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        out = n.get<int>();
        return {};
    };
    std::optional<int> w, h, x, y;
    for (auto [k, lo, hi, out] : {std::tuple{"width", 64, 16384, &w}, std::tuple{"height", 64, 16384, &h},
                                  std::tuple{"x", -65536, 65536, &x}, std::tuple{"y", -65536, 65536, &y}})
        if (auto e = integer(k, lo, hi, *out); !e.empty()) return e;
    if (w.has_value() != h.has_value()) return "width and height go together";
    if (x.has_value() != y.has_value()) return "x and y go together";
    if (w) c.windowSize = glm::ivec2(*w, *h);
    if (x) c.windowPosition = glm::ivec2(*x, *y);
    return {};
}

// With neither size nor position set the result is null rather than {}, which tells save() to
// leave the key out.
void writeWindow(const UserConfig& c, json& j) {
    json w = json::object();
    if (c.windowSize) w["width"] = c.windowSize->x, w["height"] = c.windowSize->y;
    if (c.windowPosition) w["x"] = c.windowPosition->x, w["y"] = c.windowPosition->y;
    j = w.empty() ? json() : w;
}

// Every key the game reads and writes; a new one is one line here (and its field in the header).
const Key kKeys[] = {
    flag<&UserConfig::fullscreen>("fullscreen"),
    flag<&UserConfig::effects>("effects"),
    volume<&UserConfig::effectsVolume>("effectsVolume"),
    volume<&UserConfig::musicVolume>("musicVolume"),
    {"window", readWindow, writeWindow},
};

// Null means the name is not in the table; load() then keeps the value as unknown instead of
// reporting it.
const Key* keyNamed(const std::string& name) {
    for (const Key& k : kKeys)
        if (name == k.name) return &k;
    return nullptr;
}

std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

} // namespace

// An empty HOME counts as unset. The empty result is a valid argument to both users: load("")
// returns the defaults and save("") fails with a message.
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
    const fs::path dir = fs::path(path).parent_path();
    std::error_code ec;
    // Runs before the test for the file itself, so leftovers go even when no config was ever
    // completed.
    if (fs::is_directory(dir, ec)) removeDeadWritersTemps(dir.string(), fileName(path)); // a killed write's
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) return c; // first run
    // A file that cannot be used at all goes aside, never under the next save; if it cannot
    // even be moved, nothing is saved over it.
    auto setAside = [&](const std::string& why) {
        const std::string aside = asideName(path);
        // A fresh object, so nothing read so far leaks into the result. When the rename fails,
        // keep_ is filled and save() refuses for as long as this object or a copy of it is used.
        UserConfig d;
        if (std::rename(path.c_str(), aside.c_str()) == 0) {
            Log::warn("config: ", path, ": ", why, "; moved it to ", aside, " and used the defaults");
        } else {
            d.keep_ = path + " " + why + " and could not be moved aside (" + std::strerror(errno) + "); it is left as it is";
            Log::warn("config: ", d.keep_, "; using the defaults and not saving over it");
        }
        return d;
    };
    if (fs::is_directory(status)) return setAside("is a directory, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return setAside(std::string("cannot be read (") + std::strerror(errno) + ")");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // With exceptions turned off, a syntax error yields a discarded value, tested next.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return setAside("not valid JSON");
    if (!j.is_object()) return setAside("not a JSON object");
    // Key by key: one bad value costs that key alone, the others are read.
    json unknown = json::object();
    std::string bad;
    for (const auto& [name, v] : j.items()) {
        const Key* k = keyNamed(name);
        if (!k) {
            unknown[name] = v; // another version's, kept as it was
            continue;
        }
        // The reader works on a copy that replaces `c` only on success, so a refused key cannot
        // leave it half changed. For {"effects": false, "musicVolume": 3}, effects becomes false,
        // musicVolume stays 1 and `bad` names musicVolume.
        UserConfig tried = c;
        if (const std::string why = k->read(v, tried); !why.empty())
            bad += (bad.empty() ? "" : "; ") + name + ": " + why;
        else
            c = tried;
    }
    // With no unknown keys this is "{}", the same as the member's initial value, so the defaulted
    // operator== sees no difference from a fresh config.
    c.unknown_ = unknown.dump();
    if (bad.empty()) return c;
    const std::string head = "config: " + path + ": " + bad + "; those keys use their defaults, the others are kept; ";
    // Loading does not rewrite the file, so the same bad content is met again at every load until
    // a save. Looking for an existing copy first keeps those loads from piling up duplicates.
    if (const std::string copy = findCopyAside(path, text); !copy.empty()) {
        Log::warn(head, "the file as found is already copied to ", copy);
        return c;
    }
    const std::string aside = asideName(path);
    fs::copy_file(path, aside, ec);
    if (!ec) Log::warn(head, "the file as found is copied to ", aside);
    else Log::warn(head, "the file could not be copied aside (", ec.message(), ")");
    return c;
}

// Refusals come before anything touches the disk, so a failure there leaves the folder and file as
// they were.
bool UserConfig::save(const std::string& path, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (path.empty()) return fail("no config folder (neither XDG_CONFIG_HOME nor HOME is set)");
    if (!keep_.empty()) return fail("not saved: " + keep_);
    // Starts from the unknown keys and lays the table's keys over them. A key refused at load is
    // written with its current value, which replaces the bad one in the file.
    json j = json::parse(unknown_, nullptr, false);
    if (!j.is_object()) j = json::object();
    for (const Key& k : kKeys) {
        json v;
        k.write(*this, v);
        // Null is a writer's sign for "nothing set"; with the key missing, the next load leaves
        // the optional fields empty.
        if (v.is_null()) j.erase(k.name);
        else j[k.name] = std::move(v);
    }
    const std::string text = j.dump(2) + "\n";

    const fs::path dir = fs::path(path).parent_path();
    std::error_code ec;
    // An existing folder is not an error here.
    fs::create_directories(dir, ec);
    if (ec) return fail("cannot make the folder: " + ec.message());
    std::string why;
    if (!replaceFileAtomically(path, text, why)) return fail("cannot write: " + why);
    return true;
}

} // namespace jw
