#pragma once
// What a player can see of the traffic, for the human-like bot (`--bot human`): the cars whose
// bodies lie inside the camera's view, worked out with the renderer's own projection at the
// run's screen size, and the edge markers the interface shows for cars still off screen, with
// only what a marker shows (its side and lane). Speeds come from two sightings of the same car;
// nothing is read from a car's lap, so a car that wraps to the start of its lane is a new car
// the moment it comes into view again.

#include "app/Bot.h"
#include "platform/render/RenderFrame.h"

#include <functional>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace jw {

// One edge marker as the interface shows it.
struct EdgeMarkerView {
    int side = 1;      // -1: on the left edge, the car comes from the left; +1: the right edge
    float laneZ = 0;   // world z of the lane it stands for
    float screenY = 0; // window pixels from the top, where it sits on its edge
};
// The interface's markers reach the bot through this one function, set by whoever draws them
// (empty: no markers are showing).
using EdgeMarkerSource = std::function<void(std::vector<EdgeMarkerView>& out)>;
void setEdgeMarkerSource(EdgeMarkerSource source);
void showingEdgeMarkers(std::vector<EdgeMarkerView>& out);

// A car's solid body: a box in world space.
struct CarBody {
    const void* id = nullptr; // the same car from one frame to the next
    glm::vec3 center{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 halfExtents{1};
};

// True when part of the box may lie in the picture: its corners, in the renderer's clip space
// for a window of `screen` pixels, are not all beyond one and the same side of the view.
bool boxInView(const CameraView& view, glm::vec2 screen, const CarBody& body);

// Where the line of pixels at height `screenY` on one edge of the window meets the road plane
// y = 0 at depth z: the world x a car stands at when it is just coming into the picture.
float edgeXAtLane(const CameraView& view, glm::vec2 screen, int side, float screenY, float laneZ);

class Sight {
public:
    // A car in view whose speed is not yet known (seen once) is taken to come at the player this
    // fast, and so is a car shown only by a marker: about the fastest traffic in the game.
    static constexpr float kUnknownSpeed = 10.0f;

    void reset();
    // One look at the street at real time `now`: what is in the picture and what the markers say.
    void look(const CameraView& view, glm::vec2 screen, const std::vector<CarBody>& bodies,
              const std::vector<EdgeMarkerView>& markers, double now, glm::vec3 player);
    // The cars as last seen, for the bot's prediction (lanes that never wrap).
    const std::vector<Bot::CarView>& cars() const { return cars_; }
    size_t inView() const { return inView_; }

private:
    struct Track {
        double firstT = 0, lastT = 0;
        float firstX = 0, lastX = 0;
        uint64_t lastLook = 0;
    };
    std::unordered_map<const void*, Track> tracks_;
    std::vector<Bot::CarView> cars_;
    uint64_t looks_ = 0;
    size_t inView_ = 0;
};

} // namespace jw
