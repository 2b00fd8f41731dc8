#include "platform/storage/Settings.h"

#include "platform/core/FloatChars.h"

#include "platform/core/Log.h"
#include "platform/storage/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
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
    std::string target;   // where writes go: the path, or the file a symlink there names
    std::string keep;     // non-empty: a file that could not be read is still there; never written
    bool unsaved = false; // the last write failed: even an unchanged Set tries again
    std::string error;    // why it failed
    int batchDepth = 0;
    bool pending = false; // a change made inside the current batch
};

Store& store() {
    static Store s;
    return s;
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
    if (!s.keep.empty()) {
        // What could not be read is not written over: the run plays on in memory.
        s.unsaved = true;
        s.error = s.keep;
        Log::warnOnce("settings-keep", "settings: not saving this run: ", s.keep);
        return false;
    }
    s.unsaved = !replaceFileAtomically(s.target, render(s), why, killHookBeforeRename);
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

// The settings file is a flat object of numbers, read here value by value so that one unusable
// value (a string, an object, 1e400, NaN) costs only its own key: a whole-document parser would
// give up on the whole file at a number it cannot hold or a word JSON does not have.
class FlatReader {
public:
    explicit FlatReader(std::string_view t) : t_(t) {}

    // False, with the reason, when the text is not an object at all; otherwise the usable values
    // in `out` and a reason for every key left out in `badKeys`.
    bool read(Values& out, std::string& why, std::vector<std::string>& badKeys) {
        space();
        if (!take('{')) return fail(why, t_.empty() || at_ >= t_.size() ? "empty" : "not a JSON object");
        space();
        if (take('}')) return end(why);
        for (;;) {
            space();
            std::string key;
            if (!string(&key)) return fail(why, "expected a key in quotes");
            space();
            if (!take(':')) return fail(why, "expected ':' after \"" + key + "\"");
            space();
            Value v;
            std::string bad;
            if (!value(key, v, bad)) return fail(why, "a value that is not JSON after \"" + key + "\"");
            if (bad.empty()) {
                out.insert_or_assign(key, v);
                std::erase_if(badKeys, [&](const std::string& b) { return b.rfind("\"" + key + "\"", 0) == 0; });
            } else {
                out.erase(key); // the last of a repeated key is the one that counts
                badKeys.push_back(bad);
            }
            space();
            if (take(',')) continue;
            if (take('}')) return end(why);
            return fail(why, "expected ',' or '}' after \"" + key + "\"");
        }
    }

private:
    bool fail(std::string& why, const std::string& what) {
        why = what == "empty" ? "empty" : "not valid JSON (" + what + ", at byte " + std::to_string(at_) + ")";
        return false;
    }
    bool end(std::string& why) {
        space();
        if (at_ != t_.size()) return fail(why, "text after the object");
        return true;
    }
    void space() {
        while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) ++at_;
    }
    bool take(char c) {
        if (at_ < t_.size() && t_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // A JSON string; its text decoded into `out` when given.
    bool string(std::string* out) {
        const size_t from = at_;
        if (!take('"')) return false;
        while (at_ < t_.size() && t_[at_] != '"') {
            if (static_cast<unsigned char>(t_[at_]) < 0x20) return false;
            at_ += t_[at_] == '\\' ? 2 : 1;
        }
        if (!take('"')) return false;
        if (!out) return true;
        const nlohmann::json j = nlohmann::json::parse(t_.substr(from, at_ - from), nullptr, false);
        if (!j.is_string()) return false;
        *out = j.get<std::string>();
        return true;
    }
    // A nested array or object, skipped with its strings; deep nesting is refused, not recursed.
    bool nested() {
        std::vector<char> open;
        while (at_ < t_.size()) {
            const char c = t_[at_];
            if (c == '"') {
                if (!string(nullptr)) return false;
                continue;
            }
            ++at_;
            if (c == '{' || c == '[') {
                if (open.size() >= 1000) return false;
                open.push_back(c == '{' ? '}' : ']');
            } else if (c == '}' || c == ']') {
                if (open.empty() || open.back() != c) return false;
                open.pop_back();
                if (open.empty()) return true;
            }
        }
        return false;
    }
    static bool isNumber(std::string_view w) {
        size_t i = 0;
        auto digits = [&] {
            const size_t f = i;
            while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i;
            return i > f;
        };
        if (i < w.size() && w[i] == '-') ++i;
        if (i < w.size() && w[i] == '0') ++i;
        else if (!digits()) return false;
        if (i < w.size() && w[i] == '.' && (++i, !digits())) return false;
        if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
            ++i;
            if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
            if (!digits()) return false;
        }
        return i == w.size();
    }
    // False only when the text is broken here; an unusable value sets `bad` instead.
    bool value(const std::string& key, Value& v, std::string& bad) {
        const std::string name = "\"" + key + "\"";
        if (at_ >= t_.size()) return false;
        const char c = t_[at_];
        if (c == '"') {
            if (!string(nullptr)) return false;
            bad = name + " is a string, not a number";
            return true;
        }
        if (c == '{' || c == '[') {
            if (!nested()) return false;
            bad = name + " is " + (c == '{' ? "an object" : "an array") + ", not a number";
            return true;
        }
        const size_t from = at_;
        while (at_ < t_.size() && std::strchr(",}] \t\r\n", t_[at_]) == nullptr) ++at_;
        const std::string_view w = t_.substr(from, at_ - from);
        if (w.empty()) return false;
        if (w == "true" || w == "false") {
            bad = name + " is a boolean, not a number";
            return true;
        }
        if (w == "null") {
            bad = name + " is null, not a number";
            return true;
        }
        if (!isNumber(w)) {
            bad = name + " is '" + std::string(w.substr(0, 20)) + "', not a number";
            return true;
        }
        if (w.find_first_of(".eE") == std::string_view::npos) {
            int64_t i = 0;
            const auto r = std::from_chars(w.data(), w.data() + w.size(), i);
            if (r.ec != std::errc() || i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
                bad = name + " is out of the integer range";
                return true;
            }
            v.i = int(i);
            return true;
        }
        // Overflow reads as infinity; a value too small for a float is 0, as a float holds it.
        const double d = std::strtod(std::string(w).c_str(), nullptr);
        if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max())) {
            bad = name + " is out of the float range";
            return true;
        }
        v.isFloat = true;
        v.f = float(d);
        return true;
    }

    std::string_view t_;
    size_t at_ = 0;
};

} // namespace

