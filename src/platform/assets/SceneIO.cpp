/*
 * Turns scene JSON into live objects and live objects back into JSON. Loading stages the whole
 * document outside any scene: readObject builds the tree and queues each component's JSON, then
 * stageJson reads the queued fields and throws if errors were collected. commitStaged then moves
 * the objects into a scene and registers their components, and awakeBatch runs last, after any
 * placement. Saving numbers every object first, then writes the tree without default values.
 * Copying a live object chains the two: saveObjects writes a document in memory and stageJson
 * reads it back.
 */
#include "platform/assets/SceneIO.h"

#include "platform/assets/JsonText.h"
#include "platform/assets/detail/Staging.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

#include <algorithm>
#include <unordered_set>

namespace jw {

// The one place that builds objects outside any scene and then hands them to a scene.
struct SceneIOAccess {
    static std::unique_ptr<SceneObject> make(std::string name) {
        return std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    }
    // Writes only the object's own flag. The effective state in the hierarchy is worked out later
    // by settleActive, once the parents are known.
    static void setActiveSelf(SceneObject& o, bool a) { o.activeSelf_ = a; }
    // Sets both ends of the relation directly and leaves the local transform as it is, so the
    // values read from the file stay relative to the parent. Appending keeps children in file
    // order.
    static void link(Transform& child, Transform& parent) {
        child.parent_ = &parent;
        parent.children_.push_back(&child);
    }
    static void setAuthoredEuler(Transform& t, glm::vec3 e) {
        t.authoredEuler_ = e;
        t.hasAuthoredEuler_ = true;
    }
    // Gives back the authored angles only while they still convert to exactly the current local
    // rotation. Once something has turned the object they are stale, and the caller has to write
    // the quaternion instead.
    static bool authoredEuler(const Transform& t, glm::vec3& e) {
        if (!t.hasAuthoredEuler_ || eulerToQuat(t.authoredEuler_) != t.localRot_) return false;
        e = t.authoredEuler_;
        return true;
    }
    // The component gets its owner here but is not yet known to the engine; commitStaged registers
    // it when the object is in a scene.
    static Component* attachStaged(SceneObject& o, std::unique_ptr<Component> c) {
        Component* raw = c.get();
        raw->owner_ = &o;
        Engine::livenessChanged();
        o.components_.push_back(std::move(c));
        return raw;
    }
    static void adopt(Scene& s, std::unique_ptr<SceneObject> o, bool root) {
        SceneObject* raw = o.get();
        s.adopt(std::move(o));
        if (root) s.rootAdded(raw);
    }
    // Reads the parent's effective state, so the parent must be settled first. An object with
    // active true under a parent that is inactive in the hierarchy ends up inactive too.
    static void settleActive(SceneObject& o) {
        const Transform* p = o.transform().parent();
        o.activeInHierarchy_ = o.activeSelf_ && (p ? p->gameObject().activeInHierarchy_ : true);
        Engine::livenessChanged();
    }
};

namespace detail {

namespace {

// A key that readObject learns to read must be added here as well, or files that use it are
// rejected as having an unknown key.
const std::unordered_set<std::string> kObjectKeys = {"id", "name", "tag", "active", "transform", "components", "children"};

void readTransform(const Json& j, Transform& t, LoadContext& ctx, const std::string& path) {
    if (!j.is_object()) return ctx.error(path, "expected object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string p = path + "/" + it.key();
        if (it.key() == "position") {
            glm::vec3 v(0);
            Codec<glm::vec3>::read(it.value(), v, ctx, p);
            t.setLocalPosition(v);
        } else if (it.key() == "rotation") {
            glm::quat q(1, 0, 0, 0);
            Codec<glm::quat>::read(it.value(), q, ctx, p);
            t.setLocalRotation(q);
            // Three numbers are Euler angles. They are kept beside the quaternion so that a save
            // can write the same three numbers again rather than four.
            if (it.value().is_array() && it.value().size() == 3) {
                glm::vec3 e(0);
                Codec<glm::vec3>::read(it.value(), e, ctx, p);
                SceneIOAccess::setAuthoredEuler(t, e);
            }
        } else if (it.key() == "scale") {
            glm::vec3 v(1);
            Codec<glm::vec3>::read(it.value(), v, ctx, p);
            t.setLocalScale(v);
        } else {
            ctx.error(p, "unknown transform key (position, rotation, scale)");
        }
    }
}

// Adds one object and, recursively, its subtree to st. Problems are recorded in ctx and reading
// goes on where it can, so one load reports many of them; an object without a usable id is skipped
// along with its children. Each object enters st.owned before its children, an order commitStaged
// depends on.
void readObject(const Json& j, const std::string& path, LoadContext& ctx, StagedObjects& st, Transform* parent,
                int depth) {
    if (!j.is_object()) return ctx.error(path, "expected object");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kObjectKeys.count(it.key())) ctx.error(path + "/" + it.key(), "unknown object key");
    if (!j.contains("id") || !j["id"].is_number_integer()) return ctx.error(path + "/id", "expected integer id");
    // Checked before the conversion because get<int>() narrows silently: with a 32-bit int,
    // 4294967297 would turn into id 1.
    if (!jsonIntegerFits<int>(j["id"])) return ctx.error(path + "/id", "id out of range");
    const int id = j["id"].get<int>();
    std::string name;
    if (j.contains("name")) Codec<std::string>::read(j["name"], name, ctx, path + "/name");
    auto obj = SceneIOAccess::make(name);
    SceneObject* raw = obj.get();
    raw->setFileId(id);
    // On a duplicate the map keeps the first object. The second is still built so that errors
    // further down are found, but the recorded error makes the load fail.
    if (!ctx.objects.emplace(id, raw).second) ctx.error(path + "/id", "duplicate id " + std::to_string(id));
    if (j.contains("tag")) {
        std::string tag;
        Codec<std::string>::read(j["tag"], tag, ctx, path + "/tag");
        raw->setTag(tag);
    }
    if (j.contains("active")) {
        bool a = true;
        Codec<bool>::read(j["active"], a, ctx, path + "/active");
        SceneIOAccess::setActiveSelf(*raw, a);
    }
    if (j.contains("transform")) readTransform(j["transform"], raw->transform(), ctx, path + "/transform");
    if (parent) SceneIOAccess::link(raw->transform(), *parent);
    else st.roots.push_back(raw);
    // Ownership moves to st, while raw stays valid because the object itself does not move when
    // the vector grows.
    st.owned.push_back(std::move(obj));

