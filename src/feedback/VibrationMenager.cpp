/*
 * Passes named game events to the device's vibration service, each with its fixed length in
 * milliseconds, and can cancel a vibration.
 */
#include "feedback/VibrationMenager.h"

#include "platform/haptics/Vibration.h"
#include "platform/reflect/Reflect.h"

namespace jw {

void VibrationMenager::CoinVibrate() { VibrateWithGetTime(kCoinMs); }
void VibrationMenager::HitVibrate() { VibrateWithGetTime(kHitMs); }
void VibrationMenager::HitLongVibrate() { VibrateWithGetTime(kHitLongMs); }
void VibrationMenager::CancleVibrate() { Vibration::cancel(); }
void VibrationMenager::VibrateWithGetTime(long val) { Vibration::vibrate(val); }

// The four operations without arguments are registered by name; VibrateWithGetTime stays an
// internal helper.
JW_REGISTRATION {
    registerComponent<VibrationMenager>("VibrationMenager")
        .op("CoinVibrate", &VibrationMenager::CoinVibrate)
        .op("HitVibrate", &VibrationMenager::HitVibrate)
        .op("HitLongVibrate", &VibrationMenager::HitLongVibrate)
        .op("CancleVibrate", &VibrationMenager::CancleVibrate);
}

} // namespace jw
