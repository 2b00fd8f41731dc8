#pragma once
// Shows or hides an object from a binding (a panel's close button, a "back" control), so that
// the interface can open and close its own panels without code of its own.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

namespace jw {

class ObjectSwitch : public Component {
public:
    Ref<SceneObject> target; // empty: this component's own object

    void Activate();
    void Deactivate();
    void Toggle();

private:
    SceneObject& object();
};

} // namespace jw
