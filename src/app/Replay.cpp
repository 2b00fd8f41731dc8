#include "app/Replay.h"

#include "app/Commands.h"
#include "platform/assets/Assets.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/storage/Settings.h"
#include "platform/ui/UiInput.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

namespace jw {

namespace {

constexpr int kFormat = 1;

void fnv(uint64_t& h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

uint32_t keyMask(bool before) {
    uint32_t m = 0;
    for (int k = 0; k < int(Key::Count); ++k) {
        const Key key = Key(k);
        // A frame's readers see a key now and a frame before (and a tap within the frame, kept
        // apart); that is all there is to keep.
        const bool now = Input::keyHeld(key);
        const bool was =
            now ? !Input::keyPressed(key) : Input::keyReleased(key) && !Input::keyPressed(key);
        if (before ? was : now) m |= 1u << k;
    }
    return m;
}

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
    explicit RecordingHands(ReplayRecorder& r) : rec_(r) {}
    bool press(const char* path) override {
        const auto c = UiInput::centerOf(path);
        if (!c) return false;
        rec_.pointerEvent(true, *c);
        UiInput::pointerDown(*c);
        at_ = *c;
        return true;
    }
    void release() override {
        rec_.pointerEvent(false, at_);
        UiInput::pointerUp(at_);
    }
    bool tap(const char* path) override {
        const auto c = UiInput::centerOf(path);
        if (!c) return false;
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

std::string levelFilesHash(const std::vector<int>& scenes) {
    const auto& list = SceneManager::buildList();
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
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Assets::fullPath(dir), ec))
            if (e.is_regular_file()) files.insert(std::string(dir) + "/" + e.path().filename().string());
    }
    uint64_t h = 0xcbf29ce484222325ull;
    for (const std::string& f : files) {
        fnv(h, f);
        fnv(h, readFile(Assets::fullPath(f)));
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

nlohmann::json storedSettingsNow() {
    if (Settings::path().empty()) return nlohmann::json::object();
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
    out_ << j.dump() << '\n';
}

std::shared_ptr<BotHands> ReplayRecorder::hands() { return std::make_shared<RecordingHands>(*this); }

void ReplayRecorder::pointerEvent(bool down, glm::vec2 px) { ui_.push_back({down ? 1 : 0, px.x, px.y}); }

void ReplayRecorder::frame(float dt) {
    nlohmann::json j;
    j["dt"] = dt;
    if (!ui_.empty()) j["ui"] = std::move(ui_);
    ui_ = nlohmann::json::array();
    if (Input::pointerHeld() || Input::pointerDown() || Input::pointerUp())
        j["p"] = {int(Input::pointerHeld()), int(Input::pointerDown()), int(Input::pointerUp()), Input::pointerPosition().x,
                  Input::pointerPosition().y};
    if (const uint32_t k = keyMask(false), kb = keyMask(true); k || kb) j["k"] = {k, kb};
    uint32_t taps = 0; // keys pressed and let go within the frame
    for (int k = 0; k < int(Key::Count); ++k)
        if (Input::keyTapped(Key(k))) taps |= 1u << k;
    if (taps) j["kt"] = taps;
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
    out_.flush();
    const bool ok = bool(out_);
    out_.close();
    return ok;
}

ReplayReader::ReplayReader(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw UsageError("--replay: cannot read " + path);
    std::string line;
    size_t n = 0;
    auto bad = [&](const std::string& what) {
        return UsageError("--replay: " + path + ":" + std::to_string(n) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++n;
        if (line.empty()) continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) throw bad("not a JSON object");
        if (n == 1) {
            if (j.value("replay", 0) != kFormat) throw bad("not a replay file");
            const std::string version = j.value("version", "");
            if (version != JW_VERSION)
                throw UsageError("--replay: " + path + " was made by jaywalk " + version + ", this is " + JW_VERSION +
                                 "; it cannot be replayed");
            try {
                header_.command = j.at("command").get<std::string>();
                header_.seed = j.at("seed").get<uint64_t>();
                header_.scenes = j.at("scenes").get<std::vector<int>>();
                header_.screen = {j.at("screen").at(0).get<int>(), j.at("screen").at(1).get<int>()};
                header_.run = j.at("run");
                header_.settings = j.value("settings", nlohmann::json::object());
            } catch (const nlohmann::json::exception& e) {
                throw bad(std::string("header: ") + e.what());
            }
            if (j.value("hash", "") != levelFilesHash(header_.scenes))
                throw UsageError("--replay: " + path + " was recorded with other level files than these; it cannot "
                                                       "be replayed");
            continue;
        }
        if (j.contains("result")) {
            if (!j["result"].is_string()) throw bad("result: expected a string");
            results_.push_back(j["result"].get<std::string>());
            continue;
        }
        if (!j.contains("dt") || !j["dt"].is_number()) throw bad("dt: expected a number");
        frames_.push_back(std::move(j));
    }
    if (n == 0) throw UsageError("--replay: " + path + " is empty");
}

std::optional<float> ReplayReader::feed() {
    if (atEnd()) return std::nullopt;
    const nlohmann::json& j = frames_[next_++];
    try {
        // The window's input: set a frame before and now, so edges read as they did.
        Input::reset();
        const auto k = j.contains("k") ? j["k"] : nlohmann::json::array({0, 0});
        const auto g = j.contains("g") ? j["g"] : nlohmann::json::array({0, 0, 0, 0.0});
        const auto p = j.contains("p") ? j["p"] : nlohmann::json::array({0, 0, 0, 0.0, 0.0});
        const bool held = p[0].get<int>() != 0, down = p[1].get<int>() != 0, up = p[2].get<int>() != 0;
        const glm::vec2 pos(p[3].get<float>(), p[4].get<float>());
        for (int i = 0; i < int(Key::Count); ++i) Input::setKey(Key(i), (k[1].get<uint32_t>() >> i) & 1u);
        for (int i = 0; i < int(PadButton::Count); ++i)
            Input::setPadButton(PadButton(i), (g[1].get<uint32_t>() >> i) & 1u);
        // Held a frame before: it went up now, or it is held now without having gone down.
        const bool before = up ? !(down && !held) || held : held && !down;
        Input::setPointer(before, pos);
        Input::beginFrame();
        const uint32_t taps = j.contains("kt") ? j["kt"].get<uint32_t>() : 0u;
        for (int i = 0; i < int(Key::Count); ++i)
            if ((taps >> i) & 1u) Input::setKey(Key(i), true);
        for (int i = 0; i < int(Key::Count); ++i) Input::setKey(Key(i), (k[0].get<uint32_t>() >> i) & 1u);
        for (int i = 0; i < int(PadButton::Count); ++i)
            Input::setPadButton(PadButton(i), (g[0].get<uint32_t>() >> i) & 1u);
        Input::setPad(g[2].get<int>() != 0, g[3].get<float>());
        if (down && up) {
            // Both edges in one frame: down then up when it ends released, else up then down.
            Input::setPointer(!held, pos);
            Input::setPointer(held, pos);
        } else
            Input::setPointer(held, pos);
        if (j.contains("ui"))
            for (const auto& e : j["ui"]) {
                const glm::vec2 px(e.at(1).get<float>(), e.at(2).get<float>());
                if (e.at(0).get<int>()) UiInput::pointerDown(px);
                else UiInput::pointerUp(px);
            }
        return j["dt"].get<float>();
    } catch (const nlohmann::json::exception& e) {
        throw UsageError("--replay: frame " + std::to_string(next_) + ": " + e.what());
    }
}

void ReplayReader::restoreSettings() const {
    Settings::openInMemory();
    for (const auto& [key, v] : header_.settings.items()) {
        if (v.is_number_integer()) Settings::SetInt(key, v.get<int>());
        else if (v.is_number()) Settings::SetFloat(key, v.get<float>());
    }
}

} // namespace jw