    if (j.contains("components")) {
        const Json& cs = j["components"];
        if (!cs.is_array()) {
            ctx.error(path + "/components", "expected array");
        } else {
            for (size_t i = 0; i < cs.size(); ++i) {
                const std::string cp = path + "/components/" + std::to_string(i);
                const Json& cj = cs[i];
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                    ctx.error(cp + "/type", "expected the component's class name");
                    continue;
                }
                const std::string type = cj["type"].get<std::string>();
                const ClassInfo* info = Registry::find(type);
                if (!info || info->kind != ClassInfo::Kind::Component) {
                    ctx.error(cp + "/type", "unknown component '" + type + "'");
                    continue;
                }
                Component* c = SceneIOAccess::attachStaged(*raw, Registry::create(*info));
                // Only queued: a field may refer to an object further on in the file that has no
                // entry in ctx.objects yet. The entry points into the JSON document, which must
                // stay alive until the fields are read.
                st.fields.push_back({c, &cj, cp});
            }
        }
    }
    // Root objects have depth 1, so with a limit of 256 an object at depth 256 may carry an empty
    // children array but not a filled one.
    if (j.contains("children")) {
        const Json& ch = j["children"];
        if (!ch.is_array()) return ctx.error(path + "/children", "expected array");
        // Loading, saving, copying and destroying walk the hierarchy recursively.
        if (depth >= kMaxChildDepth && !ch.empty())
            return ctx.error(path + "/children", "more than " + std::to_string(kMaxChildDepth) + " levels of children");
        for (size_t i = 0; i < ch.size(); ++i)
            readObject(ch[i], path + "/children/" + std::to_string(i), ctx, st, &raw->transform(), depth + 1);
    }
}

} // namespace

