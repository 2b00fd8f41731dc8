#pragma once
// How each kind of field is read from and written to JSON. Reading never throws: a bad value
// adds an error naming the file and the JSON path to the context and leaves the field as it
// was; the loader refuses the whole file when any error was recorded.

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/SceneObject.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jw {

using Json = nlohmann::ordered_json;

struct ClassInfo;
const ClassInfo* findClassInfo(std::type_index t);
void readRecord(const ClassInfo& info, void* obj, const Json& j, struct LoadContext& ctx, const std::string& path);
Json writeRecord(const ClassInfo& info, const void* obj, struct SaveContext& ctx);

// A JSON path as an error shows it: a path through hundreds of levels keeps its first and last
// steps around "/...", so the message stays one readable line.
std::string shortenJsonPath(const std::string& path);

struct LoadContext {
    std::string file; // asset-relative, for error messages
    std::unordered_map<int, SceneObject*> objects; // file id -> object being built
    bool allowExternal = false; // copies may point at live objects outside the copied tree
    std::vector<std::string> errors;
    void error(const std::string& path, const std::string& what) {
        if (errors.size() < 50) errors.push_back(file + ": " + (path.empty() ? "/" : shortenJsonPath(path)) + ": " + what);
    }
    SceneObject* objectFor(const Json& j, const std::string& path);
};

struct SaveContext {
    std::unordered_map<const SceneObject*, int> ids; // objects inside what is being written
    bool copy = false; // references outside `ids` are kept as live handles instead of dropped
    std::vector<std::string> warnings;
    Json objectRef(const SceneObject* o);
};

// Floats are written in their shortest exact form and integral values without a fraction, so a
// value survives load and save as the same text.
Json writeFloat(double v, bool isFloat32);

// A JSON integer that the field's type holds as it stands: a value that would wrap is refused.
template <class T> bool jsonIntegerFits(const Json& j) {
    if (j.is_number_unsigned()) return std::in_range<T>(j.get<uint64_t>());
    return j.is_number_integer() && std::in_range<T>(j.get<int64_t>());
}
// A float field refuses what would turn into infinity rather than keep it silently.
template <class T> bool jsonFloatFits(double d) {
    return !(d > double(std::numeric_limits<T>::max()) || d < -double(std::numeric_limits<T>::max()));
}
template <class T> std::string floatName() { return std::is_same_v<T, float> ? "float" : "double"; }

// The primary template serves registered records (plain structs): a JSON object of their fields.
template <class T, class = void> struct Codec {
    static_assert(std::is_class_v<T>, "no serializer for this field type");
    static void read(const Json& j, T& v, LoadContext& ctx, const std::string& path) {
        const ClassInfo* info = findClassInfo(typeid(T));
        if (!info) return ctx.error(path, std::string("no serializer for ") + typeid(T).name());
        readRecord(*info, &v, j, ctx, path);
    }
    static Json write(const T& v, SaveContext& ctx) {
        const ClassInfo* info = findClassInfo(typeid(T));
        return info ? writeRecord(*info, &v, ctx) : Json(nullptr);
    }
};

template <class T> struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void read(const Json& j, T& v, LoadContext& ctx, const std::string& path) {
        if constexpr (std::is_floating_point_v<T>) {
            // JSON has no infinity: the saver writes it as a word, read it back the same way.
            if (j.is_string() && (j.get<std::string>() == "inf" || j.get<std::string>() == "-inf")) {
                v = j.get<std::string>() == "inf" ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
                return;
            }
        }
        if (!j.is_number()) return ctx.error(path, "expected number");
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) return ctx.error(path, "expected integer");
            if (!jsonIntegerFits<T>(j))
                return ctx.error(path, "integer out of range (" + std::to_string(std::numeric_limits<T>::min()) +
                                           " to " + std::to_string(std::numeric_limits<T>::max()) + ")");
            v = j.get<T>();
        } else {
            const double d = j.get<double>();
            if (!jsonFloatFits<T>(d)) return ctx.error(path, "number out of the range of a " + floatName<T>());
            v = T(d);
        }
    }
    static Json write(const T& v, SaveContext&) {
        if constexpr (std::is_integral_v<T>) return Json(v);
        else return writeFloat(double(v), std::is_same_v<T, float>);
    }
};

template <> struct Codec<bool> {
    static void read(const Json& j, bool& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_boolean()) return ctx.error(path, "expected true or false");
        v = j.get<bool>();
    }
    static Json write(const bool& v, SaveContext&) { return Json(v); }
};

template <> struct Codec<std::string> {
    static void read(const Json& j, std::string& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_string()) return ctx.error(path, "expected string");
        v = j.get<std::string>();
    }
    static Json write(const std::string& v, SaveContext&) { return Json(v); }
};

