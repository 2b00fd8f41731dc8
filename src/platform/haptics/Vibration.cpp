/*
 * Keeps one shared log of vibration requests: vibrate and cancel go through one helper that trims
 * the log, stamps the request, stores and counts it, and then calls the hook.
 */
#include "platform/haptics/Vibration.h"

#include "platform/core/Time.h"

namespace jw {
namespace {

struct State {
    std::vector<VibrationRequest> record;
    uint64_t total = 0;
    Vibration::Hook hook;
};

State& state() {
    static State s;
    return s;
}

void request(VibrationRequest::Kind kind, long ms) {
    State& s = state();
    // At 4096 entries the oldest 2048 go in one erase, so the push below leaves 2049 and later
    // calls rarely shift the vector.
    if (s.record.size() >= Vibration::kMaxRecord)
        s.record.erase(s.record.begin(), s.record.begin() + long(Vibration::kMaxRecord / 2));
    VibrationRequest r{kind, ms, Time::realtimeSinceStartup(), Time::frameCount()};
    s.record.push_back(r);
    ++s.total;
    if (s.hook) s.hook(r);
}

} // namespace

void Vibration::vibrate(long milliseconds) {
    request(VibrationRequest::Kind::Vibrate, milliseconds < 0 ? 0 : milliseconds);
}
void Vibration::cancel() { request(VibrationRequest::Kind::Cancel, 0); }
const std::vector<VibrationRequest>& Vibration::record() { return state().record; }
void Vibration::clearRecord() { state().record.clear(); }
uint64_t Vibration::totalRequests() { return state().total; }
void Vibration::setHook(Hook hook) { state().hook = std::move(hook); }

} // namespace jw
