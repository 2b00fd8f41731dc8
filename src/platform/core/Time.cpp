#include "platform/core/Time.h"

namespace jw {
void Time::reset() { s = TimeState{}; }
} // namespace jw
