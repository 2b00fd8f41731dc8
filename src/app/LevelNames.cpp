#include "app/LevelNames.h"

#include "platform/assets/Assets.h"
#include "platform/core/SceneManager.h"

#include <cstdio>

namespace jw {
namespace {

constexpr const char* kProgression = "data/level_progression.json";
const char* kFields[] = {"level1", "level2", "level3", "level4", "level5"};

// The countries' scene indices as the data file lists them (empty when unreadable).
const Json* countries() {
    try {
        const Json& j = Assets::json(kProgression);
        if (j.contains("levelProgrations") && j["levelProgrations"].is_array()) return &j["levelProgrations"];
    } catch (const std::exception&) {
    }
    return nullptr;
}

} // namespace

std::optional<int> sceneIndexOfLevel(const std::string& name, std::string* error) {
    int c = -1, n = -1;
    char tail = 0;
    if (std::sscanf(name.c_str(), "%d-%d%c", &c, &n, &tail) == 2) {
        const Json* list = countries();
        if (!list) {
            if (error) *error = std::string("cannot read ") + kProgression;
            return std::nullopt;
        }
        if (c < 0 || c >= int(list->size()) || n < 1 || n > 5) {
            if (error)
                *error = "no level '" + name + "' (countries 0 to " + std::to_string(int(list->size()) - 1) +
                         ", levels 1 to 5)";
            return std::nullopt;
        }
        const Json& entry = (*list)[size_t(c)];
        const char* field = kFields[n - 1];
        if (!entry.contains(field) || !entry[field].is_number_integer()) {
            if (error) *error = std::string(kProgression) + ": country " + std::to_string(c) + " has no " + field;
            return std::nullopt;
        }
        return entry[field].get<int>();
    }
    const int index = SceneManager::buildIndexOf(name);
    if (index < 0) {
        if (error) *error = "no level or scene named '" + name + "' (write C-N, e.g. 0-1)";
        return std::nullopt;
    }
    return index;
}

std::string levelNameOfScene(int sceneIndex) {
    if (const Json* list = countries())
        for (size_t c = 0; c < list->size(); ++c)
            for (int n = 0; n < 5; ++n) {
                const Json& e = (*list)[c];
                if (e.contains(kFields[n]) && e[kFields[n]].is_number_integer() && e[kFields[n]].get<int>() == sceneIndex)
                    return std::to_string(c) + "-" + std::to_string(n + 1);
            }
    const auto& names = SceneManager::buildList();
    return sceneIndex >= 0 && sceneIndex < int(names.size()) ? names[size_t(sceneIndex)] : std::to_string(sceneIndex);
}

} // namespace jw