std::unique_ptr<StagedObjects> stageJson(const Json& j, const std::string& file, bool allowExternal) {
    auto st = std::make_unique<StagedObjects>();
    LoadContext ctx;
    ctx.file = file;
    ctx.allowExternal = allowExternal;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
        ctx.error("/objects", "expected an array of objects");
    } else {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "objects") ctx.error("/" + it.key(), "unknown key");
        const Json& objs = j["objects"];
        for (size_t i = 0; i < objs.size(); ++i) readObject(objs[i], "/objects/" + std::to_string(i), ctx, *st, nullptr, 1);
        // Fields last, so that references to any object of the file resolve.
        for (auto& f : st->fields) f.component->classInfo()->readFields(f.component, *f.json, ctx, f.path);
    }
    // Thrown only after both passes, so the message covers structure and fields together. The
    // staged objects are destroyed with st, and no scene has been touched.
    if (!ctx.errors.empty()) throw AssetError(joinLoadErrors(ctx.errors));
    // These entries point into the caller's JSON, which may be gone before the staged objects are;
    // Instantiate, for one, stages a local document.
    st->fields.clear();
    return st;
}

std::unique_ptr<StagedObjects> stageScene(const SceneData& data) { return stageJson(data.json, data.file, false); }

// Works in two passes: every object is in the scene before the first component is registered.
// Awakening is left to the caller, which may still want to place the objects. Afterwards st owns
// nothing.
std::vector<SceneObject*> commitStaged(StagedObjects& st, Scene& scene) {
    std::vector<SceneObject*> order;
    order.reserve(st.owned.size());
    const std::unordered_set<SceneObject*> roots(st.roots.begin(), st.roots.end());
    for (auto& o : st.owned) {
        SceneObject* raw = o.get();
        order.push_back(raw);
        SceneIOAccess::settleActive(*raw); // parents come before children in this order
        SceneIOAccess::adopt(scene, std::move(o), roots.count(raw) > 0);
    }
    st.owned.clear();
    Engine& e = Engine::get();
    for (SceneObject* o : order)
        for (auto& c : o->components()) e.registerComponent(c.get());
    return order;
}

} // namespace detail

// The document is copied out of the asset cache, so the result stays usable after
// Assets::clearCache().
std::shared_ptr<SceneData> readSceneData(const std::string& assetPath) {
    auto d = std::make_shared<SceneData>();
    d->file = assetPath;
    d->json = Assets::json(assetPath);
    return d;
}

void buildScene(const SceneData& data, Scene& scene) {
    auto st = detail::stageScene(data);
    Engine::get().awakeBatch(detail::commitStaged(*st, scene));
}

// An empty result means the file is good. The JSON is fetched inside the try, so a missing or
// malformed file comes back as error lines too.
std::vector<std::string> validateSceneFile(const std::string& assetPath) {
    try {
        detail::stageJson(Assets::json(assetPath), assetPath, false);
    } catch (const AssetError& e) {
        return splitLoadErrors(e.what());
    }
    return {};
}

