/*
 * Sets the state parameter on a list of crowd animators. At start and on a fail each animator gets
 * its own random draw from a six-entry table, while a win puts them all in one fixed state.
 */
#include "feedback/CrowedAnimationControler.h"

#include "platform/anim/Animator.h"
#include "platform/core/Random.h"
#include "platform/reflect/Reflect.h"

namespace jw {

// Repeated entries act as weights: kFailStates gives state 3 three chances in six, state 0 two and
// state 1 one. The literal 6 must match the table's length.
void CrowedAnimationControler::assignFrom(const std::array<int, 6>& table) {
    for (auto& a : charecterAnimatiors) {
        if (!a) continue; // a member removed from the scene is skipped
        a->SetInteger(Animator::kStateParameter, table[size_t(Random::Range(0, 6))]);
    }
}

void CrowedAnimationControler::Start() { assignFrom(kIdleStates); }

// Despite the name nothing is drawn here: every animator present gets kWinState.
void CrowedAnimationControler::AssignRandomWinAnimation() {
    for (auto& a : charecterAnimatiors)
        if (a) a->SetInteger(Animator::kStateParameter, kWinState);
}

void CrowedAnimationControler::AssignRandomFailAnimation() { assignFrom(kFailStates); }

JW_REGISTRATION {
    registerComponent<CrowedAnimationControler>("CrowedAnimationControler")
        .field("charecterAnimatiors", &CrowedAnimationControler::charecterAnimatiors)
        .op("AssignRandomWinAnimation", &CrowedAnimationControler::AssignRandomWinAnimation)
        .op("AssignRandomFailAnimation", &CrowedAnimationControler::AssignRandomFailAnimation);
}

} // namespace jw
