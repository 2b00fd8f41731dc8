/*
 * Registers the test components under the type and field names that scene JSON uses; fixedSteps
 * and calls are left out of the registration.
 */
#include "probes.h"

namespace jw::test {
JW_REGISTRATION {
    registerComponent<Probe>("Probe")
        .field("label", &Probe::label)
        .field("speed", &Probe::speed)
        .field("buddy", &Probe::buddy)
        .field("other", &Probe::other)
        .field("numbers", &Probe::numbers)
        .op("Ping", &Probe::Ping)
        .command("Ping", &Probe::Ping);
    registerComponent<Idle>("Idle").field("value", &Idle::value);
}
} // namespace jw::test
