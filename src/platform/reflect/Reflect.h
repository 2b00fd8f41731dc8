#pragma once
// Reflection by registration: the only reflection there is. A class registers its serialized
// fields, its bindable operations (called by name from interface controls, events, delayed
// calls) and its design-time commands (run by the level tool), in its own .cpp:
//
//   JW_REGISTRATION {
//       registerComponent<CarMoverForworder>("CarMoverForworder")
//           .field("time", &CarMoverForworder::time)
//           .field("startPosition", &CarMoverForworder::startPosition)
//           .op("SetSpeedAndMove", &CarMoverForworder::SetSpeedAndMove)
//           .command("SetStartPoint", &CarMoverForworder::SetStartPoint);
//   }
//
// Fields may be numbers, bools, strings, glm vectors, quaternions, registered enums, std::vector
// of fields, Ref<SceneObject> / Ref<Transform> / Ref<SomeComponent>, AssetRef<T>, Event,
// PersistentCall, and registered records (plain structs with their own field list).

#include "platform/reflect/Codec.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace jw {

class Component;
class DataAsset;

struct FieldInfo {
    std::string name;
    std::function<void(void* obj, const Json& j, LoadContext& ctx, const std::string& path)> read;
    std::function<Json(const void* obj, SaveContext& ctx)> write;
};

struct OpInfo {
    std::string name;
    bool command = false; // design-time command (the level tool); also callable as an op
    int arity = 0;        // 0 or 1 argument (number, bool or string)
    std::function<void(Component& c, const Json* arg)> call;
};

struct ClassInfo {
    enum class Kind { Component, DataAsset, Record };
    std::string name;
    Kind kind = Kind::Component;
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::function<std::unique_ptr<Component>()> makeComponent;
    std::function<std::shared_ptr<DataAsset>()> makeAsset;
    uint32_t callbackMask = 0;
    std::type_index baseType = typeid(void); // a registered base class whose fields come first

    const ClassInfo* base() const;
    const FieldInfo* findField(std::string_view n) const;
    const OpInfo* findOp(std::string_view n) const;
    // Fields read from a JSON object; unknown keys are errors ("type" is skipped).
    void readFields(void* obj, const Json& j, LoadContext& ctx, const std::string& path) const;
    void writeFields(const void* obj, Json& out, SaveContext& ctx) const;
};

class Registry {
public:
    static ClassInfo& add(ClassInfo info);
    static const ClassInfo* find(std::string_view name);
    static const ClassInfo* find(std::type_index type);
    static std::vector<const ClassInfo*> all();
    static std::unique_ptr<Component> create(const ClassInfo& info);
};

template <class C> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class M> ClassBuilder& field(const char* name, M C::*member) {
        info_.fields.push_back(FieldInfo{
            name,
            [member](void* obj, const Json& j, LoadContext& ctx, const std::string& path) {
                Codec<M>::read(j, static_cast<C*>(obj)->*member, ctx, path);
            },
            [member](const void* obj, SaveContext& ctx) {
                return Codec<M>::write(static_cast<const C*>(obj)->*member, ctx);
            }});
        return *this;
    }
    // A field read and written through accessors (a property).
    template <class V> ClassBuilder& property(const char* name, V (C::*get)() const, void (C::*set)(V)) {
        info_.fields.push_back(FieldInfo{
            name,
            [get, set](void* obj, const Json& j, LoadContext& ctx, const std::string& path) {
                std::decay_t<V> v = (static_cast<C*>(obj)->*get)();
                Codec<std::decay_t<V>>::read(j, v, ctx, path);
                (static_cast<C*>(obj)->*set)(v);
            },
            [get](const void* obj, SaveContext& ctx) {
                return Codec<std::decay_t<V>>::write((static_cast<const C*>(obj)->*get)(), ctx);
            }});
        return *this;
    }
    template <class R> ClassBuilder& op(const char* name, R (C::*fn)()) {
        addOp(name, false, 0, [fn](Component& c, const Json*) { (static_cast<C&>(c).*fn)(); });
        return *this;
    }
    template <class R, class A> ClassBuilder& op(const char* name, R (C::*fn)(A)) {
        addOp(name, false, 1, [fn](Component& c, const Json* arg) {
            std::decay_t<A> v{};
            if (arg) readArg(*arg, v);
            (static_cast<C&>(c).*fn)(v);
        });
        return *this;
    }
    template <class R> ClassBuilder& command(const char* name, R (C::*fn)()) {
        addOp(name, true, 0, [fn](Component& c, const Json*) { (static_cast<C&>(c).*fn)(); });
        return *this;
    }

private:
    template <class V> static void readArg(const Json& j, V& v) {
        if constexpr (std::is_same_v<V, bool>) v = j.is_boolean() ? j.get<bool>() : false;
        else if constexpr (std::is_arithmetic_v<V>) v = j.is_number() ? j.get<V>() : V{};
        else if constexpr (std::is_same_v<V, std::string>) v = j.is_string() ? j.get<std::string>() : "";
        else static_assert(sizeof(V) == 0, "operation arguments are numbers, bools or strings");
    }
    void addOp(const char* name, bool cmd, int arity, std::function<void(Component&, const Json*)> f) {
        info_.ops.push_back(OpInfo{name, cmd, arity, std::move(f)});
    }
    ClassInfo& info_;
};

template <class C> ClassBuilder<C> registerComponent(const char* name) {
    static_assert(std::is_base_of_v<Component, C>);
    ClassInfo info;
    info.name = name;
    info.kind = ClassInfo::Kind::Component;
    info.type = typeid(C);
    info.callbackMask = callbackMaskOf<C>();
    info.makeComponent = [] { return std::unique_ptr<Component>(new C()); };
    return ClassBuilder<C>(Registry::add(std::move(info)));
}

// A class that extends a registered component keeps its base's fields and operations (looked up
// when used, so registration order does not matter).
template <class C, class Base> ClassBuilder<C> registerComponentDerived(const char* name) {
    static_assert(std::is_base_of_v<Base, C>);
    auto b = registerComponent<C>(name);
    const_cast<ClassInfo*>(Registry::find(typeid(C)))->baseType = typeid(Base);
    return b;
}

template <class C> ClassBuilder<C> registerDataAsset(const char* name) {
    static_assert(std::is_base_of_v<DataAsset, C>);
    ClassInfo info;
    info.name = name;
    info.kind = ClassInfo::Kind::DataAsset;
    info.type = typeid(C);
    info.makeAsset = [] { return std::shared_ptr<DataAsset>(new C()); };
    return ClassBuilder<C>(Registry::add(std::move(info)));
}

template <class R> ClassBuilder<R> registerRecord(const char* name) {
    ClassInfo info;
    info.name = name;
    info.kind = ClassInfo::Kind::Record;
    info.type = typeid(R);
    return ClassBuilder<R>(Registry::add(std::move(info)));
}

// Runs the block once at program start; one per .cpp file.
#define JW_REGISTRATION                                                                            \
    static void jwRegistration();                                                                  \
    [[maybe_unused]] static const bool jwRegistered = (jwRegistration(), true);                    \
    static void jwRegistration()

} // namespace jw
