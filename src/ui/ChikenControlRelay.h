#pragma once
// The hop control panel of the interface scene. The hopping player (ChikenMove) lives in the
// level scene, which the interface file cannot reference, so the panel's bindings call this
// relay and it forwards them to the level's ChikenMove. In a level without the hopping player
// the panel hides itself when the level starts.

#include "platform/core/Component.h"

namespace jw {

class ChikenMove;

class ChikenControlRelay : public Component {
public:
    void StartJump();
    void FrontJump();
    void BackJump();
    void StopJump();

    void Start() override;

private:
    ChikenMove* target(const char* op);
};

} // namespace jw
