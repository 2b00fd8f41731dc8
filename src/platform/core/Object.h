#pragma once
// Everything a reference can point at (scene objects, components) derives from Object and owns a
// slot in one handle table. A handle is (slot, generation): once the object is gone the slot's
// generation moves on and every handle to it reads as empty. Ref<T> is the only way one object
// keeps another across frames.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <typeinfo>
#include <type_traits>

namespace jw {

struct ObjectHandle {
    uint32_t index = 0; // 0 is "none"
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const ObjectHandle&) const = default;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectHandle handle() const { return handle_; }
    // The live object behind a handle, or null once it has been destroyed.
    static Object* resolve(ObjectHandle h);
    static size_t liveCount();

protected:
    Object();

private:
    ObjectHandle handle_;
};

[[noreturn]] void fatalEmptyRef(const char* typeName);

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : h_(p ? static_cast<const Object*>(p)->handle() : ObjectHandle{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    static Ref fromHandle(ObjectHandle h) {
        Ref r;
        r.h_ = h;
        return r;
    }

    // Null when empty or when the target no longer exists.
    T* get() const { return static_cast<T*>(Object::resolve(h_)); }
    T* operator->() const {
        T* p = get();
        if (!p) fatalEmptyRef(typeid(T).name());
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return h_ == o.h_ || (!get() && !o.get()); }
    bool operator==(const T* p) const { return get() == p; }
    ObjectHandle handle() const { return h_; }
    void reset() { h_ = {}; }

private:
    ObjectHandle h_;
};

} // namespace jw

template <class T> struct std::hash<jw::Ref<T>> {
    size_t operator()(const jw::Ref<T>& r) const {
        return std::hash<uint64_t>()((uint64_t(r.handle().index) << 32) | r.handle().generation);
    }
};
