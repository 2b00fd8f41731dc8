// What the browser page asks of the game besides its frames: the canvas's new size after a
// resize or a turn of the phone, and, for the page's tests, where an on-screen control is and
// where the walker stands. The desktop build has none of this.
#ifdef __EMSCRIPTEN__

#include "app/LevelNames.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/ui/UiInput.h"
#include "player/PlayerSkinControlManger.h"
#include "player/RagdallControlar.h"

#include <SDL.h>
#include <emscripten.h>

#include <string>

using namespace jw;

extern "C" {

// The window in CSS pixels; SDL makes the canvas's own pixels devicePixelRatio times as many.
EMSCRIPTEN_KEEPALIVE void jw_resize(int width, int height) {
    if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_SetWindowSize(w, width, height);
}

// The centre of the interface object at `path` in the canvas's pixels (x, y), or null when it is
// not on screen.
EMSCRIPTEN_KEEPALIVE const float* jw_control_centre(const char* path) {
    static float at[2];
    const auto c = UiInput::centerOf(path);
    if (!c) return nullptr;
    at[0] = c->x;
    at[1] = c->y;
    return at;
}

// Where the walker's body is in the world (x, y, z), or null when there is none.
EMSCRIPTEN_KEEPALIVE const float* jw_walker_position() {
    static float at[3];
    auto* skins = FindObjectOfType<PlayerSkinControlManger>();
    RagdallControlar* rc = skins ? skins->currentRagdall.get() : nullptr;
    if (!rc || rc->PlayerParts.empty() || !rc->PlayerParts.back()) return nullptr;
    const glm::vec3 p = rc->PlayerParts.back()->transform().position();
    at[0] = p.x;
    at[1] = p.y;
    at[2] = p.z;
    return at;
}

// The level being played ("C-N"), or "" in a scene that is no level (the boot scene, a menu).
EMSCRIPTEN_KEEPALIVE const char* jw_active_level() {
    static std::string name;
    name = levelNameOfScene(SceneManager::activeSceneIndex());
    return name.c_str();
}

} // extern "C"

#endif
