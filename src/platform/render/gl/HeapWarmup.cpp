#include "platform/render/gl/HeapWarmup.h"

#include <malloc.h>

#include <cstdlib>
#include <system_error>

namespace jw {

namespace {
// The allocator's own limit for serving a block from the heap rather than mapping it afresh
// (a fresh mapping would bring its page faults back); the largest texture stays under it.
constexpr size_t kHeapServedUpTo = size_t(32) << 20;
constexpr size_t kBlock = size_t(16) << 20;
constexpr size_t kPage = 4096;
} // namespace

HeapWarmup::HeapWarmup(size_t bytes) {
    // A sanitizer's allocator keeps a heap of its own, which these settings do not reach.
#if defined(M_MMAP_THRESHOLD) && !defined(__SANITIZE_ADDRESS__)
    // Large blocks from the heap, and a heap that keeps what is given back instead of returning
    // it at once; both stay for the run, as a game's working set does.
    if (!mallopt(M_MMAP_THRESHOLD, int(kHeapServedUpTo)) || !mallopt(M_TRIM_THRESHOLD, int(kHeapServedUpTo * 8)))
        return;
    for (size_t got = 0; got < bytes; got += kBlock) {
        char* b = static_cast<char*>(std::malloc(kBlock));
        if (!b) break;
        blocks_.push_back(b);
    }
    try {
        // Writes only, to blocks nobody else touches until finish(): the worker holds no lock
        // while SDL may start a helper process (a fork) meanwhile.
        worker_ = std::thread([this] {
            for (char* b : blocks_)
                for (size_t at = 0; at < kBlock; at += kPage)
                    static_cast<volatile char*>(b)[at] = 0;
        });
    } catch (const std::system_error&) {
        // No worker: the memory is handed back untouched and the first picture pays as before.
    }
#else
    (void)bytes;
#endif
}

HeapWarmup::~HeapWarmup() {
    finish();
}

void HeapWarmup::finish() {
    if (worker_.joinable()) worker_.join();
    for (char* b : blocks_)
        std::free(b);
    blocks_.clear();
}

} // namespace jw