namespace {

constexpr uintmax_t kMaxFileSize = 1 << 20;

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
    s.target = s.path;
    // A settings file that is a link (to a synced folder, say) stays one: writes go to what it
    // names, and the damaged file, if any, is set aside beside that.
    if (fs::is_symlink(s.path, ec)) {
        const fs::path to = fs::weakly_canonical(s.path, ec);
        if (!ec) s.target = to.string();
    }
    removeDeadWritersTemps(s.dir, kFileName);
    if (s.target != s.path)
        removeDeadWritersTemps(fs::path(s.target).parent_path().string(), fs::path(s.target).filename().string());

    const auto status = fs::status(s.target, ec);
    if (!fs::exists(status)) return true; // a first run: no file yet

    // Whatever cannot be used whole is moved out of the way (never written over); where even
    // that fails, this run keeps its changes in memory and leaves the file alone.
    auto setAside = [&](const std::string& why) {
        s.values.clear();
        const std::string aside = asideName(s.target);
        if (::rename(s.target.c_str(), aside.c_str()) == 0) {
            Log::warn("settings: ", s.target, " ", why, "; moved it to ", aside,
                      " (its content is kept there) and started from defaults");
        } else {
            s.keep = s.target + " " + why + " and could not be moved aside (" + std::strerror(errno) +
                     "); it is left as it is";
            Log::warn("settings: ", s.keep, "; started from defaults and this run's progress is not saved");
        }
        return true;
    };
    if (fs::is_directory(status)) return setAside("is a directory, not a file");
    if (!fs::is_regular_file(status)) return setAside("is not a regular file");
    const uintmax_t size = fs::file_size(s.target, ec);
    if (!ec && size > kMaxFileSize)
        return setAside("is " + std::to_string(size) + " bytes, over the 1 MiB a settings file may be");
    std::string text;
    if (std::FILE* f = std::fopen(s.target.c_str(), "rbe")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= kMaxFileSize) text.append(buf, n);
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed) return setAside("cannot be read (a read error)");
    } else {
        return setAside(std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    if (text.size() > kMaxFileSize) return setAside("grew over the 1 MiB a settings file may be");
    std::string why;
    std::vector<std::string> badKeys;
    if (!FlatReader(text).read(s.values, why, badKeys)) return setAside("is damaged (" + why + ")");
    s.onDisk = s.values;
    if (badKeys.empty()) return true;
    // The good keys stay in use (and in the file until the next write drops the bad ones);
    // the file as found is kept for whoever wants to see what went wrong.
    std::string list;
    for (const auto& b : badKeys)
        list += (list.empty() ? "" : "; ") + b;
    const std::string head = "settings: " + s.target + " has unusable values (" + list +
                             "); those keys read as their defaults, the others are kept; ";
    if (const std::string copy = findCopyAside(s.target, text); !copy.empty()) {
        Log::warn(head, "the file as found is already copied to ", copy);
        return true;
    }
    const std::string aside = asideName(s.target);
    std::error_code copyError;
    fs::copy_file(s.target, aside, copyError);
    if (!copyError) Log::warn(head, "the file as found is copied to ", aside);
    else Log::warn(head, "the file could not be copied aside (", copyError.message(), ")");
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

namespace {

// An integer stored as a float reads as that integer when it is one (3.0 is level 3); any other
// float is not an integer, and says so once.
int intOf(std::string_view key, const Value& v, int defaultValue) {
    if (!v.isFloat) return v.i;
    if (std::trunc(v.f) == v.f && std::abs(v.f) <= 2147483520.0f) return int(v.f);
    Log::warnOnce(std::string("settings-kind-") + std::string(key), "settings: \"", key, "\" holds ", v.f,
                  ", not a whole number; reading the default ", defaultValue);
    return defaultValue;
}

} // namespace

int Settings::GetInt(std::string_view key, int defaultValue) {
    const auto& v = store().values;
    const auto it = v.find(key);
    return it != v.end() ? intOf(key, it->second, defaultValue) : defaultValue;
}

float Settings::GetFloat(std::string_view key, float defaultValue) {
    const auto& v = store().values;
    const auto it = v.find(key);
    if (it == v.end()) return defaultValue;
    return it->second.isFloat ? it->second.f : float(it->second.i);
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
    return it != v.end() ? intOf(key, it->second, defaultValue) : defaultValue;
}

} // namespace jw
