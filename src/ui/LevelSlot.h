#pragma once
// The levels screen, opened from the settings panel: every country's five levels, each a button
// showing the best stars kept for it, and the endless street with its best.
//
// A slot is won (it has a record), open (the stored next level, or any level before it in the
// order of play) or locked (after the stored level, never won). Pressing an open or won slot
// loads its scene; the stored next level stays what it was (a replayed level does not move it).
//
//   {"type": "LevelSlot", "country": 0, "level": 2, "stars": [{"ref": 7, "component": "Image"}],
//    "lockIcon": {"ref": 9}, "filledStar": {"asset": "sprites/star_filled.png"},
//    "emptyStar": {"asset": "sprites/star_empty.png"},
//    "levelProgrationScriptable": {"asset": "data/level_progression.json"}}

#include "level/LevelProgrationScriptable.h"
#include "platform/core/Component.h"
#include "platform/render/Sprite.h"

#include <vector>

namespace jw {

class Image;

class LevelSlot : public Component {
public:
    enum class State : int32_t { Locked = 0, Open = 1, Won = 2 };

    int32_t country = 0;
    int32_t level = 1;
    std::vector<Ref<Image>> stars;
    Ref<SceneObject> lockIcon;
    Ref<Image> background;
    AssetRef<Sprite> filledStar;
    AssetRef<Sprite> emptyStar;
    AssetRef<LevelProgrationScriptable> levelProgrationScriptable;

    State state() const;
    void Refresh();
    void Play();
    void OnEnable() override { Refresh(); }
};

} // namespace jw
