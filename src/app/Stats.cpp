#include "app/Stats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace jw {

double RunStats::nowSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double RunStats::processStartSeconds() {
    // The kernel's own start time of the process (in clock ticks since boot), so the dynamic
    // linker's and the static initialisers' work before main() count too.
    const double now = nowSeconds();
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return now;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')'); // the command name may hold spaces and brackets
    unsigned long long ticks = 0;
    // After the name: state, then 18 more fields before the start time.
    if (!p || std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                          &ticks) != 1)
        return now;
    timespec boot;
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double sinceBoot = double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9;
    const double age = sinceBoot - double(ticks) / double(sysconf(_SC_CLK_TCK));
    // Subtracting the age moves the start onto the monotonic clock: a process 0.2 s old gives now
    // - 0.2. A negative age, or one of 60 s or more, is rejected and now stands in.
    return age >= 0 && age < 60 ? now - age : now;
}

double RunStats::threadCpuSeconds() {
    timespec t;
#ifdef __EMSCRIPTEN__ // the page has one thread, and no clock of its own time
    clock_gettime(CLOCK_MONOTONIC, &t);
#else
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
#endif
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Picks the nearest rank without interpolating, sorting a copy so the caller's order survives.
// Four values at p = 0.5 give index size_t(1.5 + 0.5) = 2, the third smallest.
static double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

std::string RunStats::json() const {
    const size_t half = cpuMs.size() / 2;
    std::vector<double> steady(cpuMs.begin() + long(half), cpuMs.end());
    // The clamp keeps the start iterator inside logicMs should it hold fewer samples than cpuMs.
    std::vector<double> steadyLogic(logicMs.begin() + long(std::min(half, logicMs.size())), logicMs.end());
    uint64_t steadyAllocs = 0, maxAllocs = 0, framesWithAllocs = 0;
    for (size_t i = half; i < allocs.size(); ++i) {
        steadyAllocs += allocs[i];
        maxAllocs = std::max(maxAllocs, allocs[i]);
        framesWithAllocs += allocs[i] > 0;
    }
    // At least 1, so a run without samples divides 0 by 1.
    const size_t n = allocs.size() > half ? allocs.size() - half : 1;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"first_frame_ms\":%.1f,\"frames\":%zu,\"cpu_ms_median\":%.3f,\"cpu_ms_p95\":%.3f,\"logic_ms_median\":%.3f,"
                  "\"allocs_per_frame\":%.2f,\"allocs_max_frame\":%llu,\"frames_with_allocs\":%llu,\"alloc_counting\":%s,"
                  "\"draw_calls\":%d,\"triangles\":%d,\"shadow_triangles\":%d,\"ui_quads\":%d}",
                  firstFrameMs, cpuMs.size(), percentile(steady, 0.5), percentile(steady, 0.95), percentile(steadyLogic, 0.5),
                  double(steadyAllocs) / double(n), (unsigned long long)maxAllocs, (unsigned long long)framesWithAllocs,
                  allocations ? "true" : "false", drawCalls, triangles, shadowTriangles, uiQuads);
    return buf;
}

} // namespace jw
