#include "platform/render/gl/HeapWarmup.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace jw;

namespace {
// The share of the pages of [p, p + bytes) that are already in memory.
double residentShare(const void* p, size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(p) + page - 1) / page * page;
    const uintptr_t to = (uintptr_t(p) + bytes) / page * page;
    std::vector<unsigned char> in((to - from) / page);
    if (in.empty() || mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return -1;
    size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return double(n) / double(in.size());
}
} // namespace

// A texture-sized block asked for after the warm-up lands on pages that are already there,
// where a fresh block would have none of them yet.
TEST(HeapWarmup, ATextureSizedBlockFindsItsPagesAlreadyThere) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
    { HeapWarmup warm(size_t(64) << 20); }
    const size_t bytes = size_t(22) << 20; // an interface page with its smaller levels
    void* block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_GT(residentShare(block, bytes), 0.95);
    std::free(block);
}
