#pragma once
// Device vibration. Every request is recorded (tests and the bot read the record); the app may
// set a hook that turns each request into gamepad rumble. Headless, nothing else happens: a
// device without a vibrator simply does not vibrate. Overlapping requests are all passed on as
// they come; the rumble back end lets the later one replace the earlier.

#include <cstdint>
#include <functional>
#include <vector>

namespace jw {

struct VibrationRequest {
    enum class Kind : uint8_t { Vibrate, Cancel } kind = Kind::Vibrate;
    long milliseconds = 0;  // 0 for a cancel
    double realtime = 0;    // Time::realtimeSinceStartup() when it was asked for
    uint64_t frame = 0;     // Time::frameCount() when it was asked for
};

class Vibration {
public:
    static void vibrate(long milliseconds);
    static void cancel();

    // Every request since the last clearRecord(), oldest first. Bounded: past kMaxRecord
    // entries the oldest half is dropped (totalRequests() keeps counting).
    static const std::vector<VibrationRequest>& record();
    static void clearRecord();
    static uint64_t totalRequests();
    static constexpr size_t kMaxRecord = 4096;

    // Called for every request after it is recorded; empty to turn the hook off.
    using Hook = std::function<void(const VibrationRequest&)>;
    static void setHook(Hook hook);
};

} // namespace jw
