/*
 * Translates between level names and scene indices in both directions. Both ways consult the level
 * progression asset first for "C-N" and turn to the build list for plain scene names. The asset is
 * fetched through one helper that turns a load failure into null plus a message.
 */
#include "app/LevelNames.h"

#include "level/LevelProgrationScriptable.h"
#include "platform/core/SceneManager.h"

#include <cstdio>

namespace jw {
namespace {

constexpr const char* kProgression = "data/level_progression.json";

// The shipped level progression (null, with `error` set, when it cannot be read).
const LevelProgrationScriptable* progression(std::string* error) {
    try {
        // Data assets are cached for the whole process, so the pointer stays good.
        const auto a = Assets::loadDataAsset(kProgression, Registry::find(typeid(LevelProgrationScriptable)));
        // The cast is unchecked: it relies on the class passed to the load above.
        return static_cast<const LevelProgrationScriptable*>(a.get());
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

} // namespace

std::optional<int> sceneIndexOfLevel(const std::string& name, std::string* error) {
    int c = -1, n = -1;
    char tail = 0;
    // The extra %c catches trailing text: "0-1" converts two items, "0-1x" three and "StreetTest"
    // none, so the last two are looked up as scene names.
    if (std::sscanf(name.c_str(), "%d-%d%c", &c, &n, &tail) == 2) {
        const LevelProgrationScriptable* p = progression(error);
        if (!p) return std::nullopt;
        if (c < 0 || c >= p->countryCount() || n < 1 || n > 5) {
            if (error)
                *error = "no level '" + name + "' (countries 0 to " + std::to_string(p->countryCount() - 1) +
                         ", levels 1 to 5)";
            return std::nullopt;
        }
        return p->sceneIndex(c, n);
    }
    const int index = SceneManager::buildIndexOf(name);
    if (index < 0) {
        if (error) *error = "no level or scene named '" + name + "' (write C-N, e.g. 0-1)";
        return std::nullopt;
    }
    return index;
}

std::string levelNameOfScene(int sceneIndex) {
    // The first match wins if a scene is listed twice. An unreadable progression falls through to
    // the scene name, and an index outside the build list comes back as digits.
    if (const LevelProgrationScriptable* p = progression(nullptr))
        for (int c = 0; c < p->countryCount(); ++c)
            for (int n = 1; n <= 5; ++n)
                if (p->sceneIndex(c, n) == sceneIndex) return std::to_string(c) + "-" + std::to_string(n);
    const auto& names = SceneManager::buildList();
    return sceneIndex >= 0 && sceneIndex < int(names.size()) ? names[size_t(sceneIndex)] : std::to_string(sceneIndex);
}

} // namespace jw
