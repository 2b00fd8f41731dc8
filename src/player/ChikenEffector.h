#pragma once
// The hop player's contacts (finish, coins, cars and near misses). Belongs on the hopping body.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/tasks/Task.h"

namespace jw {

class LevelManager;
class PlayerStatusManager;
class Collider;

class ChikenEffector : public Component {
public:
    Ref<SceneObject> chiken;
    Ref<SceneObject> flatChiken;
    Ref<LevelManager> levelManager;
    Ref<PlayerStatusManager> playerStatusManager;
    Ref<SceneObject> soClosePartical;
    bool hitflag = false;
    AssetRef<Template> coinVFX;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Task StopTweens();
    Task HideParticle();
};

} // namespace jw
