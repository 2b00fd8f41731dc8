#pragma once
// Easing curves: a normalised time 0..1 in, a normalised value out (0 at the start, 1 at the end;
// back, elastic and flash leave that range on the way).
//
// The enumeration is registered with reflection under "Ease" with these exact names, because
// obstacles and other authored components pick their curve by name in the scene files. "Unset"
// comes first so that a freshly added field means "the library's default ease".

#include <cstdint>

namespace jw {

enum class Ease : uint8_t {
    Unset, // the default ease (kDefaultEase); jump tweens default to Linear instead
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
};

// What a tween uses when nobody named a curve. Out-quad: quick to leave, soft to land, which is
// what pops, slides and meters in this game were tuned with.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr float kDefaultOvershoot = 1.70158f;
// "The curve's own default" for the extra parameter: back and flash take kDefaultOvershoot,
// elastic takes amplitude 1, so an elastic tween nobody tuned follows the textbook curve.
inline constexpr float kCurveDefault = -1.0e30f;

// `t` is clamped to 0..1. The two extra parameters mean, by curve:
//   back:    overshootOrAmplitude is the overshoot s (1.70158 dips the curve 10 % below the start
//            near t = 0.42; in-out uses s * 1.525).
//   elastic: overshootOrAmplitude is the amplitude a (at least 1: below that the curve uses 1 and
//            s = period / 4), period is the period as a share of the duration (0 means 0.3 for
//            in/out and 0.45 for in-out). By default a is 1, the textbook curve; a larger a
//            swings harder (1.70158 puts OutElastic(0.1) at 1.85 instead of 1.25).
//   flash:   overshootOrAmplitude is the number of flashes N (rounded, at least 1): odd steps go
//            0 -> 1, even steps 1 -> 0, so an even N ends back on the start value. period, clamped
//            to -1..1, shapes the flashes: 0 all equal; > 0 they decay, the swings away from the
//            final value shrink linearly by that share over the tween; < 0 they grow, starting at
//            1 - |period| of full size. The in/out/in-out variants ease quadratically within
//            each step. Both ends are exact: 0 at t = 0, the final step's end at t = 1.
// Expo is exactly 0 at t = 0 and exactly 1 at t = 1 (the raw formula is off by 2^-10 there).
float evaluateEase(Ease e, float t, float overshootOrAmplitude = kCurveDefault,
                   float period = 0);

const char* easeName(Ease e);

} // namespace jw
