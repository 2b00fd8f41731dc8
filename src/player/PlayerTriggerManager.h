#pragma once
// The ragdoll player's contacts: the finish wins, coins count, a car's body kills, the zone
// around a car is a near miss. Sits on the character's object with the trigger collider.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/tasks/Task.h"

namespace jw {

class RagdallControlar;
class LevelManager;
class PlayerStatusManager;
class Collider;

class PlayerTriggerManager : public Component {
public:
    Ref<RagdallControlar> playerBody;
    Ref<LevelManager> levelManager;
    Ref<PlayerStatusManager> playerStatusManager;
    Ref<SceneObject> soClosePartical;
    bool hitflag = false;
    AssetRef<Template> coinVFX;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Task StopClosePartical();
};

// Shared by both players' contact handlers: a copy of the coin effect at the coin's first
// child, destroyed 2 s of scaled time later. Returns the copy (null without a template or an
// anchor child; both are logged once).
SceneObject* SpawnCoinEffect(const AssetRef<Template>& effect, SceneObject& coin);

} // namespace jw
