#pragma once
// Pieces that fall and flutter: the confetti of a win, the snow of a winter level. Every child
// of the object is one piece; the component moves them itself, without physics, so a hundred
// pieces cost a few microseconds a frame and nothing touches the simulation.
//
//   {"type": "FallingPieces", "area": [12, 9, 10], "fallSpeed": 1.4, "sway": 0.35,
//    "spin": 240, "burst": 9, "followCamera": false, "seed": 7}
//
// area: the box (width, height, depth) the pieces live in, centred on the object, or with
// followCamera on the point `cameraOffset` from the main camera. A piece that leaves the bottom
// comes back at the top (and one that leaves a side of a following box comes back at the other
// side), so the fall goes on for as long as the object is active.
// burst > 0 throws the pieces up and out from the object's origin each time it is enabled
// (confetti); with 0 they start spread through the box, already falling (snow).
// Time is scaled game time: slow motion slows the fall too. The pieces' own random numbers come
// from `seed`, never from the game's generator, so they change no other draw.

#include "platform/core/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace jw {

class Transform;

class FallingPieces final : public Component {
public:
    glm::vec3 area{10, 8, 10};
    float fallSpeed = 1.5f; // metres per second once the air has slowed a piece
    float sway = 0.3f;      // metres of side-to-side flutter
    float spin = 180;       // degrees per second at most
    float burst = 0;        // metres per second up at the start; 0 for none
    bool followCamera = false;
    glm::vec3 cameraOffset{0, 0, 8}; // world axes, from the main camera
    int seed = 1;

    void OnEnable() override;
    void Update() override;

    // The middle of the box now (the object, or the point ahead of the main camera).
    glm::vec3 centre() const;
    int pieceCount() const { return int(pieces_.size()); }

private:
    struct Piece {
        Transform* t = nullptr;
        glm::vec3 pos{0}; // world position without the flutter
        glm::vec3 vel{0};
        glm::vec3 axis{0, 1, 0};
        float rate = 0, angle = 0, phase = 0, swayRate = 1;
    };
    float random01();
    float random(float lo, float hi) { return lo + (hi - lo) * random01(); }
    void respawnAtTop(Piece& p, glm::vec3 c);

    std::vector<Piece> pieces_;
    uint64_t rng_ = 1;
    float clock_ = 0;
};

} // namespace jw
