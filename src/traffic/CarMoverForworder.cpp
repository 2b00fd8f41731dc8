#include "traffic/CarMoverForworder.h"

#include "platform/assets/SceneIO.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/reflect/Reflect.h"
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>

namespace jw {

// A lane needs both markers, a length in x and a positive lap time; without them the share of
// a lap left is undefined (or a lap takes no time at all), so such a car stays parked where it
// is instead of dividing by zero or lapping once a frame. Logged once per car.
bool CarMoverForworder::lanePointsOk() const {
    const char* why = nullptr;
    if (!startPosition || !endPoisiton) why = "has no start or end point";
    else if (std::abs(startPosition->position().x - endPoisiton->position().x) < 1e-6f)
        why = "has start and end points at the same x";
    else if (!(time > 0) || !std::isfinite(time))
        why = "has a lap time that is not positive";
    if (!why) return true;
    Log::warnOnce(std::string("CarMoverForworder.lane:") + gameObject().path(), "CarMoverForworder: car ",
                  gameObject().path(), " ", why, "; it stays parked");
    return false;
}

float CarMoverForworder::remainingFactor() const {
    if (!startPosition || !endPoisiton) return 0;
    const float sx = startPosition->position().x, ex = endPoisiton->position().x;
    const float lane = std::abs(sx - ex);
    if (lane < 1e-6f) return 0;
    return std::abs(transform().position().x - ex) / lane;
}

// The knife switches these off while the car is sliced; children's colliders are not ours.
void CarMoverForworder::enableOwnBoxColliders() {
    std::vector<BoxCollider*> boxes;
    gameObject().GetComponents(boxes);
    for (BoxCollider* b : boxes) b->setEnabled(true);
}

void CarMoverForworder::toStart() { transform().setPosition(startPosition->position()); }

// The callback names the next lap instead of holding a member-function pointer, so it fits in
// place and a lap allocates nothing.
void CarMoverForworder::lapTo(float duration, NextLap next) {
    Tweens::Move(transform(), endPoisiton->position(), duration).SetEase(Ease::Linear).OnComplete([this, next] {
        if (!startPosition) return;
        toStart();
        if (next == NextLap::Slow) slowLap();
        else Move();
    });
}

void CarMoverForworder::advance(float seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds) || !lanePointsOk()) return;
    const glm::vec3 s = startPosition->position(), e = endPoisiton->position();
    const float lane = std::abs(e.x - s.x), dir = e.x > s.x ? 1.0f : -1.0f;
    const float drive = lane / time * seconds, left = remainingFactor() * lane;
    glm::vec3 p = transform().position();
    if (drive < left) p.x += dir * drive;
    else p = glm::vec3(s.x + dir * std::fmod(drive - left, lane), s.y, s.z);
    transform().setPosition(p);
}

void CarMoverForworder::Start() {
    if (transform().childCount() > 1) carMesh = Ref<SceneObject>(&transform().GetChild(1)->gameObject());
    if (!lanePointsOk()) return;
    // The first lap is partial: from wherever the car was placed. Nothing is killed here.
    lapTo(time * remainingFactor(), NextLap::Normal);
}

void CarMoverForworder::Move() {
    if (transform().childCount() == 1 && carMesh) {
        SceneObject& spare = *carMesh;
        InstantiateOptions o;
        o.parent = &transform();
        o.position = spare.transform().position();
        o.rotation = spare.transform().rotation();
        if (SceneObject* copy = Instantiate(spare, o)) {
            copy->transform().setLocalScale(spare.transform().localScale());
            copy->SetActive(true);
        }
        enableOwnBoxColliders();
    }
    Tweens::Kill(transform());
    if (!lanePointsOk()) return;
    lapTo(time, NextLap::Normal);
}

void CarMoverForworder::SetSpeedAndMove(float modifier) {
    if (!(modifier > 0) || !std::isfinite(modifier)) {
        Log::warnOnce(std::string("CarMoverForworder.modifier:") + gameObject().path(), "CarMoverForworder: car ",
                      gameObject().path(), " was given the speed modifier ", modifier, "; ignored");
        return;
    }
    Tweens::Kill(transform());
    time = time / modifier;
    if (!lanePointsOk()) return;
    lapTo(time * remainingFactor(), NextLap::Normal);
}

void CarMoverForworder::SlowCar(float slowMultiplayer) {
    if (!(slowMultiplayer > 0) || !std::isfinite(slowMultiplayer)) {
        Log::warnOnce(std::string("CarMoverForworder.slow:") + gameObject().path(), "CarMoverForworder: car ",
                      gameObject().path(), " was given the slow multiplier ", slowMultiplayer, "; ignored");
        return;
    }
    Tweens::Kill(transform());
    if (!lanePointsOk()) return;
    const float d = slowMultiplayer * time * remainingFactor();
    Log::info(d);
    slowMultiplayer_ = slowMultiplayer;
    lapTo(d, NextLap::Slow);
}

void CarMoverForworder::slowLap() { SlowCar(slowMultiplayer_); }

void CarMoverForworder::Honk(const glm::vec3& player) {
    SoundEffects::Play("horn", std::clamp((transform().position().x - player.x) / 6.0f, -0.8f, 0.8f));
}

void CarMoverForworder::SetStartPoint() {
    if (!startPosition) {
        Log::warnOnce(std::string("CarMoverForworder.setstart:") + gameObject().path(), "CarMoverForworder: car ",
                      gameObject().path(), " has no start point to set");
        return;
    }
    startPosition->setPosition(transform().position());
}

JW_REGISTRATION {
    registerComponent<CarMoverForworder>("CarMoverForworder")
        .field("time", &CarMoverForworder::time)
        .field("startPosition", &CarMoverForworder::startPosition)
        .field("endPoisiton", &CarMoverForworder::endPoisiton)
        .field("carMesh", &CarMoverForworder::carMesh)
        .field("laneumber", &CarMoverForworder::laneumber)
        .op("Move", &CarMoverForworder::Move)
        .op("SetSpeedAndMove", &CarMoverForworder::SetSpeedAndMove)
        .op("SlowCar", &CarMoverForworder::SlowCar)
        .command("SetStartPoint", &CarMoverForworder::SetStartPoint);
}

} // namespace jw
