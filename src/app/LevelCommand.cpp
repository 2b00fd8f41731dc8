// `jaywalk level validate|run|fmt`: the level designer's tools on scene and data files.

#include "app/Commands.h"
#include "level/LevelProgrationScriptable.h"
#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/WavCheck.h"
#include "platform/render/Font.h"
#include "platform/render/Material.h"
#include "platform/render/MeshAsset.h"
#include "platform/render/Sprite.h"
#include "platform/storage/AtomicFile.h"

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace jw {
namespace {

// Accepts paths relative to the asset folder ("scenes/UI.scene.json") or to the working
// directory ("assets/scenes/UI.scene.json", "/abs/.../x.json"); returns the asset-relative one.
std::string assetRelative(const std::string& file) {
    // The path is made absolute first and then cut by the root prefix. With a root of /w/assets
    // and a working directory of /w, "assets/scenes/UI.scene.json" becomes
    // "/w/assets/scenes/UI.scene.json" and comes back as "scenes/UI.scene.json".
    const std::string root = Assets::root();
    char cwd[4096];
    std::string abs = file;
    if (!file.empty() && file[0] != '/' && getcwd(cwd, sizeof cwd)) abs = std::string(cwd) + "/" + file;
    // Normalise "a/./b" and repeated slashes enough for the prefix test.
    auto strip = [](std::string p) {
        // Erasing two characters at "/./" leaves one slash, so "a/./b" becomes "a/b". Each pass
        // shortens the string, so both loops end. ".." is not resolved.
        for (size_t i; (i = p.find("/./")) != std::string::npos;) p.erase(i, 2);
        for (size_t i; (i = p.find("//")) != std::string::npos;) p.erase(i, 1);
        return p;
    };
    abs = strip(abs);
    // The closing slash keeps a sibling folder such as "assets2" from passing as "assets".
    const std::string r = strip(root) + "/";
    // A path under the root is returned without asking whether the file exists; a missing one
    // shows up when the caller loads it.
    if (abs.rfind(r, 0) == 0) return abs.substr(r.size());
    if (Assets::exists(file)) return file;
    throw UsageError(file + ": not a file in the asset folder " + root);
}

// Recursive: `rel` is the asset-relative prefix, ending in a slash, that grows with each folder,
// while `dir` is the real path being opened.
void listFiles(const std::string& dir, const std::string& rel, const std::string& suffix, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    // A folder that cannot be opened adds nothing and is no error. This also ends the descent for
    // a plain file without a dot in its name, which the loop below takes for a folder.
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    // readdir gives names in no fixed order; sorting keeps the order of the reports the same from
    // run to run.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        if (n == "." || n == "..") continue;
        const std::string full = dir + "/" + n;
        // The strict comparison leaves out a file whose whole name is the suffix, such as ".json".
        if (n.size() > suffix.size() && n.substr(n.size() - suffix.size()) == suffix) out.push_back(rel + n);
        else if (n.find('.') == std::string::npos) listFiles(full, rel + n + "/", suffix, out);
    }
}

// The folder alone decides, not the suffix. validateOne picks the scene checker by it, and `run`
// and `fmt` refuse whatever fails it.
bool isSceneLike(const std::string& rel) {
    return rel.rfind("scenes/", 0) == 0 || rel.rfind("templates/", 0) == 0;
}

std::vector<std::string> splitLines(const std::string& m) {
    std::vector<std::string> v;
    // A final newline adds no empty entry: "a\nb\n" gives "a" and "b", then s reaches 4, the size,
    // and the loop stops. A blank line in the middle does give an empty entry.
    for (size_t s = 0, n; s < m.size(); s = n + 1) {
        n = m.find('\n', s);
        if (n == std::string::npos) n = m.size();
        v.push_back(m.substr(s, n - s));
    }
    return v;
}

// [SECTION] Checks across files: what one file names must exist in another.

// Every scene build.json lists has its file, once.
void checkBuildList(std::vector<std::string>& errors) {
    const Json& j = Assets::json("build.json");
    // Without a `scenes` array there is nothing to walk, so this fault ends the check; the faults
    // found further down are gathered together.
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        errors.push_back("build.json: /scenes: expected an array of scene names");
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "scenes") errors.push_back("build.json: /" + it.key() + ": unknown key");
    const Json& list = j["scenes"];
    std::vector<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = "build.json: /scenes/" + std::to_string(i) + ": ";
        if (!list[i].is_string()) {
            errors.push_back(at + "expected a scene name");
            continue;
        }
        const std::string name = list[i].get<std::string>();
        const std::string file = "scenes/" + name + ".scene.json";
        // An entry gets one message at most. A name listed twice without a file is reported as
        // missing the first time and as a duplicate the second.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) errors.push_back(at + "'" + name + "' is listed twice");
        else if (!Assets::exists(file)) errors.push_back(at + "no scene file " + file);
        // Remembered even when its file is missing, so a listed "UI" without a file is not also
        // reported as unlisted below.
        seen.push_back(name);
    }
    if (std::find(seen.begin(), seen.end(), "UI") == seen.end())
        errors.push_back("build.json: /scenes: no scene named \"UI\" (the interface every level loads)");
}

