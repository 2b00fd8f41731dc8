// The coin pickup effect, shared by the ragdoll's and the hop player's contact handlers.

#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "player/PlayerTriggerManager.h"

namespace jw {

SceneObject* SpawnCoinEffect(const AssetRef<Template>& effect, SceneObject& coin) {
    if (!effect) {
        Log::warnOnce("CoinEffect.template", "coin pickup: no effect template set; no effect shown");
        return nullptr;
    }
    if (coin.transform().childCount() == 0) {
        Log::warnOnce("CoinEffect.anchor:" + coin.path(), "coin ", coin.path(),
                      " has no child to mark its effect; no effect shown");
        return nullptr;
    }
    SceneObject* copy = Instantiate(*effect, coin.transform().GetChild(0)->position(), glm::quat(1, 0, 0, 0));
    if (copy) Destroy(copy, 2);
    return copy;
}

} // namespace jw
