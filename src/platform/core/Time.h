#pragma once
// Game time. Scaled time follows timeScale; real time does not. Inside FixedUpdate (and the
// physics step and trigger callbacks) deltaTime() is the physics step length.

#include <cstdint>

namespace jw {

struct TimeState {
    float delta = 0, unscaledDelta = 0, timeScale = 1, fixedDelta = 0.02f;
    double time = 0, realtime = 0, fixedTime = 0, accumulator = 0;
    uint64_t frame = 0;
    bool inFixed = false;
};

class Time {
public:
    static float deltaTime() { return s.inFixed ? s.fixedDelta : s.delta; }
    static float unscaledDeltaTime() { return s.unscaledDelta; }
    static float timeScale() { return s.timeScale; }
    static void setTimeScale(float v) { s.timeScale = v < 0 ? 0 : v; }
    static float fixedDeltaTime() { return s.fixedDelta; }
    static void setFixedDeltaTime(float v) { s.fixedDelta = v < 1e-5f ? 1e-5f : v; }
    static double time() { return s.time; }                 // scaled seconds since start
    static double unscaledTime() { return s.realtime; }
    static double realtimeSinceStartup() { return s.realtime; }
    static uint64_t frameCount() { return s.frame; }
    static bool inFixedStep() { return s.inFixed; }
    // A frame's scaled time is capped so that a stall does not explode the physics.
    static constexpr float kMaxDelta = 1.0f / 3.0f;

    static void reset(); // time 0, scale 1, step 0.02 s

private:
    friend class Engine;
    static inline TimeState s;
};

} // namespace jw
