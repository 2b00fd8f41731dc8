#pragma once
// The crowd at the finish: idles in random states, cheers at a win, reacts at a fail.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <array>
#include <vector>

namespace jw {

class Animator;

class CrowedAnimationControler : public Component {
public:
    static constexpr std::array<int, 6> kIdleStates{0, 1, 2, 2, 1, 0};
    static constexpr std::array<int, 6> kFailStates{0, 3, 0, 3, 3, 1};
    static constexpr int kWinState = 2;

    std::vector<Ref<Animator>> charecterAnimatiors;

    void Start() override;
    void AssignRandomWinAnimation();
    void AssignRandomFailAnimation();

private:
    void assignFrom(const std::array<int, 6>& table);
};

} // namespace jw
