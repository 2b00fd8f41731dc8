/*
 * Sets the active flag of the target, or of the component's own object when the reference is
 * empty. The target is looked up on every call, and Toggle() inverts the flag that activeSelf()
 * reports.
 */
#include "platform/ui/ObjectSwitch.h"

#include "platform/reflect/Reflect.h"

namespace jw {

SceneObject& ObjectSwitch::object() {
    SceneObject* t = target.get();
    return t ? *t : gameObject();
}

void ObjectSwitch::Activate() { object().SetActive(true); }
void ObjectSwitch::Deactivate() { object().SetActive(false); }
void ObjectSwitch::Toggle() { object().SetActive(!object().activeSelf()); }

JW_REGISTRATION {
    registerComponent<ObjectSwitch>("ObjectSwitch")
        .field("target", &ObjectSwitch::target)
        .op("Activate", &ObjectSwitch::Activate)
        .op("Deactivate", &ObjectSwitch::Deactivate)
        .op("Toggle", &ObjectSwitch::Toggle);
}

} // namespace jw
