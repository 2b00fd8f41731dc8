#pragma once
// Tap steering: two interface controls push the active skin's upper body along this object's
// forward direction (GoLeft) or against it (GoRight) every physics step while held; DontMove
// stops the push. The first press hides the tap-to-play hints.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

namespace jw {

class RagdallControlar;
class Rigidbody;

class TapContorls : public Component {
public:
    Ref<RagdallControlar> player;
    Ref<Rigidbody> bodyRb;
    bool goLeft = false;
    bool goRight = false;
    float speed = 0;
    Ref<SceneObject> taptoPlay;
    Ref<SceneObject> hand;

    // The push strength (the faster-player boost multiplies it).
    float Speed() const { return speed; }
    void setSpeed(float v) { speed = v; }

    void GoLeft();
    void GoRight();
    void DontMove();

    void Start() override;
    void FixedUpdate() override;

    // A tap shorter than this still pushes for this long (scaled seconds): a quick click is a
    // short step, not nothing, whether the frame saw the finger down or not.
    static constexpr float kShortestPush = 0.1f;

private:
    float pushLeft_ = 0;       // of the shortest push since the last press
    bool stopPending_ = false; // let go before the shortest push was over
    void press();
    void hintTest();
    void DeactivateTaptoPlay();
};

} // namespace jw
