#pragma once
// The game's bridge to the publisher package: reports each level's start and end. It lives in
// the interface scene; when that scene starts it finds the package's entry object (or copies
// the template in) and reports the active scene's index as the level start.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"

namespace jw {

class QuillopManager;

class Quillop_Manager : public Component {
public:
    Ref<QuillopManager> quillopManager;
    AssetRef<Template> Quillopmanager; // template of the package's entry object

    void Start() override;
    void OnlevelCompleted();
    void OnLevelFailed();
};

} // namespace jw
