#include "app/App.h"
#include "app/Stats.h"

#include <atomic>
#include <cstdlib>
#include <new>

#ifndef __EMSCRIPTEN__
#include <execinfo.h>
#endif
#include <unistd.h>

// Every heap allocation of the game counts here, so a run can show that a level's steady frames
// allocate nothing (jaywalk shot --stats).
static std::atomic<uint64_t> g_allocations{0};
// JW_TRACE_ALLOCS=<frame>: print a backtrace of every allocation made in that frame.
static std::atomic<bool> g_trace{false};

static void traceAllocation() {
    static thread_local bool inside = false;
    if (inside) return;
    inside = true;
#ifndef __EMSCRIPTEN__ // no backtraces in the browser
    void* frames[24];
    const int n = backtrace(frames, 24);
    backtrace_symbols_fd(frames, n, 2);
#endif
    // Nothing is left to do if stderr is gone: the trace is best effort.
    (void)!write(2, "--\n", 3);
    inside = false;
}

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_trace.load(std::memory_order_relaxed)) traceAllocation();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_trace.load(std::memory_order_relaxed)) traceAllocation();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
    jw::RunStats::processStart = jw::RunStats::processStartSeconds();
    jw::RunStats::allocations = &g_allocations;
    jw::RunStats::traceAllocations = &g_trace;
    return jw::runApp(argc, argv);
}