// Always returns at least one line: an empty message gives one empty line, and "a\n" gives "a" and
// an empty line.
std::vector<std::string> splitLoadErrors(const std::string& m) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= m.size()) {
        const size_t nl = m.find('\n', start);
        lines.push_back(m.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Entries are split into lines first, since the error of a nested asset can itself hold several.
// Lines count as the same fault when the text after their last ": asset " is equal, so three
// fields failing with "x.png: missing" leave the first line with "(and 2 more uses)". Other lines
// are kept as they are, in order.
std::string joinLoadErrors(const std::vector<std::string>& errors) {
    // A broken asset that many fields use is one fault: its first use is shown with a count of
    // the others, instead of the same file's error once per use.
    static const std::string marker = ": asset ";
    std::vector<std::string> lines;
    for (const auto& e : errors)
        for (auto& l : splitLoadErrors(e)) lines.push_back(std::move(l));
    std::vector<std::string> causes;
    // Both run parallel to causes. firstLine holds an index into kept, which only grows, so the
    // index stays right until the counts are appended at the end.
    std::vector<size_t> firstLine, repeats;
    std::vector<std::string> kept;
    for (auto& l : lines) {
        const size_t at = l.rfind(marker);
        if (at == std::string::npos) {
            kept.push_back(std::move(l));
            continue;
        }
        const std::string cause = l.substr(at + marker.size());
        const auto it = std::find(causes.begin(), causes.end(), cause);
        if (it != causes.end()) {
            ++repeats[size_t(it - causes.begin())];
            continue;
        }
        causes.push_back(cause);
        firstLine.push_back(kept.size());
        repeats.push_back(0);
        kept.push_back(std::move(l));
    }
    for (size_t i = 0; i < causes.size(); ++i)
        if (repeats[i])
            kept[firstLine[i]] += " (and " + std::to_string(repeats[i]) + " more use" + (repeats[i] > 1 ? "s" : "") + ")";
    std::string m;
    for (const auto& l : kept) m += (m.empty() ? "" : "\n") + l;
    return m;
}

// [SECTION] Saving

namespace {

struct Saver {
    SaveContext& ctx;
    std::unordered_map<const ClassInfo*, Json> defaults;

    // Finds a class's default values by writing out a fresh component, once per class and save.
    // The separate context keeps that write from touching the real save's ids and warnings. A
    // class without a factory has no defaults, so all its fields are saved. The returned reference
    // survives later insertions into the map.
    const Json& defaultsOf(const ClassInfo& info) {
        auto it = defaults.find(&info);
        if (it != defaults.end()) return it->second;
        Json d = Json::object();
        if (info.makeComponent) {
            auto fresh = info.makeComponent();
            SaveContext quiet;
            info.writeFields(fresh.get(), d, quiet);
        }
        return defaults.emplace(&info, std::move(d)).first->second;
    }

    Json object(const SceneObject& o) {
        Json j = Json::object();
        // Throws std::out_of_range for an object without an id, so ctx.ids must cover the whole
        // tree before writing starts.
        j["id"] = ctx.ids.at(&o);
        j["name"] = o.name();
        if (o.tag() != "Untagged") j["tag"] = o.tag();
        if (!o.activeSelf()) j["active"] = false;
        const Transform& t = o.transform();
        Json tj = Json::object();
        if (t.localPosition() != glm::vec3(0)) tj["position"] = Codec<glm::vec3>::write(t.localPosition(), ctx);
        glm::vec3 euler;
        // Authored angles of zero are left out here and must not fall through to the quaternion
        // branch.
        if (SceneIOAccess::authoredEuler(t, euler)) {
            if (euler != glm::vec3(0)) tj["rotation"] = Codec<glm::vec3>::write(euler, ctx);
        } else if (t.localRotation() != glm::quat(1, 0, 0, 0)) {
            tj["rotation"] = Codec<glm::quat>::write(t.localRotation(), ctx);
        }
        if (t.localScale() != glm::vec3(1)) tj["scale"] = Codec<glm::vec3>::write(t.localScale(), ctx);
        if (!tj.empty()) j["transform"] = std::move(tj);
        Json cs = Json::array();
        for (const auto& c : o.components()) {
            const ClassInfo* info = c->classInfo();
            if (!info) {
                ctx.warnings.push_back(o.name() + ": a component of an unregistered class is not saved");
                continue;
            }
            Json all = Json::object();
            info->writeFields(c.get(), all, ctx);
            const Json& def = defaultsOf(*info);
            Json cj = Json::object();
            cj["type"] = info->name;
            // Writes a field only when it differs from the fresh component's. A field left out
            // takes the class's default at load time, so changing a default in code also changes
            // what existing files mean.
            for (auto it = all.begin(); it != all.end(); ++it)
                if (!def.contains(it.key()) || def[it.key()] != it.value()) cj[it.key()] = it.value();
            cs.push_back(std::move(cj));
        }
        if (!cs.empty()) j["components"] = std::move(cs);
        Json ch = Json::array();
        for (const Transform* c : t.children()) ch.push_back(object(c->gameObject()));
        if (!ch.empty()) j["children"] = std::move(ch);
        return j;
    }
};

void collectTree(const SceneObject& o, std::vector<const SceneObject*>& out) {
    out.push_back(&o);
    for (const Transform* c : o.transform().children()) collectTree(c->gameObject(), out);
}

// Keeps positive file ids that are still free and numbers the rest from above the largest one, so
// a new id cannot take one that a later object brings along. File ids 3, 0, 3 become 3, 4, 5.
void assignIds(const std::vector<SceneObject*>& roots, SaveContext& ctx) {
    std::vector<const SceneObject*> all;
    for (const SceneObject* r : roots) collectTree(*r, all);
    std::unordered_set<int> used;
    int maxId = 0;
    for (const SceneObject* o : all) maxId = std::max(maxId, o->fileId());
    for (const SceneObject* o : all) {
        int id = o->fileId();
        if (id <= 0 || !used.insert(id).second) {
            id = ++maxId;
            used.insert(id);
        }
        ctx.ids[o] = id;
    }
}

} // namespace

Json saveObjects(const std::vector<SceneObject*>& roots, SaveContext& ctx) {
    // Ids the caller has already filled in are used as they are. Otherwise all are assigned before
    // any writing, because a field can refer to an object that is written later.
    if (ctx.ids.empty()) assignIds(roots, ctx);
    Saver s{ctx, {}};
    Json arr = Json::array();
    for (const SceneObject* r : roots) arr.push_back(s.object(*r));
    Json doc = Json::object();
    doc["objects"] = std::move(arr);
    return doc;
}

std::string saveSceneText(const Scene& scene) {
    SaveContext ctx;
    Json doc = saveObjects(scene.roots(), ctx);
    for (const auto& w : ctx.warnings) Log::warn(scene.name(), ": ", w);
    return doc.dump(2) + "\n";
}

// [SECTION] Instantiate

namespace {

// The order matters: commit, parent, place, awake. Position and rotation are world values, so they
// are set after parenting, which could otherwise shift them, and components wake up with the
// object already in its final place.
SceneObject* place(detail::StagedObjects& st, const InstantiateOptions& o) {
    if (st.roots.empty()) return nullptr;
    Engine& e = Engine::get();
    Scene* scene = o.parent ? o.parent->gameObject().scene() : nullptr;
    // Also reached when the given parent is itself in no scene.
    if (!scene) scene = &e.ensureActiveScene();
    SceneObject* root = st.roots.front();
    // Copies get no file ids of their own: saving gives them fresh ones.
    for (auto& obj : st.owned) obj->setFileId(0);
    const std::vector<SceneObject*> order = detail::commitStaged(st, *scene);
    if (o.parent) root->transform().SetParent(o.parent, o.worldPositionStays);
    if (o.position) root->transform().setPosition(*o.position);
    if (o.rotation) root->transform().setRotation(*o.rotation);
    e.awakeBatch(order);
    return root;
}

} // namespace

SceneObject* Instantiate(const Template& t, const InstantiateOptions& o) {
    try {
        auto st = detail::stageJson(t.json(), t.path(), false);
        return place(*st, o);
    } catch (const AssetError& e) {
        Log::error("Instantiate: ", e.what());
        return nullptr;
    }
}

SceneObject* Instantiate(const SceneObject& original, const InstantiateOptions& o) {
    SaveContext ctx;
    ctx.copy = true;
    // The root list needs a non-const pointer; saveObjects reads the object through const
    // references.
    SceneObject* self = const_cast<SceneObject*>(&original);
    const Json doc = saveObjects({self}, ctx);
    try {
        auto st = detail::stageJson(doc, "copy of " + original.name(), true);
        // Without a parent the copy lands where the original's root would: its scene.
        InstantiateOptions opt = o;
        // The document holds the root's local transform, which is wrong once its parent is gone.
        // An original at local (1,0,0) under an unrotated, unscaled parent at (4,0,0) would be
        // copied to (1,0,0); this puts the copy at (5,0,0). Position and rotation are filled in
        // separately, so a caller may give just one.
        if (!opt.parent && !opt.position) opt.position = original.transform().position();
        if (!opt.parent && !opt.rotation) opt.rotation = original.transform().rotation();
        return place(*st, opt);
    } catch (const AssetError& e) {
        Log::error("Instantiate: ", e.what());
        return nullptr;
    }
}

} // namespace jw
