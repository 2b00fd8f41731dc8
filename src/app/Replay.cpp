/*
 * Stores a run as text, one JSON object per line, and plays it back. A header line comes first,
 * with the seed, scenes, screen size, settings and a hash of the level files; then each frame call
 * adds a line, and result lines may stand among them. Interface pointer events gather in the
 * recorder until the next frame call writes them out. The reader parses and checks the whole file
 * on construction, then each feed call sets Input and UiInput to one frame's state and returns its
 * time step. The short keys that frame() writes must match those readFrame() looks for.
 */
#include "app/Replay.h"

#include "app/Commands.h"
#include "platform/assets/Assets.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/storage/Settings.h"
#include "platform/ui/UiInput.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

namespace jw {

namespace {

// Written to the header and compared for equality on reading, so a change to the layout of the
// lines needs a new number here: files with another one are then refused instead of misread.
constexpr int kFormat = 1;

// One FNV-1a pass that carries on from the value in h, so several strings can be chained into one
// hash. The order matters: xor first, then multiply.
void fnv(uint64_t& h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
}

// A file that cannot be opened gives an empty string, not an error; levelFilesHash then mixes in
// just its name, and storedSettingsNow falls back to an empty object.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Bit k stands for the Key with value k, so reordering the enum changes what a recorded mask
// means, and the 32-bit mask has no room for a value above 31.
uint32_t keyMask(bool before) {
    uint32_t m = 0;
    for (int k = 0; k < int(Key::Count); ++k) {
        const Key key = Key(k);
        // A frame's readers see a key now and a frame before (and a tap within the frame, kept
        // apart); that is all there is to keep.
        const bool now = Input::keyHeld(key);
        // A key held now was held before unless it was pressed in this frame. A key that is up now
        // was held before if it was released without also being pressed; pressed and released
        // together is a tap, which leaves both masks 0 and goes to the separate tap mask.
        const bool was =
            now ? !Input::keyPressed(key) : Input::keyReleased(key) && !Input::keyPressed(key);
        if (before ? was : now) m |= 1u << k;
    }
    return m;
}

// The bit for the frame before is set just for a button that is still held and was not pressed in
// this frame: a fresh press gives now 1, before 0, and a button kept down gives 1 and 1.
uint32_t padMask(bool before) {
    uint32_t m = 0;
    for (int b = 0; b < int(PadButton::Count); ++b) {
        const PadButton pb = PadButton(b);
        const bool now = Input::padHeld(pb);
        const bool was = now && !Input::padPressed(pb);
        if (before ? was : now) m |= 1u << b;
    }
    return m;
}

// Interface hands that write down what they do.
class RecordingHands final : public BotHands {
public:
    // Keeps a reference, so the recorder must outlive the hands it gives out.
    explicit RecordingHands(ReplayRecorder& r) : rec_(r) {}
    bool press(const char* path) override {
        // The path is resolved to a pixel position here and the position is what gets recorded, so
        // playback needs no lookup. A path without a centre records nothing and presses nothing.
        const auto c = UiInput::centerOf(path);
        if (!c) return false;
        rec_.pointerEvent(true, *c);
        UiInput::pointerDown(*c);
        at_ = *c;
        return true;
    }
    void release() override {
        // Goes up where the press went down, even if the control has moved since.
        rec_.pointerEvent(false, at_);
        UiInput::pointerUp(at_);
    }
    bool tap(const char* path) override {
        const auto c = UiInput::centerOf(path);
        if (!c) return false;
        // Down and up both land in the same frame's list, and playback sends them in this order.
        rec_.pointerEvent(true, *c);
        UiInput::pointerDown(*c);
        rec_.pointerEvent(false, *c);
        UiInput::pointerUp(*c);
        return true;
    }

private:
    ReplayRecorder& rec_;
    glm::vec2 at_{0};
};

} // namespace

// Fingerprint of the files a replay depends on, as 16 hex digits. An empty list means every scene
// in the build; otherwise the given ones plus scene 0 and the UI scene. Indices outside the build
// list are passed over.
std::string levelFilesHash(const std::vector<int>& scenes) {
    const auto& list = SceneManager::buildList();
    // A sorted set, so the hash does not depend on the order in which a directory is listed, and a
    // scene named twice counts once.
    std::set<std::string> files = {"build.json"};
    auto scene = [&](int i) {
        if (i >= 0 && i < int(list.size())) files.insert("scenes/" + list[size_t(i)] + ".scene.json");
    };
    if (scenes.empty())
        for (int i = 0; i < int(list.size()); ++i) scene(i);
    else {
        for (int i : scenes) scene(i);
        scene(0);
        scene(SceneManager::buildIndexOf("UI"));
    }
    for (const char* dir : {"templates", "data"}) {
        // With an error code the iterator does not throw on a missing directory; it simply yields
        // no entries. Subdirectories are not entered.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Assets::fullPath(dir), ec))
            if (e.is_regular_file()) files.insert(std::string(dir) + "/" + e.path().filename().string());
    }
    uint64_t h = 0xcbf29ce484222325ull;
    for (const std::string& f : files) {
        // The name is hashed along with the contents, so renaming a file changes the result too.
        fnv(h, f);
        fnv(h, readFile(Assets::fullPath(f)));
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

nlohmann::json storedSettingsNow() {
    if (Settings::path().empty()) return nlohmann::json::object();
    // Parsing with exceptions off turns broken text into a discarded value, which is not an object
    // and so becomes an empty one below.
    const nlohmann::json j = nlohmann::json::parse(readFile(Settings::path()), nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

ReplayRecorder::ReplayRecorder(const std::string& path, ReplayHeader h) : out_(path, std::ios::trunc), path_(path) {
    if (!out_) throw UsageError("--record: cannot write " + path);
    nlohmann::json j;
    j["replay"] = kFormat;
    j["version"] = JW_VERSION;
    j["command"] = h.command;
    j["seed"] = h.seed;
    j["scenes"] = h.scenes;
    j["hash"] = levelFilesHash(h.scenes);
    j["screen"] = {h.screen.x, h.screen.y};
    j["run"] = h.run;
    j["settings"] = h.settings;
    // dump() without an indent puts no line breaks in its output, which the line-by-line reader
    // relies on.
    out_ << j.dump() << '\n';
}

std::shared_ptr<BotHands> ReplayRecorder::hands() { return std::make_shared<RecordingHands>(*this); }

void ReplayRecorder::pointerEvent(bool down, glm::vec2 px) { ui_.push_back({down ? 1 : 0, px.x, px.y}); }

// Writes the input as it stands at the call, together with the interface events gathered since the
// last call. Idle parts are left out, and the reader then keeps its defaults for them.
void ReplayRecorder::frame(float dt) {
    nlohmann::json j;
    j["dt"] = dt;
    if (!ui_.empty()) j["ui"] = std::move(ui_);
    // Start a new list, so that these events are not written again with the next frame.
    ui_ = nlohmann::json::array();
    if (Input::pointerHeld() || Input::pointerDown() || Input::pointerUp())
        j["p"] = {int(Input::pointerHeld()), int(Input::pointerDown()), int(Input::pointerUp()), Input::pointerPosition().x,
                  Input::pointerPosition().y};
    // The mask of the frame before counts as well: when the key of bit 3 is let go, the masks are
    // 0 and 8, and dropping the line because nothing is held now would lose the release.
    if (const uint32_t k = keyMask(false), kb = keyMask(true); k || kb) j["k"] = {k, kb};
    uint32_t taps = 0; // keys pressed and let go within the frame
    for (int k = 0; k < int(Key::Count); ++k)
        if (Input::keyTapped(Key(k))) taps |= 1u << k;
    if (taps) j["kt"] = taps;
    // A connected pad is written even with no button down, since its stick position matters by
    // itself.
    if (const uint32_t g = padMask(false), gb = padMask(true); g || gb || Input::padConnected())
        j["g"] = {g, gb, int(Input::padConnected()), Input::padStickX()};
    out_ << j.dump() << '\n';
}

void ReplayRecorder::result(const std::string& line) {
    nlohmann::json j;
    j["result"] = line;
    out_ << j.dump() << '\n';
}

bool ReplayRecorder::close() {
    // Buffered output may fail only when it reaches the disk, so flush before looking at the
    // stream's state. An earlier failed write still shows here too.
    out_.flush();
    const bool ok = bool(out_);
    out_.close();
    return ok;
}

namespace {

// Why `j` is not a frame, or empty; `f` gets its input.
std::string readFrame(const nlohmann::json& j, ReplayFrame& f) {
    using nlohmann::json;
    // The limit is tested on the double, before narrowing to float.
    auto number = [](const json& v, float& out) {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::abs(d) > 1e9) return false;
        out = float(d);
        return true;
    };
    auto flag = [](const json& v, bool& out) {
        if (!v.is_number_integer() || (v.get<int64_t>() != 0 && v.get<int64_t>() != 1)) return false;
        out = v.get<int64_t>() == 1;
        return true;
    };
    // The parser marks whole numbers without a minus sign as unsigned, so -1 and 1.0 are both
    // refused.
    auto mask = [](const json& v, uint32_t& out) {
        if (!v.is_number_unsigned() || v.get<uint64_t>() > 0xffffffffull) return false;
        out = uint32_t(v.get<uint64_t>());
        return true;
    };
    auto array = [](const json& v, size_t n) { return v.is_array() && v.size() == n; };
    // Each key is looked for before it is read: j is const, and operator[] on a const object must
    // not be given a missing key. The array checks likewise come before any indexing.
    if (!j.contains("dt") || !number(j["dt"], f.dt) || f.dt < 0 || f.dt > 10)
        return "dt: expected a frame time from 0 to 10 seconds";
    if (j.contains("ui")) {
        const json& ui = j["ui"];
        if (!ui.is_array()) return "ui: expected an array of [down, x, y]";
        for (size_t i = 0; i < ui.size(); ++i) {
            ReplayFrame::UiEvent e;
            if (!array(ui[i], 3) || !flag(ui[i][0], e.down) || !number(ui[i][1], e.at.x) || !number(ui[i][2], e.at.y))
                return "ui/" + std::to_string(i) + ": expected [down (0 or 1), x, y]";
            f.ui.push_back(e);
        }
    }
    if (j.contains("p")) {
        const json& p = j["p"];
        if (!array(p, 5) || !flag(p[0], f.held) || !flag(p[1], f.down) || !flag(p[2], f.up) || !number(p[3], f.pointer.x) ||
            !number(p[4], f.pointer.y))
            return "p: expected [held, down, up, x, y]";
    }
    if (j.contains("k")) {
        const json& k = j["k"];
        if (!array(k, 2) || !mask(k[0], f.keys) || !mask(k[1], f.keysBefore))
            return "k: expected [keys now, keys a frame before] as bit masks";
    }
    if (j.contains("kt") && !mask(j["kt"], f.keyTaps)) return "kt: expected the keys tapped within the frame as a bit mask";
    if (j.contains("g")) {
        const json& g = j["g"];
        if (!array(g, 4) || !mask(g[0], f.pad) || !mask(g[1], f.padBefore) || !flag(g[2], f.padConnected) ||
            !number(g[3], f.stick) || f.stick < -1 || f.stick > 1)
            return "g: expected [buttons now, buttons a frame before, connected, stick from -1 to 1]";
    }
    return {};
}

// The header's stored settings: numbers that fit their kind, as the settings file holds them.
std::string readStoredSettings(const nlohmann::json& s) {
    if (!s.is_object()) return "settings: expected an object";
    for (const auto& [key, v] : s.items()) {
        // The unsigned case must come first, because is_number_integer() is true for unsigned
        // values too, and a huge one read as int64_t could wrap to a negative number that passes.
        // These limits are what lets restoreSettings() read the values as int and float.
        const bool fits = v.is_number_unsigned()  ? v.get<uint64_t>() <= uint64_t(INT32_MAX)
                          : v.is_number_integer() ? v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX
                          : v.is_number_float()   ? std::isfinite(v.get<double>()) && std::abs(v.get<double>()) <= 3.4e38
                                                  : false;
        if (!fits) return "settings/" + key + ": expected a number in range";
    }
    return {};
}

} // namespace

ReplayReader::ReplayReader(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw UsageError("--replay: cannot read " + path);
    read(in, path, true);
}

// For a stream the caller decides whether version and level files must match; the checks on the
// form of each line run either way.
ReplayReader::ReplayReader(std::istream& in, const std::string& name, bool checkOrigin) { read(in, name, checkOrigin); }

void ReplayReader::read(std::istream& in, const std::string& path, bool checkOrigin) {
    std::string line;
    size_t n = 0;
    bool haveHeader = false;
    // Captures n by reference, so the message names the line being read at that moment. Blank
    // lines are counted as well.
    auto bad = [&](const std::string& what) {
        return UsageError("--replay: " + path + ":" + std::to_string(n) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++n;
        if (line.empty()) continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) throw bad("not a JSON object");
        if (!haveHeader) {
            haveHeader = true;
            // The header has to be on the very first line; even a blank line ahead of it is
            // refused.
            if (n != 1 || !j.contains("replay") || j["replay"] != kFormat) throw bad("not a replay file");
            const std::string version = j.contains("version") && j["version"].is_string() ? j["version"].get<std::string>() : "";
            if (checkOrigin && version != JW_VERSION)
                throw UsageError("--replay: " + path + " was made by jaywalk " + version + ", this is " + JW_VERSION +
                                 "; it cannot be replayed");
            auto whole = [](const nlohmann::json& v, int64_t lo, int64_t hi) {
                return v.is_number_integer() && (v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(hi)
                                                                         : v.get<int64_t>() >= lo && v.get<int64_t>() <= hi);
            };
            if (!j.contains("command") || !j["command"].is_string()) throw bad("header: command: expected a string");
            header_.command = j["command"].get<std::string>();
            if (!j.contains("seed") || !j["seed"].is_number_unsigned()) throw bad("header: seed: expected a whole number");
            header_.seed = j["seed"].get<uint64_t>();
            if (!j.contains("scenes") || !j["scenes"].is_array()) throw bad("header: scenes: expected an array");
            for (const auto& sc : j["scenes"]) {
                if (!whole(sc, 0, INT32_MAX)) throw bad("header: scenes: expected scene indices");
                header_.scenes.push_back(int(sc.get<int64_t>()));
            }
            const nlohmann::json screen = j.value("screen", nlohmann::json());
            if (!screen.is_array() || screen.size() != 2 || !whole(screen[0], 64, 8192) || !whole(screen[1], 64, 8192))
                throw bad("header: screen: expected [width, height] of 64 to 8192 pixels");
            header_.screen = {int(screen[0].get<int64_t>()), int(screen[1].get<int64_t>())};
            // A missing run becomes null and fails the object check below, so it is required,
            // while missing settings simply mean that none were stored.
            header_.run = j.value("run", nlohmann::json());
            header_.settings = j.value("settings", nlohmann::json::object());
            if (!header_.run.is_object()) throw bad("header: run: expected an object");
            // The commands read these options as ints and doubles: a number of any size would not fit.
            for (const auto& [key, v] : header_.run.items())
                if (v.is_number() && !(std::abs(v.get<double>()) <= 1e9))
                    throw bad("header: run/" + key + ": number out of range");
            if (const std::string why = readStoredSettings(header_.settings); !why.empty()) throw bad("header: " + why);
            // Compared last, once the scene list that the hash is computed from has been read.
            if (checkOrigin && (!j.contains("hash") || j["hash"] != levelFilesHash(header_.scenes)))
                throw UsageError("--replay: " + path + " was recorded with other level files than these; it cannot "
                                                       "be replayed");
            continue;
        }
        // Results are kept apart from the frames and do not count as one when the replay is fed.
        if (j.contains("result")) {
            if (!j["result"].is_string()) throw bad("result: expected a string");
            results_.push_back(j["result"].get<std::string>());
            continue;
        }
        ReplayFrame f;
        if (const std::string why = readFrame(j, f); !why.empty()) throw bad(why);
        frames_.push_back(std::move(f));
    }
    // Reached for a file with blank lines only, too.
    if (!haveHeader) throw UsageError("--replay: " + path + " is empty");
}

// Sets up one recorded frame and returns its time step, or nothing once the frames are used up.
// The order is fixed: the state of the frame before, beginFrame(), then the present state, since
// edges come from the difference between the two.
std::optional<float> ReplayReader::feed() {
    if (atEnd()) return std::nullopt;
    const ReplayFrame& f = frames_[next_++];
    // The window's input: set a frame before and now, so edges read as they did.
    Input::reset();
    for (int i = 0; i < int(Key::Count); ++i) Input::setKey(Key(i), (f.keysBefore >> i) & 1u);
    for (int i = 0; i < int(PadButton::Count); ++i) Input::setPadButton(PadButton(i), (f.padBefore >> i) & 1u);
    // Held a frame before: it went up now, or it is held now without having gone down.
    const bool before = f.up ? !(f.down && !f.held) || f.held : f.held && !f.down;
    // With held, down, up as 0,1,1 the pointer was clicked within the frame and starts released;
    // 1,1,1 was let go and pressed again, so it starts held; 0,0,1 starts held and 1,1,0 starts
    // released.
    Input::setPointer(before, f.pointer);
    Input::beginFrame();
    // Tapped keys go down first, and the loop after this one sets them to their recorded state,
    // usually up. The other way round, a tapped key would stay down.
    for (int i = 0; i < int(Key::Count); ++i)
        if ((f.keyTaps >> i) & 1u) Input::setKey(Key(i), true);
    for (int i = 0; i < int(Key::Count); ++i) Input::setKey(Key(i), (f.keys >> i) & 1u);
    for (int i = 0; i < int(PadButton::Count); ++i) Input::setPadButton(PadButton(i), (f.pad >> i) & 1u);
    Input::setPad(f.padConnected, f.stick);
    // Here the state before equals the final one, so setting the final state alone would be no
    // change and both edges would be lost.
    if (f.down && f.up) {
        // Both edges in one frame: down then up when it ends released, else up then down.
        Input::setPointer(!f.held, f.pointer);
        Input::setPointer(f.held, f.pointer);
    } else
        Input::setPointer(f.held, f.pointer);
    // Sent straight to the interface, in recorded order, the way RecordingHands sent them.
    for (const auto& e : f.ui) {
        if (e.down) UiInput::pointerDown(e.at);
        else UiInput::pointerUp(e.at);
    }
    return f.dt;
}

void ReplayReader::restoreSettings() const {
    // Switch to settings in memory before setting anything, so that the recorded values do not
    // land in the player's own settings file.
    Settings::openInMemory();
    for (const auto& [key, v] : header_.settings.items()) {
        // The kind of JSON number picks the setter: 1 is stored as an int, 1.0 as a float.
        // is_number() holds for integers as well, so the integer test has to come first.
        if (v.is_number_integer()) Settings::SetInt(key, v.get<int>());
        else if (v.is_number()) Settings::SetFloat(key, v.get<float>());
    }
}

} // namespace jw
