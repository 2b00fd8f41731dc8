#pragma once
// One car: endless linear laps from its lane's start point to its end point, each lap one
// position tween; restores its visible model after a slice; can be re-timed while it drives.
//
// Lap timing: at a car position P with start S and end E (world positions read then), the
// share of the lap still to go is |P.x - E.x| / |S.x - E.x|; a lap tween always runs from the
// current position to E over (lap time) x (that share), linear.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

namespace jw {

class CarMoverForworder : public Component {
public:
    float time = 0;
    Ref<Transform> startPosition;
    Ref<Transform> endPoisiton;
    Ref<SceneObject> carMesh;
    int laneumber = 0;

    Ref<Transform> StartPosition() const { return startPosition; }
    void setStartPosition(Ref<Transform> t) { startPosition = t; }

    void Start() override;
    // One full lap (run at every lap end).
    void Move();
    void SetSpeedAndMove(float modifier);
    void SlowCar(float slowMultiplayer);
    // Design-time command: the lap starts where the car stands now.
    void SetStartPoint();
    // Puts the car where its laps would have taken it `seconds` from now (before the level
    // starts; a car without a usable lane stays where it is).
    void advance(float seconds);
    // Sounds the horn at a player passing close by, from the side the car is on.
    void Honk(const glm::vec3& player);

    // The remaining share of the lap at the car's current position (0 when the lane has no
    // length in x; logged once).
    float remainingFactor() const;

private:
    enum class NextLap : uint8_t { Normal, Slow };
    void lapTo(float duration, NextLap next);
    void slowLap();
    void enableOwnBoxColliders();
    void toStart();
    bool lanePointsOk() const;
    float slowMultiplayer_ = 1;
};

} // namespace jw
