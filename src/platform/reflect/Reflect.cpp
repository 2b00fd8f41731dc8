/*
 * Keeps the process-wide tables of classes and enumerations, and uses them to turn objects into
 * JSON and back. Registration fills the tables first; afterwards the codec templates reach a class
 * by its C++ type and walk its fields, each of which calls its own codec, so nested records
 * recurse through here. Object references go through the load or save context, which maps file ids
 * to objects in one direction and objects to ids in the other. Read problems are collected in the
 * load context with their JSON path, not thrown, so one pass can report several.
 */
#include "platform/reflect/Reflect.h"

#include "platform/core/FloatChars.h"

#include "platform/core/Component.h"
#include "platform/core/MathUtil.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

namespace jw {
namespace {
struct RegistryState {
    // Held by pointer so a ClassInfo keeps its address when the vector grows; both maps below and
    // the components made from it store that raw address.
    std::vector<std::unique_ptr<ClassInfo>> classes;
    // The transparent std::less<> lets find() search with a string_view without building a string.
    std::map<std::string, ClassInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    std::unordered_map<std::type_index, EnumInfo> enums;
};
RegistryState& reg() {
    // Built on first call, so registrations that run during static initialization find it ready
    // whatever the order of the source files.
    static RegistryState r;
    return r;
}
const std::string kUnregistered = "?";
} // namespace

ClassInfo& Registry::add(ClassInfo info) {
    auto& r = reg();
    auto p = std::make_unique<ClassInfo>(std::move(info));
    ClassInfo* raw = p.get();
    // A repeated name or type redirects lookups to the newer record; the older one stays in
    // classes, so pointers already handed out remain valid.
    r.byName[raw->name] = raw;
    r.byType[raw->type] = raw;
    r.classes.push_back(std::move(p));
    return *raw;
}

const ClassInfo* Registry::find(std::string_view name) {
    auto& r = reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ClassInfo* Registry::find(std::type_index type) {
    auto& r = reg();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::all() {
    std::vector<const ClassInfo*> v;
    for (auto& c : reg().classes) v.push_back(c.get());
    return v;
}

std::unique_ptr<Component> Registry::create(const ClassInfo& info) {
    // Null means the class has no component factory, as with a plain record.
    if (!info.makeComponent) return nullptr;
    auto c = info.makeComponent();
    // Stamped here because references, saving and operation lookup all ask the component for its
    // class record.
    c->classInfo_ = &info;
    c->callbackMask_ = info.callbackMask;
    return c;
}

const ClassInfo* findClassInfo(std::type_index t) { return Registry::find(t); }

std::string shortenJsonPath(const std::string& path) {
    constexpr size_t kHead = 8, kTail = 6; // steps kept at each end
    std::vector<size_t> slashes;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == '/') slashes.push_back(i);
    // Up to 15 steps come back unchanged. With 20 steps, the first 8 and the last 6 are kept and
    // the middle 6 become "/...".
    if (slashes.size() <= kHead + kTail + 1) return path;
    return path.substr(0, slashes[kHead]) + "/..." + path.substr(slashes[slashes.size() - kTail]);
}

const ClassInfo* ClassInfo::base() const {
    // void marks a class without a base. A base that was never registered also gives null, which
    // ends the upward walks.
    return baseType == std::type_index(typeid(void)) ? nullptr : Registry::find(baseType);
}

const FieldInfo* ClassInfo::findField(std::string_view n) const {
    // Own fields are searched before the base's, so a derived field hides an inherited one of the
    // same name.
    for (const auto& f : fields)
        if (f.name == n) return &f;
    const ClassInfo* b = base();
    return b ? b->findField(n) : nullptr;
}

const OpInfo* ClassInfo::findOp(std::string_view n) const {
    for (const auto& o : ops)
        if (o.name == n) return &o;
    const ClassInfo* b = base();
    return b ? b->findOp(n) : nullptr;
}

void ClassInfo::readFields(void* obj, const Json& j, LoadContext& ctx, const std::string& path) const {
    if (!j.is_object()) return ctx.error(path, "expected object");
    // Driven by the keys present in the JSON: a field the file omits keeps the value the object
    // already had. A bad key is recorded and the loop goes on.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "type") continue;
        const FieldInfo* f = findField(it.key());
        // Reached only when no registered field is called "enabled"; such a field takes precedence
        // over the built-in flag.
        if (!f && it.key() == "enabled" && kind == Kind::Component) {
            // Every component can be authored switched off; the loader sets the flag before
            // any callback, so a disabled component never sees OnEnable.
            bool on = true;
            Codec<bool>::read(it.value(), on, ctx, path + "/enabled");
            static_cast<Component*>(obj)->setEnabledQuietly(on);
            continue;
        }
        if (!f) {
            ctx.error(path + "/" + it.key(), "unknown field of " + name);
            continue;
        }
        f->read(obj, it.value(), ctx, path + "/" + it.key());
    }
}

void ClassInfo::writeFields(const void* obj, Json& out, SaveContext& ctx) const {
    // Base fields go first, so they lead the output and a derived field of the same name
    // overwrites the inherited value, matching findField.
    if (const ClassInfo* b = base()) b->writeFields(obj, out, ctx);
    for (const auto& f : fields) out[f.name] = f.write(obj, ctx);
    // Only the root of the class chain writes the flag, so it is written once however deep the
    // inheritance.
    if (kind == Kind::Component && !base() && !findField("enabled"))
        out["enabled"] = static_cast<const Component*>(obj)->enabled();
}

void readRecord(const ClassInfo& info, void* obj, const Json& j, LoadContext& ctx, const std::string& path) {
    info.readFields(obj, j, ctx, path);
}

Json writeRecord(const ClassInfo& info, const void* obj, SaveContext& ctx) {
    Json o = Json::object();
    info.writeFields(obj, o, ctx);
    return o;
}

Json writeFloat(double v, bool isFloat32) {
    if (!std::isfinite(v)) {
        if (std::isnan(v)) return Json(nullptr);
        return Json(v > 0 ? "inf" : "-inf");
    }
    // Below 2^24 a float holds each whole number exactly, so 3.0 is written as 3.
    if (std::abs(v) < 16777216.0 && v == std::floor(v)) return Json(int64_t(v));
    if (!isFloat32) return Json(v);
    // The shortest decimal that reads back as the same float, widened to the double it denotes.
    char buf[32];
    // 0.1f widened directly would print as 0.10000000149011612; going through its shortest text
    // gives the double 0.1 instead.
    auto res = floatToChars(buf, buf + sizeof buf, float(v));
    *res.ptr = 0;
    return Json(std::strtod(buf, nullptr));
}

void Codec<glm::quat>::read(const Json& j, glm::quat& q, LoadContext& ctx, const std::string& path) {
    if (j.is_array() && j.size() == 3) {
        glm::vec3 e;
        VecCodec<3, glm::vec3>::read(j, e, ctx, path);
        q = eulerToQuat(e);
        return;
    }
    glm::vec4 v;
    if (!j.is_array() || j.size() != 4)
        return ctx.error(path, "expected [x, y, z, w] or Euler degrees [x, y, z]");
    const size_t before = ctx.errors.size();
    VecCodec<4, glm::vec4>::read(j, v, ctx, path);
    // The glm constructor takes w first while the JSON has it last: [0, 0, 0, 1] becomes quat(1,
    // 0, 0, 0), the identity.
    if (ctx.errors.size() == before) q = glm::quat(v.w, v.x, v.y, v.z);
}

Json Codec<glm::quat>::write(const glm::quat& q, SaveContext& ctx) {
    return VecCodec<4, glm::vec4>::write(glm::vec4(q.x, q.y, q.z, q.w), ctx);
}

void registerEnumInfo(std::type_index t, EnumInfo info) { reg().enums[t] = std::move(info); }

const EnumInfo* findEnumInfo(std::type_index t) {
    auto& e = reg().enums;
    auto it = e.find(t);
    return it == e.end() ? nullptr : &it->second;
}

void readEnum(std::type_index t, const Json& j, int& v, LoadContext& ctx, const std::string& path) {
    const EnumInfo* info = findEnumInfo(t);
    if (!info) return ctx.error(path, "enumeration without registered names");
    if (!j.is_string()) return ctx.error(path, "expected one of the names of " + info->name);
    const std::string s = j.get<std::string>();
    for (const auto& [n, val] : info->values)
        if (n == s) {
            v = val;
            return;
        }
    // No name matched: v stays untouched and the error lists the accepted names.
    std::string names;
    for (const auto& [n, val] : info->values) names += (names.empty() ? "" : ", ") + n;
    ctx.error(path, "'" + s + "' is not a " + info->name + " (" + names + ")");
}

Json writeEnum(std::type_index t, int v) {
    const EnumInfo* info = findEnumInfo(t);
    if (info)
        for (const auto& [n, val] : info->values)
            if (val == v) return Json(n);
    return Json(v);
}

SceneObject* LoadContext::objectFor(const Json& j, const std::string& path) {
    if (!j.is_object()) {
        error(path, "expected a reference {\"ref\": id}");
        return nullptr;
    }
    // Live handles count only when the context allows them; a malformed one falls through to the
    // "ref" check and is reported there.
    if (j.contains("ext") && allowExternal) {
        const Json& e = j["ext"];
        if (e.is_array() && e.size() == 2 && jsonIntegerFits<uint32_t>(e[0]) && jsonIntegerFits<uint32_t>(e[1])) {
            ObjectHandle h{e[0].get<uint32_t>(), e[1].get<uint32_t>()};
            // A handle that no longer resolves to a scene object gives null without an error, and
            // the reference codecs then leave their field as it was.
            return dynamic_cast<SceneObject*>(Object::resolve(h)); // may be gone: empty
        }
    }
    if (!j.contains("ref") || !j["ref"].is_number_integer()) {
        error(path, "expected a reference {\"ref\": id}");
        return nullptr;
    }
    // Checked before the conversion, since an id such as 4294967297 would otherwise wrap to 1 and
    // could name the wrong object.
    if (!jsonIntegerFits<int>(j["ref"])) {
        error(path + "/ref", "id out of range");
        return nullptr;
    }
    const int id = j["ref"].get<int>();
    auto it = objects.find(id);
    if (it == objects.end()) {
        error(path, "dangling reference to id " + std::to_string(id));
        return nullptr;
    }
    return it->second;
}

Json SaveContext::objectRef(const SceneObject* o) {
    if (!o) return Json(nullptr);
    auto it = ids.find(o);
    // Ids are tried before live handles, so a reference inside a copied tree leads to the copied
    // object and not to the original.
    if (it != ids.end()) return Json{{"ref", it->second}};
    if (copy) return Json{{"ext", {o->handle().index, o->handle().generation}}};
    warnings.push_back("reference to " + o->name() + " outside the saved scene was dropped");
    return Json(nullptr);
}

Component* findComponentByClass(SceneObject& o, const std::string& className) {
    for (const auto& c : o.components()) {
        // Climbing the bases lets a reference name a base class; the first match in component
        // order wins.
        for (const ClassInfo* i = c->classInfo(); i; i = i->base())
            if (i->name == className) return c.get();
    }
    return nullptr;
}

const std::string& componentClassName(const Component& c) {
    // Returns a reference, so the fallback has to be a long-lived string and not a temporary.
    return c.classInfo() ? c.classInfo()->name : kUnregistered;
}

void Codec<PersistentCall>::read(const Json& j, PersistentCall& v, LoadContext& ctx, const std::string& path) {
    if (!j.is_object() || !j.contains("target") || !j.contains("op") || !j["op"].is_string())
        return ctx.error(path, "expected {\"target\": {\"ref\": id, \"component\": ...}, \"op\": name}");
    Ref<Component> target;
    Codec<Ref<Component>>::read(j["target"], target, ctx, path + "/target");
    v.target = target;
    v.op = j["op"].get<std::string>();
    // The operation can be checked only against a resolved target. A null target is accepted with
    // its name unchecked, while a misspelled operation on a real one is reported at load, not when
    // the event fires.
    if (Component* c = target.get()) {
        const ClassInfo* info = c->classInfo();
        if (!info || !info->findOp(v.op))
            ctx.error(path + "/op", "no operation '" + v.op + "' on " + componentClassName(*c));
    }
}

Json Codec<PersistentCall>::write(const PersistentCall& v, SaveContext& ctx) {
    Json o = Json::object();
    o["target"] = Codec<Ref<Component>>::write(v.target, ctx);
    o["op"] = v.op;
    return o;
}

} // namespace jw
