#pragma once
// Tweens: timed animations of a float, a 3-vector, a position, a rotation, a scale or a jump arc.
//
//   Tweens::Scale(star, glm::vec3(1), 0.3f).OnComplete([t = &star, s] { Tweens::Scale(*t, s, 0.3f);
//   }); Tweens::Move(car, end, lapTime).SetEase(Ease::Linear).OnComplete([this] { Move(); });
//   Tweens::Kill(chiken);                           // every tween of that transform, no callbacks
//   Tweens::Float(*this, &ObstacleBhaviour::m_stableTime, 0, c).OnComplete(...);
//   Tweens::To([this] { return lens.fov; }, [this](float v) { lens.fov = v; }, 90, t)
//       .SetEase(Ease::Linear).SetTarget(this);    // getter/setter; `this` makes Kill(this) find
//       it
//
// Fill amounts of interface images are tweened the same way: the image widget (platform/ui) is
// not known here, so its code uses To() with the image as target:
//   Tweens::To([img] { return img->fillAmount; }, [img](float v) { img->fillAmount = v; }, F, 2.5f)
//       .SetTarget(img);
//
// [SECTION] Timeline of one tween (frame step 7, Engine.h):
//   created in steps 1-6 or between frames  first advanced in step 7 of the same frame, by that
//                                            frame's full delta (so 60 frames of 1/60 s finish a
//                                            1 s tween created in an Update)
//   created inside a tween callback         first advanced in the next frame's step 7
//   delay running                            nothing is read or written
//   delay over (or no delay)                 the start value is read now (getter, position...),
//                                            not when the tween was made; the part of the frame
//                                            left after the delay is applied at once
//   running                                  value = start + change * ease(t); written every update
//   last loop done                           the exact end value is written, the tween dies, then
//                                            its OnComplete runs (so a callback that starts a new
//                                            tween on the same thing is not fought)
//   duration 0                               completes on its first update after its delay
//   target destroyed                         ends at the next update (or Kill) silently, no
//                                            callback; the target's handle is checked every update
//
// Clocks: scaled game time (Time::deltaTime() of the frame) unless SetUpdate(true), which uses
// real time and keeps running at time scale 0 (pause) and through slow motion.
//
// Targets: a tween made on a Transform is a tween of that transform; Float() tweens belong to
// their component; getter/setter tweens belong to whatever SetTarget names (nothing by default).
// A getter/setter tween without an Object target runs to its end even after whatever its lambdas
// captured is gone, so name the owner (SetTarget(this)) whenever they touch an object.
// Tweens of a transform are not tweens of its SceneObject: Kill(transform), not Kill(&object).
// Inactive objects keep being tweened.
//
// Callbacks may create tweens and kill any tween, their own target's included; kills take effect
// at once (a killed tween later in this frame's list does not move again). Two tweens on the same
// value both write it every frame in creation order, so the one made last wins while both run.
//
// Handles: a Tween is (slot, generation), copies name the same tween, and every call on a tween
// that has completed, was killed or never existed is ignored (IsActive() false, Elapsed() 0).
// Setters are meant for the frame the tween is made in; SetDelay after the delay has run out does
// nothing. All of it is main-thread only.

#include "platform/tween/Ease.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <type_traits>

namespace jw {

class Object;
class Transform;

enum class LoopType : uint8_t {
    Restart,     // every loop runs start -> end again
    Yoyo,        // odd loops run end -> start (the curve played backwards)
    Incremental, // every loop adds the change once more: start + change * (loop + ease(t))
};

// How a rotation tween reaches its Euler angles (degrees, the engine's z-x-y order).
enum class RotateMode : uint8_t {
    Fast,          // shortest way: each axis' difference to the current angles wrapped into ±180
    FastBeyond360, // the raw difference from the current angles (720 on y spins twice)
    WorldAxisAdd,  // the angles are added about the fixed axes: added * start (for a local
                   // rotation tween that is the parent's axes)
    LocalAxisAdd,  // the angles are added about the object's own axes: start * added
};

class Tween {
public:
    Tween() = default; // names no tween

