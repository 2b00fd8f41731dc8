#pragma once
// Figures of a windowed run: time from process start to the first frame on screen, main-thread
// CPU time per frame (game logic, physics and issuing the draw calls) and heap allocations per
// frame. The allocation count exists only in the jaywalk executable (main.cpp installs it).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace jw {

struct RunStats {
    static inline std::atomic<uint64_t>* allocations = nullptr; // set by main.cpp
    static inline std::atomic<bool>* traceAllocations = nullptr; // set by main.cpp
    static inline double processStart = 0;                     // seconds, steady clock (main.cpp)

    static double nowSeconds();      // steady clock
    // When the process started, on the steady clock (to 10 ms: the kernel counts in ticks).
    static double processStartSeconds();
    static double threadCpuSeconds();
    static uint64_t allocationCount() { return allocations ? allocations->load(std::memory_order_relaxed) : 0; }

    double firstFrameMs = -1;
    std::vector<double> cpuMs;        // per frame
    std::vector<double> logicMs;      // of which the engine's frame (logic, physics, sound)
    std::vector<uint64_t> allocs;     // per frame
    // What the last frame drew: world + shadow + interface draw calls, world triangles (the
    // shadow pass's counted apart), interface quads.
    int drawCalls = 0, triangles = 0, shadowTriangles = 0, uiQuads = 0;
    // One JSON object; the steady state is the second half of the frames.
    std::string json() const;
};

} // namespace jw
