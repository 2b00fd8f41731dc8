/*
 * Gives each Object a slot in a shared table, so a handle of index and generation can be checked
 * after its object has died. Construction takes a freed slot or appends one, and destruction
 * retires the generation before the slot is reused.
 */
#include "platform/core/Object.h"

#include "platform/core/Log.h"

#include <cstdio>
#include <vector>

namespace jw {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct HandleTable {
    std::vector<Slot> slots{Slot{}}; // slot 0 stays empty: the "none" handle
    std::vector<uint32_t> free;
    size_t live = 0;
};
HandleTable& table() {
    static HandleTable t;
    return t;
}
} // namespace

Object::Object() {
    auto& t = table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = uint32_t(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = this;
    handle_ = {index, t.slots[index].generation};
    ++t.live;
}

Object::~Object() {
    auto& t = table();
    Slot& s = t.slots[handle_.index];
    s.object = nullptr;
    // Outdates existing handles: after {5, 1} dies, slot 5 hands out {5, 2}, and {5, 1} resolves
    // to null even once the slot is occupied again.
    ++s.generation;
    t.free.push_back(handle_.index);
    --t.live;
}

Object* Object::resolve(ObjectHandle h) {
    if (!h.index) return nullptr;
    auto& t = table();
    if (h.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
}

size_t Object::liveCount() { return table().live; }

// Aborts the process, so it does not return to the caller.
void fatalEmptyRef(const char* typeName) {
    std::fprintf(stderr, "fatal: dereferenced an empty reference to %s\n", typeName);
    std::abort();
}

} // namespace jw
