#pragma once
// The player's desktop preferences: window size and place, full screen, the effects switch,
// effects and music volumes, in <XDG config folder>/jaywalk/config.json
// (~/.config/jaywalk/config.json). Progress lives elsewhere (the stored settings in the user data
// folder, platform/storage/Settings.h), and so does the music on/off switch, the game's own "Sound"
// key.
//
//   {"effects": true, "effectsVolume": 1.0, "fullscreen": false, "musicVolume": 0.8,
//    "window": {"height": 864, "width": 486, "x": 120, "y": 40}}
//
// Every key is optional. A file that is not such an object, or holds a value of the wrong kind
// or out of range, is moved aside to config.json.broken with one warning naming the file and the
// key, and the defaults are used: nothing the player wrote is lost. Keys this version does not
// know are kept when the file is written again. Writes replace the file atomically (temporary
// file, fsync, rename, folder fsync).

#include <glm/glm.hpp>

#include <optional>
#include <string>

namespace jw {

struct UserConfig {
    std::optional<glm::ivec2> windowSize;     // screen units; none: fit the screen
    std::optional<glm::ivec2> windowPosition; // top-left corner; none: centred
    bool fullscreen = false;
    bool effects = true;     // the effects switch of the settings panel
    float effectsVolume = 1; // 0..1
    float musicVolume = 1;   // 0..1

    // $XDG_CONFIG_HOME/jaywalk/config.json, or ~/.config/jaywalk/config.json; empty when neither
    // variable says where home is.
    static std::string defaultPath();

    // Reads `path`; a missing file gives the defaults quietly, a bad one as described above.
    static UserConfig load(const std::string& path);
    // Writes atomically, creating the folder. False (with `error` set) when it cannot.
    bool save(const std::string& path, std::string* error = nullptr) const;

    bool operator==(const UserConfig&) const = default;

private:
    std::string unknown_ = "{}"; // keys of other versions, kept as they were (a JSON object)
};

} // namespace jw
