#include "platform/ui/Joystick.h"

#include "platform/reflect/Reflect.h"

#include <cmath>

namespace jw {

// A drag wins over keys or a stick while the finger is down.
float Joystick::Horizontal() const { return drag_.x != 0 ? drag_.x : external_.x; }
float Joystick::Vertical() const { return drag_.y != 0 ? drag_.y : external_.y; }

JW_REGISTRATION { registerComponent<Joystick>("Joystick").field("handleRange", &Joystick::handleRange); }

} // namespace jw
