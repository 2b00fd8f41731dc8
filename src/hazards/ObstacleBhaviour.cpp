/*
 * Drives an obstacle by chaining tweens, with completion callbacks starting the next step.
 * Activate picks one of three patterns from behaviour, and Start can launch the rotation and the
 * slide whatever that value is. Slides go through SlideTo, and Hold supplies the pauses by
 * tweening m_stableTime, so that field is both a setting and a running timer. Trailing is the one
 * part done per frame: Follow flies to the target and then sets the flag that Update works from.
 * Callbacks go through whileAlive, so a chain ends when the component is gone.
 */
#include "hazards/ObstacleBhaviour.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"
#include "player/PlayerSkinControlManger.h"

namespace jw {

void ObstacleBhaviour::Start() {
    // The two flags are independent of behaviour and of each other, so an obstacle can spin and
    // slide at once.
    if (RotateFromStart) Rotate();
    if (moveToStart) Move();
    if (behaviour == Behaviour::Follow) {
        if (auto* skins = FindObjectOfType<PlayerSkinControlManger>())
            followTarget = skins->dronFlower;
        else
            Log::warnOnce(
                "obstacle:noskins:" + gameObject().path(), "ObstacleBhaviour on ",
                gameObject().path(),
                ": no PlayerSkinControlManger in the scene; keeping the authored followTarget");
    }
}

void ObstacleBhaviour::Update() {
    if (!following) return;
    Transform* target = followTarget.get();
    if (!target) {
        Log::warnOnce("obstacle:trail:" + gameObject().path(), "ObstacleBhaviour on ",
                      gameObject().path(), ": following without a followTarget; standing still");
        return;
    }
    // With followSpeed 5 and a 0.02 s frame k is 0.1, so a gap of 2 shrinks to 1.8 in that frame.
    const float k = clamp01(followSpeed * Time::deltaTime());
    const glm::vec3 p = transform().position();
    transform().setPosition(p + (target->position() + followOffset - p) * k);
}

void ObstacleBhaviour::Activate() {
    switch (behaviour) {
    case Behaviour::Rotate:
        Rotate();
        break;
    case Behaviour::Move:
        Move();
        break;
    case Behaviour::Follow:
        Follow();
        break;
    case Behaviour::None:
        break;
    }
}

void ObstacleBhaviour::DeActivate() {
    if (behaviour == Behaviour::Move) MoveToStartAndStay();
}

// ---- Rotate ----

void ObstacleBhaviour::Rotate() {
    if (rotationType == Type::local)
        LocalRotate();
    else
        WorldRotate();
}

void ObstacleBhaviour::WorldRotate() {
    Turn(true);
}
void ObstacleBhaviour::LocalRotate() {
    Turn(false);
}

// Builds one turn and restarts itself from the completion callback, which makes the rotation
// endless. Just the chosen axis gets rotationAngle; the other two stay 0.
void ObstacleBhaviour::Turn(bool world) {
    glm::vec3 angles(0);
    switch (rotationAxis) {
    case Axis::None:
        // Leaves before a tween exists; otherwise None would start an endless chain of tweens to
        // zero angles.
        return;
    case Axis::X:
        angles.x = rotationAngle;
        break;
    case Axis::Y:
        angles.y = rotationAngle;
        break;
    case Axis::Z:
        angles.z = rotationAngle;
        break;
    }
    Tween t = world ? Tweens::Rotate(transform(), angles, duration, rotationMode)
                    : Tweens::LocalRotate(transform(), angles, duration, rotationMode);
    t.SetEase(rotationEase).OnComplete(whileAlive([world](ObstacleBhaviour& o) {
        // glm's quaternion constructor takes w first, so this is identity. Without the reset a
        // turn to fixed angles, say 90, would begin its second round already at 90 and show no
        // motion.
        o.transform().setLocalRotation(glm::quat(1, 0, 0, 0));
        o.Turn(world);
    }));
}

// ---- Move ----

Tween ObstacleBhaviour::SlideTo(glm::vec3 localPosition) {
    // Local coordinates, so a moving parent carries the slide along. The tween is returned for
    // callers to add their own completion step.
    return Tweens::LocalMove(transform(), localPosition, movementTime).SetEase(movementEase);
}

// What follows a hold is named rather than passed as a callback: a callback holding another
// callback no longer fits in place, and a moving hazard would allocate at every turn.
void ObstacleBhaviour::Hold(float c, AfterHold next) {
    // Used as a timer whose end matters; c keeps the full length because the field runs down
    // meanwhile.
    Tweens::Float(*this, &ObstacleBhaviour::m_stableTime, 0.0f, c)
        .OnComplete(whileAlive([c, next](ObstacleBhaviour& o) {
            // Has to come before the next step: the field stands at 0 here, and the next arrival
            // in Move would read that as its hold length.
            o.m_stableTime = c;
            switch (next) {
            case AfterHold::SlideBack:
                o.SlideTo(o.m_startValue);
                break;
            case AfterHold::SlideBackAndHold:
                // Passes the same c on, so both holds of a cycle are equally long. With
                // movementTime 2 and c = 1 the cycle takes 2 + 1 + 2 + 1 = 6 seconds.
                o.SlideTo(o.m_startValue).OnComplete(o.whileAlive([c](ObstacleBhaviour& o) {
                    o.Hold(c, AfterHold::MoveAgain);
                }));
                break;
            case AfterHold::MoveAgain:
                o.Move();
                break;
            }
        }));
}

void ObstacleBhaviour::Move() {
    switch (moveTween) {
    case TweenType::None:
        return;
    case TweenType::Loop:
        SlideTo(m_endValue).OnComplete(whileAlive([](ObstacleBhaviour& o) {
            o.Hold(o.m_stableTime, AfterHold::SlideBackAndHold);
        }));
        return;
    case TweenType::Onetime:
        SlideTo(m_endValue).OnComplete(whileAlive([](ObstacleBhaviour& o) {
            o.Hold(o.m_stableTime, AfterHold::SlideBack);
        }));
        return;
    case TweenType::StayUntillMoved:
        SlideTo(m_endValue).OnComplete(whileAlive([](ObstacleBhaviour& o) {
            if (SceneObject* vfx = o.VFX.get()) vfx->SetActive(true);
        }));
        return;
    }
}

void ObstacleBhaviour::MoveToStartAndStay() {
    // VFX goes off on arrival, not at departure, so a lit effect stays on during the slide home.
    SlideTo(m_startValue).OnComplete(whileAlive([](ObstacleBhaviour& o) {
        if (SceneObject* vfx = o.VFX.get()) vfx->SetActive(false);
    }));
}

// ---- Follow ----

void ObstacleBhaviour::SetFollowTarget(Transform* target) {
    // Update picks this up the next time it runs, but a flight already started by Follow keeps its
    // old destination.
    followTarget = target;
}

void ObstacleBhaviour::Follow() {
    Transform* target = followTarget.get();
    if (!target) {
        Log::warnOnce("obstacle:follow:" + gameObject().path(), "ObstacleBhaviour on ",
                      gameObject().path(), ": Follow without a followTarget; not moving");
        return;
    }
    // The destination is sampled once and leaves out followOffset, so a distance left by the
    // target's motion or the offset is closed by Update afterwards.
    Tweens::Move(transform(), target->position(), FollowPointMovingTime)
        .SetEase(Ease::Linear)
        .OnComplete(whileAlive([](ObstacleBhaviour& o) { o.following = true; }));
}

void ObstacleBhaviour::StopFolloing() {
    // Cleared before the endPoint check, so trailing stops even without one, and before the
    // flight, so Update does not pull against the tween.
    following = false;
    Transform* end = endPoint.get();
    if (!end) {
        Log::warnOnce("obstacle:end:" + gameObject().path(), "ObstacleBhaviour on ",
                      gameObject().path(),
                      ": StopFolloing without an endPoint; staying where it is");
        return;
    }
    Tweens::Move(transform(), end->position(), FollowPointMovingTime).SetEase(Ease::Linear);
}

// RotateMode is shared with other users of the tween library, so it is registered only when that
// has not been done yet; the nested enums belong to this class and need no such check.
JW_REGISTRATION {
    using O = ObstacleBhaviour;
    // Obstacles pick their rotate mode by name; the tween library leaves naming it to its users.
    if (!findEnumInfo(typeid(RotateMode)))
        registerEnum<RotateMode>("RotateMode", {{"Fast", RotateMode::Fast},
                                                {"FastBeyond360", RotateMode::FastBeyond360},
                                                {"WorldAxisAdd", RotateMode::WorldAxisAdd},
                                                {"LocalAxisAdd", RotateMode::LocalAxisAdd}});
    registerEnum<O::Behaviour>("ObstacleBhaviour.Behaviour", {{"None", O::Behaviour::None},
                                                              {"Rotate", O::Behaviour::Rotate},
                                                              {"Move", O::Behaviour::Move},
                                                              {"Follow", O::Behaviour::Follow}});
    registerEnum<O::Type>("ObstacleBhaviour.Type",
                          {{"world", O::Type::world}, {"local", O::Type::local}});
    registerEnum<O::Axis>(
        "ObstacleBhaviour.Axis",
        {{"None", O::Axis::None}, {"X", O::Axis::X}, {"Y", O::Axis::Y}, {"Z", O::Axis::Z}});
    registerEnum<O::TweenType>("ObstacleBhaviour.TweenType",
                               {{"None", O::TweenType::None},
                                {"Loop", O::TweenType::Loop},
                                {"Onetime", O::TweenType::Onetime},
                                {"StayUntillMoved", O::TweenType::StayUntillMoved}});
    registerComponent<O>("ObstacleBhaviour")
        .field("behaviour", &O::behaviour)
        .field("rotationType", &O::rotationType)
        .field("rotationAxis", &O::rotationAxis)
        .field("rotationEase", &O::rotationEase)
        .field("rotationMode", &O::rotationMode)
        .field("duration", &O::duration)
        .field("RotateFromStart", &O::RotateFromStart)
        .field("rotationAngle", &O::rotationAngle)
        .field("movementEase", &O::movementEase)
        .field("moveTween", &O::moveTween)
        .field("moveToStart", &O::moveToStart)
        .field("m_endValue", &O::m_endValue)
        .field("m_startValue", &O::m_startValue)
        .field("movementTime", &O::movementTime)
        .field("m_stableTime", &O::m_stableTime)
        .field("VFX", &O::VFX)
        .field("followTarget", &O::followTarget)
        .field("endPoint", &O::endPoint)
        .field("followOffset", &O::followOffset)
        .field("followDuration", &O::followDuration)
        .field("FollowPointMovingTime", &O::FollowPointMovingTime)
        .field("followSpeed", &O::followSpeed)
        .field("following", &O::following)
        .op("Activate", &O::Activate)
        .op("DeActivate", &O::DeActivate)
        .op("MoveToStartAndStay", &O::MoveToStartAndStay)
        .op("Follow", &O::Follow)
        .op("StopFolloing", &O::StopFolloing);
}

} // namespace jw
