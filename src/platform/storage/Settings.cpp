#include "platform/storage/Settings.h"

#include "platform/core/FloatChars.h"

#include "platform/core/Log.h"
#include "platform/storage/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jw {
namespace {

namespace fs = std::filesystem;

struct Value {
    bool isFloat = false;
    int i = 0;
    float f = 0;
};

using Values = std::map<std::string, Value, std::less<>>;

struct Store {
    Values values;
    Values onDisk;        // what the file holds (the last good write, or what open() read)
    std::string dir;      // empty: in memory
    std::string path;     // dir/settings.json
    bool unsaved = false; // the last write failed: even an unchanged Set tries again
    std::string error;    // why it failed
    int batchDepth = 0;
    bool pending = false; // a change made inside the current batch
};

Store& store() {
    static Store s;
    return s;
}

std::string tempPrefix() {
    return atomicTempPrefix(Settings::kFileName);
}

// A float as its shortest decimal that reads back to the same float, so the file says 0.15, not
// 0.15000000596046448.
double shortestDouble(float f) {
    char buf[48];
    const auto res = floatToChars(buf, buf + sizeof buf, f);
    return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
}

std::string render(const Store& s) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : s.values) {
        if (v.isFloat)
            j[k] = shortestDouble(v.f);
        else
            j[k] = v.i;
    }
    return j.dump(2) + "\n";
}

// The kill-safety tests end the process at a chosen write, at the worst moment: the new file is
// complete on disk under its temporary name and the old one still in place.
void killHookBeforeRename() {
    static const long killAt = [] {
        const char* v = std::getenv(Settings::kKillAtWriteVariable);
        return v ? std::strtol(v, nullptr, 10) : 0L;
    }();
    static long renames = 0;
    if (killAt > 0 && ++renames == killAt) ::_exit(137);
}

bool persist() {
    Store& s = store();
    if (s.batchDepth > 0) {
        s.pending = true; // written once, when the outermost batch ends
        return true;
    }
    if (s.dir.empty()) return true;
    std::string why;
    s.unsaved = !replaceFileAtomically(s.path, render(s), why, killHookBeforeRename);
    if (!s.unsaved) {
        s.onDisk = s.values;
        s.error.clear();
        return true;
    }
    s.error = why;
    Log::warnOnce("settings-write", "settings: could not save ", s.path, " (", why,
                  "); changes are kept in memory for now");
    return false;
}

// The value of one key, or false with the reason.
bool parseValue(const std::string& key, const nlohmann::json& v, Value& val, std::string& why) {
    if (v.is_number_integer()) { // signed or unsigned
        const bool fits = v.is_number_unsigned()
                              ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                              : v.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                    v.get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) {
            why = "\"" + key + "\" is out of the integer range";
            return false;
        }
        val.i = int(v.get<int64_t>());
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max())) {
            why = "\"" + key + "\" is out of the float range";
            return false;
        }
        val.isFloat = true;
        val.f = float(d);
        return true;
    }
    why = "\"" + key + "\" is a " + std::string(v.type_name()) + ", not a number";
    return false;
}

// The usable values of a file. False, with the reason, when the file is not a JSON object at all;
// otherwise true, with the reason for every key left out in `badKeys`.
bool parseSettings(const std::string& text, Values& out, std::string& why,
                   std::vector<std::string>& badKeys) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        why = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    for (const auto& [k, v] : j.items()) {
        Value val;
        std::string bad;
        if (parseValue(k, v, val, bad))
            out.emplace(k, val);
        else
            badKeys.push_back(bad);
    }
    return true;
}

std::string brokenName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string name = path + ".broken-" + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(name, ec); ++n)
        name = path + ".broken-" + stamp + "-" + std::to_string(n);
    return name;
}

// Temporary files left by a writer that died mid-save (another live process keeps its own).
void removeStaleTemps(const std::string& dir) {
    std::error_code ec;
    const std::string prefix = tempPrefix();
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        const bool dead = pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
        if (dead || pid == long(::getpid())) fs::remove(e.path(), ec);
    }
}

} // namespace

