#pragma once
// What every run mode sets up before the first frame and tears down after the last: the user
// data folder and stored settings, the publisher package's run-mode overrides, the random seed,
// the camera and vibration hooks.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>

namespace jw {

struct BotOptions;

struct SessionOptions {
    std::string dataDir;   // empty: the platform's user data folder
    bool memoryOnly = false; // keep stored settings in memory (screenshots, benchmarks)
    std::string ads = "video"; // video | instant | none
    std::string ab;        // "MapAndBonus=on|off" or empty
    uint64_t seed = 1;
    bool waitForLock = false; // another game on the data folder: wait for it to end, not refuse
};

// Another process holds the data folder (its message says which and where the lock is).
struct DataFolderBusy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws UsageError for bad option values, DataFolderBusy when another game has the data folder
// (which this session then keeps until the process ends).
void startSession(const SessionOptions& o);

// Tears the run down, then gives a save that failed during it one more try. True when the
// stored settings are on disk (always true in memory).
bool endSession();
// endSession() for a command's last step: a save that still failed is named on stderr, and the
// command then exits with 1 ("the run finished but its progress could not be saved").
int endSessionStatus(const char* command);
// A bot's per-frame step for the window loop. `o.hands`: how it reaches the game (null: through
// the interface's pointer routing; WindowLoop::hands(): the window's keyboard and mouse).
std::function<void()> botStep(const BotOptions& o);
// A window or screen size like 540x960 (64 to 8192 pixels); UsageError naming `option` otherwise.
glm::ivec2 parseSize(const std::string& option, const std::string& value);

} // namespace jw