// A level progression names scenes by their index in build.json: each must be a level there,
// not the boot scene (index 0) nor the interface.
void checkProgression(const LevelProgrationScriptable& p, const std::string& rel, std::vector<std::string>& errors) {
    const auto& names = SceneManager::buildList();
    for (size_t c = 0; c < p.levelProgrations.size(); ++c) {
        // Levels count from 1 here, as in the "level1" to "level5" keys of the message, while `c`
        // counts from 0.
        for (int n = 1; n <= 5; ++n) {
            const int index = p.levelProgrations[c].level(n);
            const std::string at = rel + ": /levelProgrations/" + std::to_string(c) + "/level" + std::to_string(n) + ": ";
            // With four scenes in the build list, 1 to 3 pass. The range test must come before the
            // name test, which indexes `names` with the same number.
            if (index < 1 || index >= int(names.size()))
                errors.push_back(at + "scene index " + std::to_string(index) + " is not a level of build.json (1 to " +
                                 std::to_string(int(names.size()) - 1) + ")");
            else if (names[size_t(index)] == "UI")
                errors.push_back(at + "scene index " + std::to_string(index) + " is the interface scene");
        }
    }
}

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The size test comes first because s.size() - n is unsigned and would wrap round for a string
    // shorter than the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A sound, a picture, a mesh or a font, checked by the loader the game uses: what the game