bool Settings::open(const std::string& dir) {
    Store& s = store();
    const int depth = s.batchDepth; // a batch open around the switch still ends once
    s = Store{};
    s.batchDepth = depth;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        Log::warn("settings: cannot use the folder ", dir, "; settings are kept in memory only");
        return false;
    }
    s.dir = dir;
    while (s.dir.size() > 1 && s.dir.back() == '/')
        s.dir.pop_back();
    s.path = s.dir + "/" + kFileName;
    removeStaleTemps(s.dir);

    std::ifstream in(s.path, std::ios::binary);
    if (!in) {
        if (fs::exists(s.path, ec))
            Log::warn("settings: cannot read ", s.path, "; starting from defaults");
        return true; // a first run: no file yet
    }
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::string why;
    std::vector<std::string> badKeys;
    if (parseSettings(text.str(), s.values, why, badKeys)) {
        s.onDisk = s.values;
        if (badKeys.empty()) return true;
        // The good keys stay in use (and in the file until the next write drops the bad ones);
        // the file as found is kept for whoever wants to see what went wrong.
        std::string list;
        for (const auto& b : badKeys)
            list += (list.empty() ? "" : "; ") + b;
        const std::string aside = brokenName(s.path);
        std::error_code copyError;
        fs::copy_file(s.path, aside, copyError);
        if (!copyError)
            Log::warn(
                "settings: ", s.path, " has unusable values (", list,
                "); those keys read as their defaults, the others are kept; the file as found "
                "is copied to ",
                aside);
        else
            Log::warn(
                "settings: ", s.path, " has unusable values (", list,
                "); those keys read as their defaults, the others are kept; the file could not "
                "be copied aside (",
                copyError.message(), ")");
        return true;
    }

    s.values.clear();
    const std::string aside = brokenName(s.path);
    if (::rename(s.path.c_str(), aside.c_str()) == 0)
        Log::warn("settings: ", s.path, " is damaged (", why, "); moved it to ", aside,
                  " and started from defaults");
    else
        Log::warn("settings: ", s.path, " is damaged (", why, ") and could not be moved aside (",
                  std::strerror(errno), "); started from defaults");
    return true;
}

void Settings::openInMemory() {
    const int depth = store().batchDepth;
    store() = Store{};
    store().batchDepth = depth;
}

const std::string& Settings::path() {
    return store().path;
}

int Settings::GetInt(std::string_view key, int defaultValue) {
    const auto& v = store().values;
    const auto it = v.find(key);
    return it != v.end() && !it->second.isFloat ? it->second.i : defaultValue;
}

float Settings::GetFloat(std::string_view key, float defaultValue) {
    const auto& v = store().values;
    const auto it = v.find(key);
    return it != v.end() && it->second.isFloat ? it->second.f : defaultValue;
}

void Settings::SetInt(std::string_view key, int value) {
    auto& v = store().values;
    const auto it = v.find(key);
    if (it != v.end() && !it->second.isFloat && it->second.i == value && !store().unsaved) return;
    Value val;
    val.i = value;
    if (it != v.end())
        it->second = val;
    else
        v.emplace(std::string(key), val);
    persist();
}

void Settings::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::warn("settings: refused to store ", value, " under \"", key, "\"");
        return;
    }
    auto& v = store().values;
    const auto it = v.find(key);
    if (it != v.end() && it->second.isFloat && it->second.f == value &&
        std::signbit(it->second.f) == std::signbit(value) && !store().unsaved)
        return;
    Value val;
    val.isFloat = true;
    val.f = value;
    if (it != v.end())
        it->second = val;
    else
        v.emplace(std::string(key), val);
    persist();
}

bool Settings::HasKey(std::string_view key) {
    return store().values.contains(key);
}

void Settings::DeleteKey(std::string_view key) {
    auto& v = store().values;
    const auto it = v.find(key);
    if (it == v.end()) return;
    v.erase(it);
    persist();
}

void Settings::DeleteAll() {
    if (store().values.empty()) return;
    store().values.clear();
    persist();
}

bool Settings::Save() {
    return persist();
}

Settings::Batch::Batch() {
    ++store().batchDepth;
}

Settings::Batch::~Batch() {
    Store& s = store();
    if (--s.batchDepth > 0 || !s.pending) return;
    s.pending = false;
    persist();
}

bool Settings::flush() {
    Store& s = store();
    if (!s.unsaved) return true;
    return persist();
}

bool Settings::saved() {
    return !store().unsaved;
}

const std::string& Settings::saveError() {
    return store().error;
}

int Settings::GetSavedInt(std::string_view key, int defaultValue) {
    const auto& v = store().unsaved ? store().onDisk : store().values;
    const auto it = v.find(key);
    return it != v.end() && !it->second.isFloat ? it->second.i : defaultValue;
}

} // namespace jw
