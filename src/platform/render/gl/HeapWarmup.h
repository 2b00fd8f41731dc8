#pragma once
// Software GL keeps its render targets and textures in ordinary memory, and the first write to
// each page of a fresh allocation is a page fault: the 40-odd MB that the first picture needs
// (multisampled targets, the shadow map, the interface's shared texture) cost the game's thread
// some 25 ms of them on a virtual machine. A HeapWarmup has a worker write to that much of the
// main thread's heap while the window opens, then hands it back to the allocator, which keeps
// it and serves those allocations from pages that are already there.
//
// Made and finished on the thread that will draw: the allocator gives each thread its own heap.

#include <cstddef>
#include <thread>
#include <vector>

namespace jw {

class HeapWarmup {
public:
    explicit HeapWarmup(size_t bytes);
    ~HeapWarmup(); // finish()
    HeapWarmup(const HeapWarmup&) = delete;
    HeapWarmup& operator=(const HeapWarmup&) = delete;

    // Waits for the worker and gives the memory back; the pages stay with the process.
    void finish();

private:
    std::vector<char*> blocks_;
    std::thread worker_;
};

} // namespace jw