template <int N, class V> struct VecCodec {
    static void read(const Json& j, V& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_array() || j.size() != size_t(N))
            return ctx.error(path, "expected an array of " + std::to_string(N) + " numbers");
        V out{};
        for (int i = 0; i < N; ++i) {
            if (!j[size_t(i)].is_number()) return ctx.error(path + "/" + std::to_string(i), "expected number");
            const double d = j[size_t(i)].get<double>();
            if (!jsonFloatFits<float>(d))
                return ctx.error(path + "/" + std::to_string(i), "number out of the range of a float");
            out[i] = float(d);
        }
        v = out;
    }
    static Json write(const V& v, SaveContext&) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(writeFloat(v[i], true));
        return a;
    }
};
template <> struct Codec<glm::vec2> : VecCodec<2, glm::vec2> {};
template <> struct Codec<glm::vec3> : VecCodec<3, glm::vec3> {};
template <> struct Codec<glm::vec4> : VecCodec<4, glm::vec4> {};

// Quaternions: [x, y, z, w], or [x, y, z] Euler degrees when read.
template <> struct Codec<glm::quat> {
    static void read(const Json& j, glm::quat& q, LoadContext& ctx, const std::string& path);
    static Json write(const glm::quat& q, SaveContext&);
};

// Enumerations are written by name; register the names once per enum type.
struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
};
void registerEnumInfo(std::type_index t, EnumInfo info);
const EnumInfo* findEnumInfo(std::type_index t);
template <class E> void registerEnum(const char* name, std::initializer_list<std::pair<const char*, E>> values) {
    EnumInfo info{name, {}};
    for (auto& [n, v] : values) info.values.emplace_back(n, int(v));
    registerEnumInfo(typeid(E), std::move(info));
}
void readEnum(std::type_index t, const Json& j, int& v, LoadContext& ctx, const std::string& path);
Json writeEnum(std::type_index t, int v);

template <class E> struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const Json& j, E& v, LoadContext& ctx, const std::string& path) {
        int i = int(v);
        readEnum(typeid(E), j, i, ctx, path);
        v = E(i);
    }
    static Json write(const E& v, SaveContext&) { return writeEnum(typeid(E), int(v)); }
};

template <class T> struct Codec<std::vector<T>> {
    static void read(const Json& j, std::vector<T>& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_array()) return ctx.error(path, "expected array");
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) Codec<T>::read(j[i], out[i], ctx, path + "/" + std::to_string(i));
        v = std::move(out);
    }
    static Json write(const std::vector<T>& v, SaveContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Codec<T>::write(e, ctx));
        return a;
    }
};

// Object references: {"ref": id}; component references add "component": "ClassName".
Component* findComponentByClass(SceneObject& o, const std::string& className);
const std::string& componentClassName(const Component& c);

template <> struct Codec<Ref<SceneObject>> {
    static void read(const Json& j, Ref<SceneObject>& v, LoadContext& ctx, const std::string& path) {
        if (j.is_null()) return v.reset();
        if (SceneObject* o = ctx.objectFor(j, path)) v = Ref<SceneObject>(o);
    }
    static Json write(const Ref<SceneObject>& v, SaveContext& ctx) { return ctx.objectRef(v.get()); }
};

template <> struct Codec<Ref<Transform>> {
    static void read(const Json& j, Ref<Transform>& v, LoadContext& ctx, const std::string& path) {
        if (j.is_null()) return v.reset();
        if (SceneObject* o = ctx.objectFor(j, path)) v = Ref<Transform>(o);
    }
    static Json write(const Ref<Transform>& v, SaveContext& ctx) {
        return ctx.objectRef(v ? &v->gameObject() : nullptr);
    }
};

template <class T> struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(const Json& j, Ref<T>& v, LoadContext& ctx, const std::string& path) {
        if (j.is_null()) return v.reset();
        SceneObject* o = ctx.objectFor(j, path);
        if (!o) return;
        if (!j.contains("component") || !j["component"].is_string())
            return ctx.error(path, "a component reference needs \"component\": \"ClassName\"");
        Component* c = findComponentByClass(*o, j["component"].get<std::string>());
        T* t = dynamic_cast<T*>(c);
        if (!t) return ctx.error(path, "object " + o->name() + " has no component " + j["component"].get<std::string>() + " of the expected class");
        v = Ref<T>(t);
    }
    static Json write(const Ref<T>& v, SaveContext& ctx) {
        if (!v) return Json(nullptr);
        Json r = ctx.objectRef(&v->gameObject());
        if (r.is_null()) return r;
        r["component"] = componentClassName(*v.get());
        return r;
    }
};

template <> struct Codec<PersistentCall> {
    static void read(const Json& j, PersistentCall& v, LoadContext& ctx, const std::string& path);
    static Json write(const PersistentCall& v, SaveContext& ctx);
};

template <> struct Codec<Event> {
    static void read(const Json& j, Event& v, LoadContext& ctx, const std::string& path) {
        Codec<std::vector<PersistentCall>>::read(j, v.persistent, ctx, path);
    }
    static Json write(const Event& v, SaveContext& ctx) {
        return Codec<std::vector<PersistentCall>>::write(v.persistent, ctx);
    }
};

} // namespace jw
