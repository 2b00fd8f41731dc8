/*
 * Runs hops as a chain of tweens that renews itself. StartJump opens the canJump gate, FrontJump
 * or BackJump begins a hop, and each landing calls the same method again until StopJump closes the
 * gate. StartJump therefore has to come first. watingtime is its cooldown, a tween that runs
 * beside the hops.
 */
#include "player/ChikenMove.h"

#include "platform/audio/SoundEffects.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"
#include "platform/tween/Tween.h"

namespace jw {

// Applied once: z 2 with modifier 1.5 becomes 3, and later changes to jumpModifier have no effect.
void ChikenMove::Start() { jumpOffset.z *= jumpModifier; }

void ChikenMove::StartJump() {
    // A call during the cooldown is dropped whole and does not reopen the gate. With duration 1, a
    // start at 0 s and a stop at 0.3 s, a new start at 0.6 s does nothing.
    if (watingtime != 0) return;
    canJump = true;
    watingtime = duration;
    // Ends on exactly 0, which makes StartJump ready again.
    Tweens::Float(*this, &ChikenMove::watingtime, 0.0f, duration);
}

// A hop under way still lands; only the next one is refused.
void ChikenMove::StopJump() { canJump = false; }

void ChikenMove::FrontJump() {
    if (!canJump) return;
    hop(jumpOffset.z, true);
}

void ChikenMove::BackJump() {
    if (!canJump) return;
    Transform* c = chiken.get();
    // The limit is tested at take-off, not at landing: from z = 1 with an offset of 3 the body
    // lands on -2, and the chain ends there.
    if (!c || !(c->position().z > 0)) return;
    hop(-jumpOffset.z, false);
}

//   0            squash to scale - scaleOffset (0.1 s, default ease)
//   0.1          stretch back to scale (0.1 s, out-bounce) and the jump arc (duration, linear)
//   0.1+duration the next hop of the loop, while canJump
void ChikenMove::hop(float dz, bool forward) {
    Transform* c = chiken.get();
    if (!c) {
        Log::warnOnce(std::string("ChikenMove.chiken:") + gameObject().path(), "ChikenMove on ", gameObject().path(),
                      ": no hopping body set; no hop");
        return;
    }
    // Ends a squash or jump still running, which would otherwise pull on the same transform.
    Tweens::Kill(*c);
    // x and y are set to 0 rather than kept, so a hop begun in mid-air still lands on the line at
    // height 0. From z = 4 with dz = 3 the target is (0, 0, 7).
    nextJumpPosition = glm::vec3(0, 0, c->position().z + dz);
    // The callbacks run later and hold a Ref instead of this, since the component may be destroyed
    // in between.
    Ref<ChikenMove> self(this);
    Tweens::Scale(*c, scale - scaleOffset, 0.1f).OnComplete([self, forward] {
        ChikenMove* m = self.get();
        Transform* body = m ? m->chiken.get() : nullptr;
        if (!body) return;
        Tweens::Scale(*body, m->scale, 0.1f).SetEase(Ease::OutBounce);
        SoundEffects::Play("hop");
        Tweens::Jump(*body, m->nextJumpPosition, m->jumpHeight, 1, m->duration).OnComplete([self, forward] {
            // Going through the public methods tests canJump, and for BackJump also z, before each
            // new hop.
            if (ChikenMove* mm = self.get()) forward ? mm->FrontJump() : mm->BackJump();
        });
    });
}

void ChikenMove::DeactivateTapToPlay() {
    if (Transform* t = tapToPlay.get(); t && t->gameObject().activeInHierarchy()) t->gameObject().SetActive(false);
}

JW_REGISTRATION {
    registerComponent<ChikenMove>("ChikenMove")
        .field("chiken", &ChikenMove::chiken)
        .field("tapToPlay", &ChikenMove::tapToPlay)
        .field("nextJumpPosition", &ChikenMove::nextJumpPosition)
        .field("jumpOffset", &ChikenMove::jumpOffset)
        .field("scaleOffset", &ChikenMove::scaleOffset)
        .field("canJump", &ChikenMove::canJump)
        .field("duration", &ChikenMove::duration)
        .field("jumpHeight", &ChikenMove::jumpHeight)
        .field("jumpModifier", &ChikenMove::jumpModifier)
        .field("scale", &ChikenMove::scale)
        .field("watingtime", &ChikenMove::watingtime)
        .op("StartJump", &ChikenMove::StartJump)
        .op("StopJump", &ChikenMove::StopJump)
        .op("FrontJump", &ChikenMove::FrontJump)
        .op("BackJump", &ChikenMove::BackJump)
        .op("DeactivateTapToPlay", &ChikenMove::DeactivateTapToPlay);
}

} // namespace jw
