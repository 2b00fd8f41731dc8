#pragma once
// The one component behind every animated obstacle: spinning bars, sliding walls, slicer
// blades that drop in and pull back, and the drone that flies to the player and trails it.
// Everything moves by tweens; nothing here kills a running tween, so two activations of one
// obstacle run two chains side by side (the later one wins where both write).
//
// [SECTION] Move patterns (c = m_stableTime captured when the outbound slide completes)
//   Loop             out (movementTime) -> hold c -> back (movementTime) -> hold c -> Move again
//                    one cycle lasts 2 * movementTime + 2 * c
//   Onetime          out -> hold c -> back -> rest at start
//   StayUntillMoved  out -> VFX on, rest at the far end until MoveToStartAndStay
// A hold tweens m_stableTime itself from c to 0 over c seconds and puts c back when it ends,
// so a chain whose outbound slide lands during another chain's hold picks up the partly
// counted-down value as its own hold length.
//
// [SECTION] Rotate: tween to the turn's angles over `duration`; at the end the local rotation
// goes back to identity and the same turn starts again, for ever. The first turn starts from
// the authored rotation, every later one from identity.
//
// [SECTION] Follow: a linear flight to where followTarget is now (FollowPointMovingTime); then
// `following` is set and Update closes the fraction clamp(followSpeed * dt, 0, 1) of the gap to
// target + followOffset every frame. StopFolloing clears it and flies to endPoint; a flight to
// the target still under way finishes and sets `following` again.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/tween/Tween.h"

#include <functional>
#include <glm/glm.hpp>

namespace jw {

class ObstacleBhaviour : public Component {
public:
    enum class Behaviour { None = 0, Rotate = 1, Move = 2, Follow = 3 };
    enum class Type { world = 0, local = 1 };
    enum class Axis { None = 0, X = 1, Y = 2, Z = 3 };
    enum class TweenType { None = 0, Loop = 1, Onetime = 2, StayUntillMoved = 3 };

    Behaviour behaviour = Behaviour::None;
    Type rotationType = Type::world;
    Axis rotationAxis = Axis::None;
    Ease rotationEase = Ease::Unset;
    RotateMode rotationMode = RotateMode::Fast;
    float duration = 1;
    bool RotateFromStart = false;
    float rotationAngle = 0;
    Ease movementEase = Ease::Unset;
    TweenType moveTween = TweenType::None;
    bool moveToStart = false;
    glm::vec3 m_endValue{0};
    glm::vec3 m_startValue{0};
    float movementTime = 1;
    float m_stableTime = 1;
    Ref<SceneObject> VFX;
    Ref<Transform> followTarget;
    Ref<Transform> endPoint;
    glm::vec3 followOffset{0};
    float followDuration = 1; // kept for the authored scenes; nothing reads it
    float FollowPointMovingTime = 1;
    float followSpeed = 1;
    bool following = false;

    void Start() override;
    void Update() override;

    void Activate();
    void DeActivate();
    void MoveToStartAndStay();
    void SetFollowTarget(Transform* target);
    void Follow();
    void StopFolloing();
    void Rotate();
    void WorldRotate();
    void LocalRotate();
    void Move();

private:
    // A callback that runs only while this component still exists: tweens belong to the
    // transform, and a component can be removed while its object stays.
    template <class F> std::function<void()> whileAlive(F step) {
        return [self = Ref<ObstacleBhaviour>(this), step] {
            if (ObstacleBhaviour* o = self.get()) step(*o);
        };
    }
    enum class AfterHold : uint8_t { SlideBack, SlideBackAndHold, MoveAgain };
    void Hold(float c, AfterHold next);
    Tween SlideTo(glm::vec3 localPosition);
    void Turn(bool world);
};

} // namespace jw
