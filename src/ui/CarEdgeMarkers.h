#pragma once
// Edge markers for traffic the player cannot see yet. In portrait the camera behind the walker
// shows only a few metres of road to either side, while a car at 7 m/s needs several seconds'
// warning. So, whenever the player is on the road or on the pavement facing a street (within
// kerbReach of its kerb: the pavements between streets, and where a player decides to go), every
// car that could reach
// the player's crossing line before the player could walk clear of its lane, and whose body is
// off screen, gets an arrow at the screen edge it comes from, at the height where its lane meets
// that edge, pointing the way it drives.
//
// A car is "coming" when the time its front needs to reach the player's x (following its lap, so a car
// that has just passed comes round again after its jump back to the lane start) is at most
// max(minWarnSeconds, time for the player to clear the lane) + reactionSeconds. The walker
// clears a lane at walkSpeed; the hop player at its own pace, a hop length per hop.
//
// The markers are a pool of interface objects under the canvas (authored in the interface
// scene); unused ones are switched off. What is showing is public (shown()), holding only what
// a marker shows: its side, its lane and where it sits on the screen.
//
//   {"type": "CarEdgeMarkers", "markers": [{"ref": 40, "component": "RectTransform"}, ...],
//    "edgeMargin": 70, "walkSpeed": 1.3, "minWarnSeconds": 1.5, "reactionSeconds": 0.5}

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
    };

    std::vector<Ref<RectTransform>> markers;
    float edgeMargin = 70;       // canvas units from the screen edge to the marker's centre
    float walkSpeed = 1.3f;      // m/s, the figure's walking pace
    float minWarnSeconds = 1.5f;
    float reactionSeconds = 0.5f;
    float laneHalfWidth = 1.8f;  // m, half a lane's width on the road
    float kerbReach = 6.0f;      // m before a street's near edge from which its traffic is marked

    // The markers showing after the last update; empty without a live component.
    static const std::vector<Marker>& shown();

    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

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
    std::vector<float> lanes_; // scratch, kept so that a frame of play allocates nothing
};

} // namespace jw
