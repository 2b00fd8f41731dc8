#pragma once
// Level names as players and the command line write them: "C-N" is level N (1 to 5) of country
// C (from 0), looked up in the level progression asset; a scene name ("StreetTest") also works.

#include <optional>
#include <string>

namespace jw {

// The scene index of a level name, or nullopt with `error` saying why.
std::optional<int> sceneIndexOfLevel(const std::string& name, std::string* error);
// "C-N" for a scene index listed in the progression asset, else the scene's own name.
std::string levelNameOfScene(int sceneIndex);

} // namespace jw
