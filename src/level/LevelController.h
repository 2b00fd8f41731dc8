#pragma once
// The boot loader. When the boot scene starts, the loading bar glides to 0.5 over half a second;
// then the stored level's scene loads asynchronously and the bar follows the load to 1.
//
//   t = 0      bar tween value -> 0.5 (0.5 s, default ease)
//   t = 0.5 s  tween done: LoadSceneAsync(scene of the stored country and level)
//   each frame p = clamp01(progress / 0.9); bar = p when p > 0.5 (never moves back)
//   done       the level scene replaces the boot scene

#include "level/LevelProgrationScriptable.h"
#include "platform/core/Component.h"
#include "platform/tasks/Task.h"

namespace jw {

class Slider;

class LevelController : public Component {
public:
    AssetRef<LevelProgrationScriptable> levelProgrationScriptable;
    Ref<Slider> slider;

    void Start() override;

    // The scene index the boot loader picks for the stored progress.
    int storedSceneIndex() const;

private:
    Task LoadAsync();
};

} // namespace jw
