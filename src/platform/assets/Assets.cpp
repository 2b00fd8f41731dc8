/*
 * Loads assets by path and caches them, so repeated requests share one object. A request looks in
 * its cache, then asks the prefetch workers for a finished result, and only then reads the file.
 * Typed assets go through registered loaders, while templates and data assets are built from the
 * shared JSON cache. Failures throw AssetError before the asset is cached, so a later request
 * tries again. The caches have no lock of their own.
 */
#include "platform/assets/Assets.h"

#include "platform/assets/AssetPrefetch.h"
#include "platform/assets/JsonText.h"
#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"

#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace jw {
namespace {
// The caches are keyed by "root|path", so the same relative path under another asset root is a
// separate entry. The paths map goes from an object's address back to its relative path.
struct AssetState {
    std::map<std::string, Json> json;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> loaded;
    std::map<std::string, std::shared_ptr<DataAsset>> dataAssets;
    std::unordered_map<std::type_index, Assets::Loader> loaders;
    std::unordered_map<const void*, std::string> paths;
};
AssetState& st() {
    static AssetState s;
    return s;
}

} // namespace

std::string Assets::root() { return Engine::get().assetRoot(); }
std::string Assets::fullPath(const std::string& rel) { return root() + "/" + rel; }

bool Assets::exists(const std::string& rel) {
    struct stat sb;
    return ::stat(fullPath(rel).c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

std::string Assets::readText(const std::string& rel) {
    // Any ".." is refused, even inside a file name such as "a..b.json".
    if (rel.find("..") != std::string::npos) throw AssetError(rel + ": asset paths stay inside the asset folder");
    std::ifstream in(fullPath(rel), std::ios::binary);
    if (!in) throw AssetError(rel + ": file not found");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const Json& Assets::json(const std::string& rel) {
    auto& s = st();
    const std::string key = root() + "|" + rel;
    auto it = s.json.find(key);
    if (it != s.json.end()) return it->second;
    // This can block while a worker is parsing the file. An empty result means the text is read
    // and parsed here, which also raises any error.
    std::optional<Json> ahead = AssetPrefetch::takeJson(root(), rel);
    Json j = ahead ? std::move(*ahead) : parseJsonText<Json>(readText(rel), rel);
    // Map nodes do not move on insertion, so the returned reference survives further json() calls
    // and ends only with clearCache().
    return s.json.emplace(key, std::move(j)).first->second;
}

void Assets::clearCache() {
    // Workers are stopped first, so nothing they read before the clear can be taken afterwards.
    // Loaders stay registered. Assets still held elsewhere live on, but pathOf() no longer knows
    // them.
    AssetPrefetch::stop();
    auto& s = st();
    s.json.clear();
    s.loaded.clear();
    s.dataAssets.clear();
    s.paths.clear();
}

void Assets::registerLoaderAny(std::type_index t, Loader f) { st().loaders[t] = std::move(f); }

std::shared_ptr<void> Assets::loadAny(std::type_index t, const std::string& rel) {
    auto& s = st();
    const auto key = std::make_pair(t, root() + "|" + rel);
    auto it = s.loaded.find(key);
    if (it != s.loaded.end()) return it->second;
    std::shared_ptr<void> p;
    if (t == std::type_index(typeid(Template))) {
        auto tpl = std::make_shared<Template>();
        // Validation comes before the template is filled, and its errors are joined into one
        // exception.
        const auto errors = validateSceneFile(rel);
        if (!errors.empty()) throw AssetError(joinLoadErrors(errors));
        tpl->path_ = rel;
        tpl->json_ = json(rel);
        p = tpl;
    } else {
        auto l = s.loaders.find(t);
        if (l == s.loaders.end()) throw AssetError(rel + ": no loader for this kind of asset");
        p = AssetPrefetch::take(t, root(), rel);
        if (!p) p = l->second(rel);
    }
    s.loaded[key] = p;
    // The cache entry above keeps the object alive, so its address cannot be reused by another
    // asset while this mapping exists.
    s.paths[p.get()] = rel;
    return p;
}

std::string Assets::pathOf(const void* asset) {
    auto& s = st();
    auto it = s.paths.find(asset);
    return it == s.paths.end() ? std::string() : it->second;
}

std::shared_ptr<DataAsset> Assets::loadDataAsset(const std::string& rel, const ClassInfo* expected) {
    auto& s = st();
    const std::string key = root() + "|" + rel;
    auto it = s.dataAssets.find(key);
    if (it != s.dataAssets.end()) {
        // The cache key has no class in it, so a hit must be checked against the expected class
        // too. The match is exact: a derived class does not pass for its base.
        if (expected && it->second->info_ != expected)
            throw AssetError(rel + ": holds a " + it->second->info_->name + ", expected " + expected->name);
        return it->second;
    }
    const Json& j = json(rel);
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        throw AssetError(rel + ": /type: expected the data asset's class name");
    const std::string type = j["type"].get<std::string>();
    const ClassInfo* info = Registry::find(type);
    if (!info || info->kind != ClassInfo::Kind::DataAsset)
        throw AssetError(rel + ": /type: unknown data asset class '" + type + "'");
    if (expected && info != expected)
        throw AssetError(rel + ": /type: holds a " + type + ", expected " + expected->name);
    std::shared_ptr<DataAsset> a = info->makeAsset();
    a->path_ = rel;
    a->info_ = info;
    LoadContext ctx;
    ctx.file = rel;
    info->readFields(a.get(), j, ctx, "");
    // Field errors are gathered in the context and thrown together; the half-read object is
    // dropped before it reaches the cache.
    if (!ctx.errors.empty()) throw AssetError(joinLoadErrors(ctx.errors));
    s.dataAssets[key] = a;
    s.paths[a.get()] = rel;
    return a;
}

Json Assets::saveDataAsset(const DataAsset& a) {
    Json out = Json::object();
    out["type"] = a.info_->name;
    SaveContext ctx;
    Json all = Json::object();
    a.info_->writeFields(&a, all, ctx);
    // Only fields that differ from a freshly made asset are saved: with a default of 0, a 5 is
    // written and a 0 is left out. Without a factory the defaults stay empty, so every field is
    // written.
    Json defaults = Json::object();
    if (a.info_->makeAsset) a.info_->writeFields(a.info_->makeAsset().get(), defaults, ctx);
    for (auto it = all.begin(); it != all.end(); ++it)
        if (!defaults.contains(it.key()) || defaults[it.key()] != it.value()) out[it.key()] = it.value();
    return out;
}

} // namespace jw
