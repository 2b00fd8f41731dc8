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
// Every key is optional and read on its own: a value of the wrong kind or out of range costs that
// key alone (its default is used), with one warning naming the file and the keys, and the file as
// found is copied aside to config.json.broken-<UTC time>, once per distinct content. A file that
// is not a JSON object, or cannot be read, is moved aside under such a name and the defaults are
// used; one that cannot even be moved is never saved over. Nothing the player wrote is lost. Keys
// this version does not know are kept when the file is written again. Writes replace the file
// atomically (temporary file, fsync, rename, folder fsync); a killed write's temporary file is
// removed at the next load.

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
    std::string keep_;           // why the file found must not be saved over, or empty
};

} // namespace jw
