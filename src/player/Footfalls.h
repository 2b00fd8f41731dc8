#pragma once
// Footstep sounds for the walking ragdoll, from what its feet do rather than from the gait's
// timers (a step is often cut short when the body settles over its feet, so its timer says
// little about a foot touching down). A foot lifted clear of the other one has landed when it
// comes back down to the other's height; run once per physics step with both feet's heights.

#include "platform/audio/SoundEffects.h"

namespace jw {

class Footfalls {
public:
    static constexpr float kLifted = 0.04f;  // metres above the other foot: in the air
    static constexpr float kLanded = 0.012f; // back within this: down

    // `quiet`: lying on the ground, where flailing feet are not steps. Returns the feet that
    // landed in this step (0, 1 or 2), sounded or not.
    int step(float rightY, float leftY, bool quiet) {
        int landed = 0;
        const float above[2] = {rightY - leftY, leftY - rightY};
        for (int i = 0; i < 2; ++i) {
            if (above[i] > kLifted) {
                lifted_[i] = true;
            } else if (lifted_[i] && above[i] < kLanded) {
                lifted_[i] = false;
                ++landed;
                if (!quiet) SoundEffects::Play("step", i == 0 ? 0.15f : -0.15f);
            }
        }
        return landed;
    }

private:
    bool lifted_[2] = {false, false};
};

} // namespace jw
