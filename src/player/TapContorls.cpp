/*
 * Turns presses of two controls into a push on the ragdoll's upper body. The press and release
 * handlers only set flags and a timer; the physics step reads them, applies the impulse and
 * carries out a stop that had to wait. Start has to find the body first, and without one each
 * physics step returns at once.
 */
#include "player/TapContorls.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/Reflect.h"
#include "player/ChikenMove.h"
#include "player/PlayerSkinControlManger.h"
#include "player/RagdallControlar.h"

namespace jw {

void TapContorls::hintTest() {
    if (taptoPlay && taptoPlay->activeInHierarchy()) DeactivateTaptoPlay();
}

void TapContorls::DeactivateTaptoPlay() {
    if (taptoPlay) taptoPlay->SetActive(false);
    if (hand) hand->SetActive(false);
}

void TapContorls::press() {
    pushLeft_ = kShortestPush;
    // A release still waiting from the last tap is dropped, or it would cut this new push short.
    stopPending_ = false;
    hintTest();
}

void TapContorls::GoLeft() {
    goLeft = true;
    goRight = false;
    press();
}

void TapContorls::GoRight() {
    goLeft = false;
    goRight = true;
    press();
}

void TapContorls::DontMove() {
    // An early release is only noted here. With 0.1 s as the shortest push, letting go after 0.04
    // s keeps the push on for about 0.06 s more.
    if (pushLeft_ > 0 && (goLeft || goRight)) {
        stopPending_ = true;
        return;
    }
    goLeft = false;
    goRight = false;
}

// The skin was activated when the level scene was created, before any level start. A level
// without skins (the hop player's) leaves the steering idle.
void TapContorls::Start() {
    auto* skins = FindObjectOfType<PlayerSkinControlManger>();
    if (!skins || !skins->currentRagdall) {
        if (!FindObjectOfType<ChikenMove>()) // the hop player's level has no ragdoll to steer
            Log::warnOnce("TapContorls.skin", "TapContorls: no active ragdoll skin in the loaded scenes; steering idle");
        return;
    }
    player = skins->currentRagdall;
    if (!player->PlayerParts.empty() && player->PlayerParts[0])
        bodyRb = Ref<Rigidbody>(player->PlayerParts[0]->GetComponent<Rigidbody>());
    if (!bodyRb) Log::warnOnce("TapContorls.body", "TapContorls: the skin's upper body has no rigid body; steering idle");
}

void TapContorls::FixedUpdate() {
    Rigidbody* rb = bodyRb.get();
    if (!rb) return;
    const glm::vec3 f = transform().forward();
    const float dt = Time::deltaTime();
    if (goLeft) rb->AddForce(f * speed * dt, ForceMode::Impulse);
    if (goRight) rb->AddForce(f * (-speed) * dt, ForceMode::Impulse);
    pushLeft_ -= dt;
    // Tested after the force, so the step that uses up the time still pushes. Holding a control
    // longer takes the timer below zero, and its release then clears the flags at once in
    // DontMove.
    if (stopPending_ && pushLeft_ <= 0) {
        stopPending_ = false;
        goLeft = false;
        goRight = false;
    }
}

JW_REGISTRATION {
    registerComponent<TapContorls>("TapContorls")
        .field("player", &TapContorls::player)
        .field("bodyRb", &TapContorls::bodyRb)
        .field("goLeft", &TapContorls::goLeft)
        .field("goRight", &TapContorls::goRight)
        .field("speed", &TapContorls::speed)
        .field("taptoPlay", &TapContorls::taptoPlay)
        .field("hand", &TapContorls::hand)
        .op("GoLeft", &TapContorls::GoLeft)
        .op("GoRight", &TapContorls::GoRight)
        .op("DontMove", &TapContorls::DontMove);
}

} // namespace jw
