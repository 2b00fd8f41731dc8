#pragma once
// The asset database: files under the asset root, loaded once and shared. Paths are relative to
// the root ("data/level_progression.json", "templates/Car.json", "sprites/coin.png").
// Loaders are registered per type by the module that owns the type (sprites and materials by
// render, clips by audio); data assets and templates are handled here.

#include "platform/reflect/Reflect.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace jw {

// One clear message per failure: "<file>: <json path>: <what>" (several lines when several).
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Authored data objects (the level progression and the like). Read-only at run time unless a
// class says otherwise.
class DataAsset {
public:
    virtual ~DataAsset() = default;
    const std::string& assetPath() const { return path_; }
    const ClassInfo* classInfo() const { return info_; }

private:
    friend class Assets;
    std::string path_;
    const ClassInfo* info_ = nullptr;
};

// A template object file: parsed and checked once, copied into scenes by Instantiate.
class Template {
public:
    const std::string& path() const { return path_; }
    const Json& json() const { return json_; }

private:
    friend class Assets;
    std::string path_;
    Json json_;
};

class Assets {
public:
    static std::string root();                    // absolute asset folder
    static std::string fullPath(const std::string& rel);
    static bool exists(const std::string& rel);
    // The parsed JSON of a file (cached); throws AssetError on a missing or malformed file.
    static const Json& json(const std::string& rel);
    static std::string readText(const std::string& rel);

    template <class T> static std::shared_ptr<T> load(const std::string& rel) {
        return std::static_pointer_cast<T>(loadAny(typeid(T), rel));
    }
    using Loader = std::function<std::shared_ptr<void>(const std::string& rel)>;
    template <class T> static void registerLoader(std::function<std::shared_ptr<T>(const std::string&)> f) {
        registerLoaderAny(typeid(T), [f](const std::string& rel) { return std::static_pointer_cast<void>(f(rel)); });
    }
    // Data asset of any registered class, or of class T (AssetError when the file holds another).
    static std::shared_ptr<DataAsset> loadDataAsset(const std::string& rel, const ClassInfo* expected);
    static Json saveDataAsset(const DataAsset& a);
    // Forget every cached file (tests that edit assets).
    static void clearCache();

    static std::shared_ptr<void> loadAny(std::type_index t, const std::string& rel);
    static void registerLoaderAny(std::type_index t, Loader f);
    static std::string pathOf(const void* asset); // the path an asset was loaded from, or ""
};

// A reference to an asset file: {"asset": "path"}. Empty when unset.
template <class T> class AssetRef {
public:
    AssetRef() = default;
    explicit AssetRef(std::shared_ptr<T> p, std::string path = {}) : ptr_(std::move(p)), path_(std::move(path)) {}
    T* get() const { return ptr_.get(); }
    T* operator->() const { return ptr_.get(); }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return bool(ptr_); }
    const std::string& path() const { return path_; }
    const std::shared_ptr<T>& shared() const { return ptr_; }

private:
    std::shared_ptr<T> ptr_;
    std::string path_;
};

template <class T> struct Codec<AssetRef<T>> {
    static void read(const Json& j, AssetRef<T>& v, LoadContext& ctx, const std::string& path) {
        if (j.is_null()) {
            v = {};
            return;
        }
        if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
            return ctx.error(path, "expected an asset reference {\"asset\": \"path\"}");
        const std::string rel = j["asset"].get<std::string>();
        try {
            std::shared_ptr<T> p;
            if constexpr (std::is_base_of_v<DataAsset, T>)
                p = std::static_pointer_cast<T>(Assets::loadDataAsset(rel, findClassInfo(typeid(T))));
            else
                p = Assets::load<T>(rel);
            if (!p) return ctx.error(path, "cannot load asset " + rel);
            v = AssetRef<T>(std::move(p), rel);
        } catch (const std::exception& e) {
            ctx.error(path, std::string("asset ") + rel + ": " + e.what());
        }
    }
    static Json write(const AssetRef<T>& v, SaveContext&) {
        if (!v) return Json(nullptr);
        return Json{{"asset", v.path()}};
    }
};

} // namespace jw
