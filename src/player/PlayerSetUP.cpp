/*
 * Gives the parts of an existing rig the look of the same-named parts of a new model. GetAllChild
 * has to run first, unless the lists are already filled: it gathers the direct children of both
 * models, and SetUp then pairs them by name and hands each pair to SetToNew.
 */
#include "player/PlayerSetUP.h"

#include "platform/core/Log.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace jw {

// Adds to the lists without emptying them. On the old side only children with a ConfigurableJoint
// are taken, so the others keep their look.
void PlayerSetUP::GetAllChild() {
    if (Transform* n = newPlayer.get())
        for (Transform* c : n->children()) newPlayerChielden.emplace_back(c);
    if (Transform* o = oldPlayer.get())
        for (Transform* c : o->children())
            if (c->gameObject().GetComponent<ConfigurableJoint>()) oldPlayerChielden.emplace_back(c);
}

void PlayerSetUP::SetUp() {
    // Old parts without a namesake stay as they are; if two new parts share a name, the later one
    // wins.
    for (auto& n : newPlayerChielden) {
        if (!n) continue;
        for (auto& o : oldPlayerChielden)
            if (o && o->gameObject().name() == n->gameObject().name()) SetToNew(*o, *n);
    }
}

// The shape and the look move over; joint, body, collider and transform stay the rig's.
void PlayerSetUP::SetToNew(Transform& oldPart, Transform& newPart) {
    auto* of = oldPart.gameObject().GetComponent<MeshFilter>();
    auto* nf = newPart.gameObject().GetComponent<MeshFilter>();
    auto* orr = oldPart.gameObject().GetComponent<MeshRenderer>();
    auto* nr = newPart.gameObject().GetComponent<MeshRenderer>();
    // All four components are required before anything is written, so no part ends up with a new
    // shape and old materials.
    if (!of || !nf || !orr || !nr) {
        Log::warnOnce("PlayerSetUP.parts:" + oldPart.gameObject().path(), "PlayerSetUP: part ",
                      oldPart.gameObject().path(), " or its namesake lacks a MeshFilter or MeshRenderer; skipped");
        return;
    }
    of->primitive = nf->primitive;
    of->size = nf->size;
    // The mesh is copied only when the new part names no primitive; otherwise primitive and size
    // carry the shape.
    if (nf->primitive.empty() && nf->mesh()) of->setMesh(nf->mesh());
    orr->materials = nr->materials;
}

JW_REGISTRATION {
    registerComponent<PlayerSetUP>("PlayerSetUP")
        .field("oldPlayer", &PlayerSetUP::oldPlayer)
        .field("newPlayer", &PlayerSetUP::newPlayer)
        .field("newPlayerChielden", &PlayerSetUP::newPlayerChielden)
        .field("oldPlayerChielden", &PlayerSetUP::oldPlayerChielden)
        .command("GetAllChild", &PlayerSetUP::GetAllChild)
        .command("SetUp", &PlayerSetUP::SetUp);
}

} // namespace jw
