#pragma once
// Edge markers for traffic the player cannot see yet. In portrait the camera behind the walker
// shows only a few metres of road to either side, while a car at 7 m/s needs seconds of
// warning. So, whenever the player is on the road or on the pavement facing a street (within
// kerbReach of its kerb: the pavements between streets, and where a player decides to go), a car
// that will reach the player's crossing line within the horizon, and whose body is wholly off
// screen, gets an arrow on the screen edge it will come in by, at the height where its lane
// meets that edge, pointing the way it drives. A marker means "this car, now": it goes the frame
// any part of the car is in the picture, and it slides along its edge off any car in view (only
// an edge covered from top to bottom puts it over one).
//
// Arrival is the time the car's front needs to reach the player's x along its lap: a car that
// has just passed comes round again after its jump back to the lane start, so it enters by the
// side its lane starts on, whatever side it left by. The horizon is the time the player needs to
// clear the lane (at walkSpeed; the hop player at its own pace) plus reactionSeconds, never under
// minWarnSeconds + reactionSeconds and never over maxWarnSeconds: a marker always has its car
// within a few seconds, so a player learns to trust it. The marker grows and turns from amber to
// red as the car comes closer.
//
// The markers are a pool of interface objects under the canvas (authored in the interface
// scene); unused ones are switched off. What is showing is public (shown()), holding only what
// a marker shows: its side, its lane and where it sits on the screen.
//
//   {"type": "CarEdgeMarkers", "markers": [{"ref": 40, "component": "RectTransform"}, ...],
//    "edgeMargin": 70, "walkSpeed": 1.3, "minWarnSeconds": 1.5, "reactionSeconds": 0.5,
//    "maxWarnSeconds": 2.8}

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <glm/glm.hpp>

#include <vector>

namespace jw {

class RectTransform;
class CarMoverForworder;
class ChikenMove;
class PlayerSkinControlManger;

class CarEdgeMarkers : public Component {
public:
    struct Marker {
        int side = 0;          // -1 left edge, +1 right edge
        int lane = 0;          // the lane's index in the level, counted from the start (nearest first)
        float laneZ = 0;       // where that lane runs (world z), as the road shows it
        glm::vec2 screen{0};   // window pixels, origin top left
        float seconds = 0;     // until the car's front reaches the player's x
        float angle = 0;       // degrees, the way the car drives on the screen (0: rightwards)
        float urgency = 0;     // 0 at the horizon, 1 when the car is at the crossing
    };

    std::vector<Ref<RectTransform>> markers;
    float edgeMargin = 70;       // canvas units from the screen edge to the marker's centre
    float walkSpeed = 1.3f;      // m/s, the figure's walking pace
    float minWarnSeconds = 1.5f;
    float reactionSeconds = 0.5f;
    float maxWarnSeconds = 2.8f;
    float laneHalfWidth = 1.8f;  // m, half a lane's width on the road
    float kerbReach = 6.0f;      // m before a street's near edge from which its traffic is marked

    // The markers showing after the last update; empty without a live component.
    static const std::vector<Marker>& shown();

    void Awake() override;
    void OnDestroy() override;
    // Once a frame, after the camera has moved (an engine system calls it).
    void place();

    // The player's position and the pace it crosses at (m/s), or false when there is no player
    // in the level.
    bool player(glm::vec3& position, float& pace) const;

private:
    void refresh();
    void hideFrom(size_t i);
    std::vector<Ref<CarMoverForworder>> cars_;
    Ref<PlayerSkinControlManger> skins_;
    Ref<ChikenMove> hop_;
    int refreshIn_ = 0;
    std::vector<Marker> shown_;
    // Scratch, kept so that a frame of play allocates nothing.
    std::vector<float> lanes_;
    std::vector<glm::vec4> inView_; // screen boxes (min x, min y, max x, max y) of cars in view
    std::vector<unsigned char> settled_; // markers whose place is fixed, while placing
    std::vector<const CarMoverForworder*> marked_,
        nowMarked_; // cars marked in the last frame, in this one
};

} // namespace jw
