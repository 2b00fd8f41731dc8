/*
 * Switches on one authored skin, chosen either by list index or by the weather theme that lists
 * the level. Both ways in settle on an index inside playerSkinList and hand it to activate(),
 * which relies on that and does no range check of its own. From there the skin's last body part
 * goes to AssignToCamera() as the point the camera follows. Each problem on the way is logged and
 * ends the work at that point, so what was set before it stays set.
 */
#include "player/PlayerSkinControlManger.h"

#include "platform/camera/VirtualCamera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"
#include "player/RagdallControlar.h"

#include <algorithm>

namespace jw {

void PlayerSkinControlManger::ActivateSkin(int index) {
    // This test must come first: with an empty list last is -1, and the two limits below would
    // turn any index into 0, an element that does not exist.
    if (playerSkinList.empty()) {
        Log::warnOnce("PlayerSkinControlManger.empty", "PlayerSkinControlManger: no skins in the list; none activated");
        return;
    }
    const int last = int(playerSkinList.size()) - 1;
    // With three skins, index 7 becomes 2.
    if (index > last) index = last;
    // A stored index is never negative in play; a broken store must not index before the list.
    if (index < 0) index = 0;
    activate(index);
}

void PlayerSkinControlManger::ActivateSkinatLevels(int levelIndex) {
    auto lists = [levelIndex](const LevelWeater& w) {
        return std::find(w.LevelIndex.begin(), w.LevelIndex.end(), levelIndex) != w.LevelIndex.end();
    };
    // City is asked first, so a level listed under two themes takes the earlier one. A level
    // listed under none gets skin 0, the same as the city.
    int index = 0;
    if (lists(city)) index = 0;
    else if (lists(desert)) index = 1;
    else if (lists(snow)) index = 2;
    if (playerSkinList.empty()) {
        Log::warnOnce("PlayerSkinControlManger.empty", "PlayerSkinControlManger: no skins in the list; none activated");
        return;
    }
    // The list may hold fewer skins than there are themes: with two skins, a snow level asks for 2
    // and gets 1.
    activate(std::min(index, int(playerSkinList.size()) - 1));
}

void PlayerSkinControlManger::activate(int index) {
    // Looked up again at every activation, which replaces an authored camera too. It has to be
    // done before AssignToCamera(), which reads this field.
    virtualCamera = Ref<VirtualCamera>(FindObjectOfType<VirtualCamera>());
    RagdallControlar* skin = playerSkinList[size_t(index)].get();
    if (!skin) {
        Log::warnOnce("PlayerSkinControlManger.skin", "PlayerSkinControlManger: skin ", index, " is missing; none activated");
        return;
    }
    skin->gameObject().SetActive(true);
    currentRagdall = Ref<RagdallControlar>(skin);
    // The marker is taken by its place at the end of PlayerParts, so parts appended after it would
    // move the camera's target.
    SceneObject* com = skin->PlayerParts.empty() ? nullptr : skin->PlayerParts.back().get();
    if (!com) {
        Log::warnOnce("PlayerSkinControlManger.com", "PlayerSkinControlManger: skin ", skin->gameObject().path(),
                      " has no centre-of-mass marker; the camera keeps its targets");
        return;
    }
    AssignToCamera(&com->transform());
    if (com->transform().childCount() > 1) dronFlower = Ref<Transform>(com->transform().GetChild(1));
    else Log::warnOnce("PlayerSkinControlManger.drone", "PlayerSkinControlManger: marker ", com->path(),
                       " has no second child; no drone point");
}

void PlayerSkinControlManger::AssignToCamera(Transform* com) {
    VirtualCamera* vc = virtualCamera.get();
    if (!vc) {
        Log::warnOnce("PlayerSkinControlManger.camera", "PlayerSkinControlManger: no virtual camera to point at the player");
        return;
    }
    // One transform serves both for position and for aim; a null one would clear both targets.
    vc->follow = Ref<Transform>(com);
    vc->lookAt = Ref<Transform>(com);
}

JW_REGISTRATION {
    registerRecord<LevelWeater>("LevelWeater").field("LevelIndex", &LevelWeater::LevelIndex);
    registerComponent<PlayerSkinControlManger>("PlayerSkinControlManger")
        .field("playerSkinList", &PlayerSkinControlManger::playerSkinList)
        .field("virtualCamera", &PlayerSkinControlManger::virtualCamera)
        .field("currentRagdall", &PlayerSkinControlManger::currentRagdall)
        .field("dronFlower", &PlayerSkinControlManger::dronFlower)
        .field("city", &PlayerSkinControlManger::city)
        .field("desert", &PlayerSkinControlManger::desert)
        .field("snow", &PlayerSkinControlManger::snow)
        .op("ActivateSkin", &PlayerSkinControlManger::ActivateSkin)
        .op("ActivateSkinatLevels", &PlayerSkinControlManger::ActivateSkinatLevels);
}

} // namespace jw
