// `jaywalk level validate|run|fmt`: the level designer's tools on scene and data files.

#include "app/Commands.h"
#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace jw {
namespace {

// Accepts paths relative to the asset folder ("scenes/UI.scene.json") or to the working
// directory ("assets/scenes/UI.scene.json", "/abs/.../x.json"); returns the asset-relative one.
std::string assetRelative(const std::string& file) {
    const std::string root = Assets::root();
    char cwd[4096];
    std::string abs = file;
    if (!file.empty() && file[0] != '/' && getcwd(cwd, sizeof cwd)) abs = std::string(cwd) + "/" + file;
    // Normalise "a/./b" and repeated slashes enough for the prefix test.
    auto strip = [](std::string p) {
        for (size_t i; (i = p.find("/./")) != std::string::npos;) p.erase(i, 2);
        for (size_t i; (i = p.find("//")) != std::string::npos;) p.erase(i, 1);
        return p;
    };
    abs = strip(abs);
    const std::string r = strip(root) + "/";
    if (abs.rfind(r, 0) == 0) return abs.substr(r.size());
    if (Assets::exists(file)) return file;
    throw UsageError(file + ": not a file in the asset folder " + root);
}

void listJson(const std::string& dir, const std::string& rel, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        if (n == "." || n == "..") continue;
        const std::string full = dir + "/" + n;
        if (n.size() > 5 && n.substr(n.size() - 5) == ".json") out.push_back(rel + n);
        else if (n.find('.') == std::string::npos) listJson(full, rel + n + "/", out);
    }
}

bool isSceneLike(const std::string& rel) {
    return rel.rfind("scenes/", 0) == 0 || rel.rfind("templates/", 0) == 0;
}

std::vector<std::string> validateOne(const std::string& rel) {
    if (isSceneLike(rel)) return validateSceneFile(rel);
    if (rel.rfind("data/", 0) == 0) {
        try {
            Assets::loadDataAsset(rel, nullptr);
        } catch (const std::exception& e) {
            std::vector<std::string> v;
            std::string m = e.what();
            for (size_t s = 0, n; s < m.size(); s = n + 1) {
                n = m.find('\n', s);
                if (n == std::string::npos) n = m.size();
                v.push_back(m.substr(s, n - s));
            }
            return v;
        }
        return {};
    }
    try {
        (void)Assets::json(rel);
    } catch (const std::exception& e) {
        return {e.what()};
    }
    return {};
}

int validate(const Args& files) {
    std::vector<std::string> rels;
    if (files.empty()) {
        for (const char* sub : {"scenes", "templates", "data", "materials"})
            listJson(Assets::root() + "/" + sub, std::string(sub) + "/", rels);
        rels.push_back("build.json");
    } else {
        for (const auto& f : files) rels.push_back(assetRelative(f));
    }
    int bad = 0;
    for (const auto& rel : rels) {
        const auto errors = validateOne(rel);
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        if (!errors.empty()) ++bad;
    }
    std::printf("%zu file(s) checked, %d with errors\n", rels.size(), bad);
    return bad ? 2 : 0;
}

void writeFileAtomically(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw UsageError(path + ": cannot write");
        out << text;
        if (!out.flush()) throw UsageError(path + ": cannot write");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) throw UsageError(path + ": cannot replace");
}

Scene& openForEditing(const std::string& rel) {
    Engine& e = Engine::get();
    e.reset();
    e.setEditMode(true);
    return *e.loadSceneFileNow(rel, false);
}

int runCommand(const Args& given) {
    // The random design-time commands (the car sorter, the deactivator) draw from the engine's
    // generator: a seed rolls them again, the default repeats the last roll.
    Args a;
    uint64_t seed = 1;
    OptionReader r(given);
    while (!r.done()) {
        const std::string w = r.next();
        if (w == "--seed") seed = uint64_t(r.integer(w, 0, 1L << 40));
        else a.push_back(w);
    }
    if (a.size() != 3) throw UsageError("usage: jaywalk level run FILE OBJECT-PATH COMMAND [--seed N]");
    const std::string rel = assetRelative(a[0]);
    if (!isSceneLike(rel)) throw UsageError(a[0] + ": design-time commands run on scene or template files");
    Scene* scene = nullptr;
    try {
        scene = &openForEditing(rel);
    } catch (const AssetError& e) {
        throw UsageError(e.what());
    }
    SceneObject* obj = scene->find(a[1]);
    if (!obj) throw UsageError(rel + ": no object at path '" + a[1] + "'");
    for (const auto& c : obj->components()) {
        const ClassInfo* info = c->classInfo();
        const OpInfo* op = info ? info->findOp(a[2]) : nullptr;
        if (!op || !op->command) continue;
        Random::InitState(seed);
        op->call(*c, nullptr);
        writeFileAtomically(Assets::fullPath(rel), saveSceneText(*scene));
        std::printf("%s: ran %s.%s on %s and saved\n", rel.c_str(), info->name.c_str(), a[2].c_str(), a[1].c_str());
        Engine::get().reset();
        return 0;
    }
    Engine::get().reset();
    throw UsageError(rel + ": object '" + a[1] + "' has no design-time command '" + a[2] + "'");
}

int fmt(const Args& files) {
    if (files.empty()) throw UsageError("usage: jaywalk level fmt FILE...");
    for (const auto& f : files) {
        const std::string rel = assetRelative(f);
        if (!isSceneLike(rel)) throw UsageError(f + ": only scene and template files are formatted");
        try {
            Scene& s = openForEditing(rel);
            writeFileAtomically(Assets::fullPath(rel), saveSceneText(s));
        } catch (const AssetError& e) {
            throw UsageError(e.what());
        }
        Assets::clearCache();
    }
    Engine::get().reset();
    return 0;
}

int levelCommand(const Args& args) {
    if (args.empty()) throw UsageError("usage: jaywalk level validate [FILE...] | run FILE OBJECT-PATH COMMAND | fmt FILE...");
    Log::setMinEcho(LogLevel::Warning);
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "validate") return validate(rest);
    if (args[0] == "run") return runCommand(rest);
    if (args[0] == "fmt") return fmt(rest);
    throw UsageError("unknown level command '" + args[0] + "' (validate, run, fmt)");
}

const CommandRegistrar reg("level", "level validate [FILE...] | run FILE OBJECT-PATH COMMAND | fmt FILE...", levelCommand);

} // namespace
} // namespace jw
