#pragma once
// Replays: a run's inputs written as JSON lines (`--record FILE`), and the same run played
// again from them (`sim --replay FILE`, `shot --replay FILE`). A run is deterministic given its
// options, its seed and the input of every frame, so that is all a replay holds:
//
//   {"replay":1,"version":"0.4.0","command":"sim","seed":7,"scenes":[2],"hash":"5c0e..",
//    "screen":[540,960],"run":{...the command's options...},"settings":{...stored at the start}}
//   {"dt":0.016666668,"ui":[[1,270,811.5],[0,270,811.5]],"p":[1,1,0,270,811.5],"k":[3,1],"g":[..]}
//   ...one line per frame the engine ran, in order...
//   {"result":"{\"level\":\"0-2\",...}"}              after the frame that decided a level
//
// Per frame: "dt" the frame time; "ui" the presses (1) and releases (0) a bot's finger sent
// through the interface's routing before the frame, at window pixels; "p" the window's pointer
// (held, went down, went up, x, y), "k" and "g" its keys and gamepad (bit masks now and a frame
// before; the pad's connection and stick) as the frame read them. Fields holding nothing are
// left out. "hash" covers the files the run's levels are made of: a replay of another version
// or of changed level files is refused in one line (exit 2) instead of drifting apart unseen.

#include "app/Bot.h"

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace jw {

struct ReplayHeader {
    std::string command;     // sim | play | shot
    uint64_t seed = 1;
    std::vector<int> scenes; // the levels the run loads itself (empty: it boots and may reach any)
    glm::ivec2 screen{540, 960};
    nlohmann::json run = nlohmann::json::object();      // the command's own options
    nlohmann::json settings = nlohmann::json::object(); // stored settings when the run began
};

// FNV-1a over the build list, the scenes (all of them when `scenes` is empty, else those and the
// boot and interface scenes), the templates and the data assets.
std::string levelFilesHash(const std::vector<int>& scenes);

// The stored settings as they are now (empty when they are kept in memory).
nlohmann::json storedSettingsNow();

class ReplayRecorder {
public:
    // UsageError when the file cannot be written.
    ReplayRecorder(const std::string& path, ReplayHeader header);
    // Hands that press through the interface's routing, as the bot's default ones, and note
    // every press for the frame to come.
    std::shared_ptr<BotHands> hands();
    void pointerEvent(bool down, glm::vec2 px);
    // Right before the engine runs a frame: its time and the window input it will read.
    void frame(float dt);
    void result(const std::string& line);
    // False when writing failed at some point (the file is then not a whole replay).
    bool close();

private:
    std::ofstream out_;
    std::string path_;
    nlohmann::json ui_ = nlohmann::json::array();
};

// One frame's input as the file holds it, every field checked when the file is read.
struct ReplayFrame {
    float dt = 0;
    struct UiEvent {
        bool down = false;
        glm::vec2 at{0};
    };
    std::vector<UiEvent> ui;
    bool held = false, down = false, up = false; // the window's pointer
    glm::vec2 pointer{0};
    uint32_t keys = 0, keysBefore = 0;
    uint32_t keyTaps = 0; // keys pressed and released within the frame
    uint32_t pad = 0, padBefore = 0;
    bool padConnected = false;
    float stick = 0;
};

class ReplayReader {
public:
    // Reads and checks the whole file. UsageError (one line) when it is missing or not a replay,
    // or was made by another version or from other level files.
    explicit ReplayReader(const std::string& path);
    // The same from text already read; `checkOrigin` false skips the version and level-file
    // checks (the fuzz target reads replays of any origin).
    ReplayReader(std::istream& in, const std::string& name, bool checkOrigin);
    const ReplayHeader& header() const { return header_; }
    size_t frames() const { return frames_.size(); }
    // Puts the next frame's input in place (interface presses sent, window input set) and
    // returns its frame time; empty when the replay has no more frames.
    std::optional<float> feed();
    bool atEnd() const { return next_ >= frames_.size(); }
    // The result lines the run wrote, in order.
    const std::vector<std::string>& results() const { return results_; }
    // Stored settings as the recorded run began, in memory.
    void restoreSettings() const;

private:
    void read(std::istream& in, const std::string& name, bool checkOrigin);

    ReplayHeader header_;
    std::vector<ReplayFrame> frames_;
    std::vector<std::string> results_;
    size_t next_ = 0;
};

} // namespace jw