// would refuse or cut is an error here.
std::vector<std::string> validateMedia(const std::string& rel) {
    // Gives back one message at most, and an empty list when the file loads or its suffix is none
    // of these four.
    std::string error;
    if (endsWith(rel, ".ttf")) {
        if (!Font::load(rel, &error)) return {error};
    } else if (endsWith(rel, ".wav")) {
        const std::string text = Assets::readText(rel);
        const WavCheck c = checkWav(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (!c.error.empty()) return {rel + ": " + c.error};
        // A warning fails the file just as an error does; the loader itself is tried only when
        // both are empty.
        if (!c.warning.empty()) return {rel + ": " + c.warning};
        if (!AudioClip::loadWav(rel, &error)) return {error};
    } else if (endsWith(rel, ".png")) {
        if (!Sprite::load(rel, &error)) return {error};
    } else if (endsWith(rel, ".obj")) {
        if (!loadObjMesh(rel, &error)) return {error};
    }
    return {};
}

std::vector<std::string> validateOne(const std::string& rel) {
    std::vector<std::string> errors;
    try {
        // The suffix is tested before the folder, so a media file goes to its loader wherever it
        // lies, including a font outside the asset folder.
        if (endsWith(rel, ".wav") || endsWith(rel, ".png") || endsWith(rel, ".obj") || endsWith(rel, ".ttf"))
            return validateMedia(rel);
        if (isSceneLike(rel)) return validateSceneFile(rel);
        if (rel.rfind("data/", 0) == 0) {
            const auto a = Assets::loadDataAsset(rel, nullptr);
            // Loading is the whole check for other data assets; a level progression also has its
            // scene indices compared with the build list.
            if (auto* p = dynamic_cast<const LevelProgrationScriptable*>(a.get())) checkProgression(*p, rel, errors);
        } else if (rel.rfind("materials/", 0) == 0) {
            (void)Assets::load<Material>(rel);
        } else if (rel == "build.json") {
            checkBuildList(errors);
        } else {
            (void)Assets::json(rel);
        }
    } catch (const std::exception& e) {
        // One exception can carry several problems, one to a line; splitting them lets each be
        // printed as its own error.
        for (auto& l : splitLines(e.what())) errors.push_back(std::move(l));
    }
    return errors;
}

// Every file is checked, whatever the ones before it held, and the run ends with the count.
int validate(const Args& files) {
    std::vector<std::string> rels;
    size_t checked = 0;
    int bad = 0;
    if (files.empty()) {
        for (const char* sub : {"scenes", "templates", "data", "materials"})
            listFiles(Assets::root() + "/" + sub, std::string(sub) + "/", ".json", rels);
        // It lies at the asset root, which none of the listed folders covers.
        rels.push_back("build.json");
        for (const auto& [sub, suffix] : {std::pair{"audio", ".wav"}, {"sprites", ".png"}, {"meshes", ".obj"}})
            listFiles(Assets::root() + "/" + sub, std::string(sub) + "/", suffix, rels);
        rels.push_back(Font::defaultPath); // the game's font, outside the asset folder
    } else {
        for (const auto& f : files) {
            try {
                // A font is checked wherever it is: the game reads it from the system's fonts.
                rels.push_back(endsWith(f, ".ttf") ? f : assetRelative(f));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                // A name that cannot be resolved still counts as a checked, bad file, and the
                // remaining arguments go on.
                ++checked;
                ++bad;
            }
        }
    }
    for (const auto& rel : rels) {
        const auto errors = validateOne(rel);
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        ++checked;
        // Counts files, not messages: a file with three errors adds one.
        if (!errors.empty()) ++bad;
    }
    std::printf("%zu file(s) checked, %d with errors\n", checked, bad);
    return bad ? 2 : 0;
}

void writeFileAtomically(const std::string& path, const std::string& text) {
    std::string why;
    if (!replaceFileAtomically(path, text, why)) throw UsageError(path + ": not saved (" + why + ")");
}

Scene& openForEditing(const std::string& rel) {
    Engine& e = Engine::get();
    // The reset drops what an earlier file left in the engine, and edit mode is set before the
    // load so that the load already runs in it. Callers must be done with the returned scene
    // before the next reset. An AssetError passes through to them.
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
    // --seed may stand anywhere among the arguments; what is left must be exactly the file, the
    // object path and the command.
    while (!r.done()) {
        const std::string w = r.next();
        if (w == "--seed") seed = uint64_t(r.integer(w, 0, 1LL << 40));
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
        // The first component with a matching operation marked as a command wins; an operation of
        // that name without the mark is passed over.
        if (!op || !op->command) continue;
        // Seeded after the load and right before the call, so random draws made while loading
        // cannot shift the command's sequence.
        Random::InitState(seed);
        op->call(*c, nullptr);
        writeFileAtomically(Assets::fullPath(rel), saveSceneText(*scene));
        std::printf("%s: ran %s.%s on %s and saved\n", rel.c_str(), info->name.c_str(), a[2].c_str(), a[1].c_str());
        Engine::get().reset();
        return 0;
    }
    // Reached when no component had the command: nothing has been written, and the engine is
    // emptied before the error leaves.
    Engine::get().reset();
    throw UsageError(rel + ": object '" + a[1] + "' has no design-time command '" + a[2] + "'");
}

int fmt(const Args& files) {
    if (files.empty()) throw UsageError("usage: jaywalk level fmt FILE...");
    for (const auto& f : files) {
        const std::string rel = assetRelative(f);
        // Files are handled one by one, so those before a refused name have already been
        // rewritten.
        if (!isSceneLike(rel)) throw UsageError(f + ": only scene and template files are formatted");
        try {
            Scene& s = openForEditing(rel);
            // Formatting is a load followed by a save: the layout comes from saveSceneText, not
            // from the old text.
            writeFileAtomically(Assets::fullPath(rel), saveSceneText(s));
        } catch (const AssetError& e) {
            throw UsageError(e.what());
        }
        // Drops assets cached before this save, so the next file does not build on the old text of
        // one just rewritten.
        Assets::clearCache();
    }
    Engine::get().reset();
    return 0;
}

int levelCommand(const Args& args) {
    if (args.empty()) throw UsageError("usage: jaywalk level validate [FILE...] | run FILE OBJECT-PATH COMMAND | fmt FILE...");
    Log::setMinEcho(LogLevel::Warning);
    // The empty case has thrown above, so begin() + 1 is a valid start; with one argument `rest`
    // is empty.
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "validate") return validate(rest);
    if (args[0] == "run") return runCommand(rest);
    if (args[0] == "fmt") return fmt(rest);
    throw UsageError("unknown level command '" + args[0] + "' (validate, run, fmt)");
}

// Constructing this static object registers the command during start-up; levelCommand is reached
// through it and has no direct caller here.
const CommandRegistrar reg("level", "level validate [FILE...] | run FILE OBJECT-PATH COMMAND | fmt FILE...", levelCommand);

} // namespace
} // namespace jw