    Tween& SetEase(Ease e);
    // overshoot of back, amplitude and period of elastic, count and shape of flash (Ease.h).
    Tween& SetEase(Ease e, float overshootOrAmplitude, float period = 0);
    Tween& SetDelay(float seconds);
    // loops: total number of runs (0 and 1 both mean once); -1 (or any negative) runs forever
    // and never calls OnComplete.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetUpdate(bool independentOfTimeScale);
    // The key Kill(target) looks for. With an Object (component or scene object) or a Transform,
    // a getter/setter tween also ends silently once that object is destroyed. Tweens made on a
    // transform or a component field keep checking their own object whatever key they carry.
    Tween& SetTarget(const void* key);
    Tween& SetTarget(const Object* object);
    Tween& SetTarget(const Transform* transform);
    Tween& SetTarget(const Transform& transform) { return SetTarget(&transform); }
    // Replaces an earlier callback. Runs once, after the end value is written.
    Tween& OnComplete(std::function<void()> fn);

    // complete = false: stops where it is, no callback. complete = true: writes the end value
    // (for an endless loop, the end of the loop in progress) and runs OnComplete. A tween still
    // in its delay reads its start value first.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    bool IsActive() const;
    // Seconds run since the delay ended, over all loops; 0 once the tween is gone.
    float Elapsed() const;
    float Duration() const; // of one loop
    int CompletedLoops() const;
    const void* Target() const;

    bool operator==(const Tween&) const = default;

private:
    friend struct TweenAccess;
    uint32_t slot_ = 0; // 0 is "none"
    uint32_t generation_ = 0;
};

namespace detail {
Tween tweenField(const Object& owner, float* field, float end, float duration);
}

namespace Tweens {

// A value read through `get` when the tween starts and written through `set` every update.
Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end,
         float duration);

// A float field of a component: Float(*this, &Hold::time, 0, 2). The component is the target
// (Kill(this) finds it) and the tween ends silently when the component goes.
template <class C, class M> Tween Float(C& owner, float M::*field, float end, float duration) {
    static_assert(std::is_base_of_v<Object, C> && std::is_base_of_v<M, C>);
    return detail::tweenField(owner, &(owner.*field), end, duration);
}

// World position (all axes, or one axis with the others left to whoever else moves them).
Tween Move(Transform& t, glm::vec3 end, float duration);
Tween MoveX(Transform& t, float x, float duration);
Tween MoveY(Transform& t, float y, float duration);
Tween MoveZ(Transform& t, float z, float duration);
Tween LocalMove(Transform& t, glm::vec3 end, float duration);
Tween LocalMoveX(Transform& t, float x, float duration);
Tween LocalMoveY(Transform& t, float y, float duration);
Tween LocalMoveZ(Transform& t, float z, float duration);

// World or local rotation to Euler angles in degrees (RotateMode above).
Tween Rotate(Transform& t, glm::vec3 endEulerDegrees, float duration,
             RotateMode mode = RotateMode::Fast);
Tween LocalRotate(Transform& t, glm::vec3 endEulerDegrees, float duration,
                  RotateMode mode = RotateMode::Fast);

// Local scale.
Tween Scale(Transform& t, glm::vec3 end, float duration);
inline Tween Scale(Transform& t, float end, float duration) {
    return Scale(t, glm::vec3(end), duration);
}

// World position along `numJumps` arcs to `end`. x and z move linearly with the tween's time;
// the height is start.y + (end.y - start.y) * outQuad(time) plus an arc offset that rises to
// `jumpHeight` with out-quad over the first half of each jump and falls back mirrored. The
// tween's time runs linearly unless SetEase names a curve (Unset means Linear here).
Tween Jump(Transform& t, glm::vec3 end, float jumpHeight, int numJumps, float duration);

// Every tween whose target is `target`; returns how many were killed (tweens whose object was
// destroyed already are dropped without counting). complete as in Tween::Kill.
int Kill(const void* target, bool complete = false);
int Kill(const Object* target, bool complete = false);
inline int Kill(const Transform& t, bool complete = false) {
    return Kill(static_cast<const void*>(&t), complete);
}
int KillAll(bool complete = false);

// Tweens alive (running or waiting out a delay), in all or of one target.
size_t ActiveCount();
size_t ActiveCount(const void* target);

} // namespace Tweens
} // namespace jw
