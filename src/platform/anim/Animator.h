#pragma once
// Animation controllers with integer parameters. The parameter "AnimatoinState" picks one of
// four procedural motions, played on the object's own transform around the pose it had when
// the controller started (so the motion never drifts):
//
//   state 0  idle    slow sway about the vertical axis and a gentle breathing bob
//   state 1  clap    quick small bounces with a squash on every landing
//   state 2  cheer   big jumps with the arms-up stretch (taller scale at the top)
//   state 3  slump   leans forward, sinks a little and sways slowly (disappointment)
//
// A change of state blends from the current offset to the new motion over `blendTime`
// seconds. Time is scaled game time, so slow motion slows the crowd too. Every controller
// starts at a random phase so a crowd does not move in lockstep.
//
//   {"type": "Animator", "parameters": [{"name": "AnimatoinState", "value": 0}]}

#include "platform/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace jw {

struct AnimatorParameter {
    std::string name;
    int value = 0;
};

class Animator : public Component {
public:
    static constexpr const char* kStateParameter = "AnimatoinState";

    std::vector<AnimatorParameter> parameters;
    float speed = 1;        // playback speed multiplier
    float amplitude = 1;    // size of the motions
    float blendTime = 0.2f; // seconds to blend into a new state

    // Sets the parameter, adding it when missing.
    void SetInteger(std::string_view name, int value);
    // The parameter's value, 0 when it is missing.
    int GetInteger(std::string_view name) const;
    // The state played now (the "AnimatoinState" parameter clamped to 0..3).
    int state() const;

    // Offset of state `s` at phase time `t` from the rest pose (for tests and the editor).
    struct Pose {
        glm::vec3 position{0};
        glm::vec3 eulerDegrees{0};
        glm::vec3 scale{1};
    };
    static Pose StatePose(int s, float t, float amplitude);

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    bool hasRest_ = false;
    glm::vec3 restPos_{0};
    glm::quat restRot_{1, 0, 0, 0};
    glm::vec3 restScale_{1};
    float t_ = 0;
    int playing_ = -1;
    float blend_ = 1;
    Pose from_;
    Pose last_;
};

} // namespace jw
