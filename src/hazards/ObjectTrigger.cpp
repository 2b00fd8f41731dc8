/*
 * Turns the player's entry and exit on a pad into a material change and commands to another
 * object. Both trigger callbacks filter on the tag, recolour through show, then switch on
 * objectTrigger to pick the target. The obstacle and drone components are fetched through on at
 * that moment, so nothing is cached, and a missing one gives null and a single warning.
 */
#include "hazards/ObjectTrigger.h"

#include "hazards/DroneBehave.h"
#include "hazards/ObstacleBhaviour.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/MeshRenderer.h"

namespace jw {

// The pad's wiring is authored; a pad missing a piece does the rest of its job and says so
// once rather than taking the level down.
template <class T>
T* ObjectTrigger::on(const Ref<SceneObject>& o, const char* field, const char* className) {
    // Treats an unset reference and an object without the component alike. The result can be null,
    // so each caller tests it.
    T* c = o ? o->GetComponent<T>() : nullptr;
    // The key joins field, class and path, so a pad missing two pieces reports both.
    if (!c)
        Log::warnOnce(std::string("objecttrigger:") + field + ":" + className + ":" +
                          gameObject().path(),
                      "ObjectTrigger on ", gameObject().path(), ": ", field,
                      o ? " has no " : " is not set, so there is no ", className, " to drive");
    return c;
}

void ObjectTrigger::show(const AssetRef<Material>& m) {
    if (MeshRenderer* r = selfMesh.get()) {
        r->setMaterial(0, m.shared());
        return;
    }
    Log::warnOnce("objecttrigger:selfMesh:" + gameObject().path(), "ObjectTrigger on ",
                  gameObject().path(), ": selfMesh is not set; the pad cannot light up");
}

void ObjectTrigger::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    // Comes before the switch, so a pad of type None still lights up.
    show(greenMat);
    switch (objectTrigger) {
    case TriggerType::Drone:
        ActivateDrone();
        break;
    case TriggerType::Slicher:
        ActivateSlicher();
        break;
    case TriggerType::None:
        break;
    }
}

void ObjectTrigger::OnTriggerExit(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    show(whiteMat);
    switch (objectTrigger) {
    case TriggerType::Drone:
        // The slicer and the flight are separate components on the drone object, so either is
        // stopped even if the other is missing.
        if (auto* drone = on<DroneBehave>(Dron, "Dron", "DroneBehave")) drone->SlicherOFF();
        if (auto* flight = on<ObstacleBhaviour>(Dron, "Dron", "ObstacleBhaviour"))
            flight->StopFolloing();
        gameObject().SetActive(false); // a drone pad is used once
        break;
    case TriggerType::Slicher:
        // Only a Move blade is sent back; one set to Rotate keeps turning after the player leaves.
        if (auto* blade = on<ObstacleBhaviour>(Blead, "Blead", "ObstacleBhaviour"))
            if (blade->behaviour == ObstacleBhaviour::Behaviour::Move) blade->MoveToStartAndStay();
        break;
    case TriggerType::None:
        break;
    }
}

void ObjectTrigger::ActivateSlicher() {
    if (auto* blade = on<ObstacleBhaviour>(Blead, "Blead", "ObstacleBhaviour")) blade->Activate();
}

void ObjectTrigger::ActivateDrone() {
    // This only starts the movement; the slicer is left to DroneBehave's own trigger.
    if (auto* flight = on<ObstacleBhaviour>(Dron, "Dron", "ObstacleBhaviour")) flight->Activate();
}

JW_REGISTRATION {
    using T = ObjectTrigger;
    registerEnum<T::TriggerType>("ObjectTrigger.TriggerType", {{"None", T::TriggerType::None},
                                                               {"Slicher", T::TriggerType::Slicher},
                                                               {"Drone", T::TriggerType::Drone}});
    registerComponent<T>("ObjectTrigger")
        .field("objectTrigger", &T::objectTrigger)
        .field("Blead", &T::Blead)
        .field("Dron", &T::Dron)
        .field("selfMesh", &T::selfMesh)
        .field("greenMat", &T::greenMat)
        .field("whiteMat", &T::whiteMat)
        .op("ActivateSlicher", &T::ActivateSlicher)
        .op("ActivateDrone", &T::ActivateDrone);
}

} // namespace jw
