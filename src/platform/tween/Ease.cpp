/*
 * Maps progress through a tween to an eased fraction, which may leave the 0 to 1 range for back
 * and elastic curves. evaluateEase() clamps the time, fills in a default for `s` and picks the
 * formula; bounce, elastic and flash curves go to helpers. The meaning of `s` depends on the
 * curve: overshoot for back, amplitude for elastic, number of steps for flash. A single name table
 * serves both easeName() and the reflection data.
 */
#include "platform/tween/Ease.h"

#include "platform/reflect/Reflect.h"

#include <cmath>
#include <numbers>

namespace jw {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * kPi;

// Four parabolas that meet at height 1. The second, for example, is centred at 1.5 / 2.75 and
// reaches 0.5 / 2.75 to either side, where k * t * t is 0.25, and 0.25 + 0.75 = 1.
float outBounce(float t) {
    constexpr float k = 7.5625f; // 2.75 squared: the first arc lands exactly at t = 1 / 2.75
    if (t < 1 / 2.75f) return k * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

// Phase shift of an elastic swing; also raises a too small amplitude to the full change.
float elasticShift(float& amplitude, float period) {
    // `amplitude` is a reference so that the caller's formula uses the raised value too. The shift
    // makes amplitude * sin(shift * 2 pi / period) equal 1, so outElastic starts at -1 + 1 = 0. At
    // amplitude 1 the general formula also gives period / 4.
    if (amplitude < 1) {
        amplitude = 1;
        return period / 4;
    }
    return period / kTwoPi * std::asin(1 / amplitude);
}

float inElastic(float t, float a, float p) {
    // The ends are returned exactly because the swing never fades out fully: at t = 0 its envelope
    // is still 2^-10, about 0.001.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // A period of 0 selects the default and also avoids a division by zero below.
    if (p == 0) p = 0.3f;
    const float s = elasticShift(a, p);
    t -= 1;
    return -(a * std::exp2(10 * t) * std::sin((t - s) * kTwoPi / p));
}

float outElastic(float t, float a, float p) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (p == 0) p = 0.3f;
    const float s = elasticShift(a, p);
    return a * std::exp2(-10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
}

float inOutElastic(float t, float a, float p) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (p == 0) p = 0.45f;
    const float s = elasticShift(a, p);
    // Maps t to -1..1, with the swing growing before 0 and fading after it. Both formulas give 0.5
    // at the middle.
    t = t * 2 - 1;
    if (t < 0) return -0.5f * (a * std::exp2(10 * t) * std::sin((t - s) * kTwoPi / p));
    return a * std::exp2(-10 * t) * std::sin((t - s) * kTwoPi / p) * 0.5f + 1;
}

// shape: 0 linear, 1 in-quad, 2 out-quad, 3 in-out-quad within each step.
float flash(float t, float flashes, float period, int shape) {
    // The count is rounded and is at least 1. Odd counts end at 1, even counts back at 0.
    const int n = std::max(1, int(std::lround(flashes)));
    if (t <= 0) return 0;
    const float final = (n % 2) ? 1.0f : 0.0f;
    float v = final;
    if (t < 1) {
        // With 4 steps and t = 0.3, pos is 1.2: step 1, u = 0.2. Odd steps run downwards, so the
        // linear shape gives 0.8.
        const float pos = t * float(n);
        const int step = std::min(n - 1, int(pos)); // 0-based
        float u = pos - float(step);
        switch (shape) {
        case 1:
            u = u * u;
            break;
        case 2:
            u = u * (2 - u);
            break;
        case 3:
            u = u < 0.5f ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
            break;
        default:
            break;
        }
        v = (step % 2 == 0) ? u : 1 - u;
    }
    // At t = 0.5, a period of 1 halves the distance from the final value, while -1 halves the
    // value itself. Both leave the value at t = 1 unchanged.
    const float p = std::clamp(period, -1.0f, 1.0f);
    if (p > 0) return final + (v - final) * (1 - p * t); // swings around the end die away
    if (p < 0) return v * (1 + p * (1 - t));             // swings from the start build up
    return v;
}

} // namespace

float evaluateEase(Ease e, float t, float s, float period) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    if (s == kCurveDefault) {
        const bool elastic = e == Ease::InElastic || e == Ease::OutElastic || e == Ease::InOutElastic;
        s = elastic ? 1.0f : kDefaultOvershoot;
    }
    switch (e) {
    // kDefaultEase must not be Unset itself, or this call would recurse without end.
    case Ease::Unset:
        return evaluateEase(kDefaultEase, t, s, period);
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
        return std::sin(t * kPi / 2);
    case Ease::InOutSine:
        return -0.5f * (std::cos(kPi * t) - 1);
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2 - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : t * (4 - 2 * t) - 1;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        // Shifting t to -1..0 turns the in-curve into its mirror image: t = 0.5 gives -0.125 + 1 =
        // 0.875. Odd powers keep the minus sign; the even quartic has to subtract instead.
        t -= 1;
        return t * t * t + 1;
    case Ease::InOutCubic:
        // The factor makes the halves meet at 0.5: 4 / 8 here, 8 / 16 for the quartic and 16 / 32
        // for the quintic.
        if (t < 0.5f) return 4 * t * t * t;
        t -= 1;
        return 4 * t * t * t + 1;
    case Ease::InQuart:
        return t * t * t * t;
    case Ease::OutQuart:
        t -= 1;
        return 1 - t * t * t * t;
    case Ease::InOutQuart:
        if (t < 0.5f) return 8 * t * t * t * t;
        t -= 1;
        return 1 - 8 * t * t * t * t;
    case Ease::InQuint:
        return t * t * t * t * t;
    case Ease::OutQuint:
        t -= 1;
        return t * t * t * t * t + 1;
    case Ease::InOutQuint:
        if (t < 0.5f) return 16 * t * t * t * t * t;
        t -= 1;
        return 16 * t * t * t * t * t + 1;
    case Ease::InExpo:
        // 2^-10 is not 0, so the start needs its own case to be exact.
        return t <= 0 ? 0 : (t >= 1 ? 1 : std::exp2(10 * (t - 1)));
    case Ease::OutExpo:
        return t >= 1 ? 1 : (t <= 0 ? 0 : 1 - std::exp2(-10 * t));
    case Ease::InOutExpo:
        if (t <= 0) return 0;
        if (t >= 1) return 1;
        if (t < 0.5f) return 0.5f * std::exp2(20 * t - 10);
        return 1 - 0.5f * std::exp2(-20 * t + 10);
    case Ease::InCirc:
        return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
        t -= 1;
        return std::sqrt(1 - t * t);
    case Ease::InOutCirc:
        if (t < 0.5f) return 0.5f * (1 - std::sqrt(1 - 4 * t * t));
        t = 2 * t - 2;
        return 0.5f * (std::sqrt(1 - t * t) + 1);
    case Ease::InElastic:
        return inElastic(t, s, period);
    case Ease::OutElastic:
        return outElastic(t, s, period);
    case Ease::InOutElastic:
        return inOutElastic(t, s, period);
    case Ease::InBack:
        // Negative while t is below s / (s + 1): with s = 1, t = 0.25 gives 0.0625 * -0.5, about
        // -0.031.
        return t * t * ((s + 1) * t - s);
    case Ease::OutBack:
        t -= 1;
        return t * t * ((s + 1) * t + s) + 1;
    case Ease::InOutBack:
        // Each half is drawn at half height, so a larger s makes up for the lost overshoot. With s
        // = 1.70158 the dip is about 0.1, as in InBack.
        s *= 1.525f;
        t *= 2;
        if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
        t -= 2;
        return 0.5f * (t * t * ((s + 1) * t + s) + 2);
    case Ease::InBounce:
        // The out-curve reversed in both time and value.
        return 1 - outBounce(1 - t);
    case Ease::OutBounce:
        return outBounce(t);
    case Ease::InOutBounce:
        if (t < 0.5f) return 0.5f * (1 - outBounce(1 - 2 * t));
        return 0.5f * outBounce(2 * t - 1) + 0.5f;
    case Ease::Flash:
        return flash(t, s, period, 0);
    case Ease::InFlash:
        return flash(t, s, period, 1);
    case Ease::OutFlash:
        return flash(t, s, period, 2);
    case Ease::InOutFlash:
        return flash(t, s, period, 3);
    }
    // Reached only by a value that matches no case, such as a number cast to Ease; it is eased
    // linearly.
    return t;
}

namespace {
// A new curve needs an entry here as well as a case in evaluateEase(), or easeName() returns "?"
// for it.
constexpr std::pair<const char*, Ease> kEaseNames[] = {
    {"Unset", Ease::Unset},           {"Linear", Ease::Linear},
    {"InSine", Ease::InSine},         {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine},   {"InQuad", Ease::InQuad},
    {"OutQuad", Ease::OutQuad},       {"InOutQuad", Ease::InOutQuad},
    {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},
    {"OutQuart", Ease::OutQuart},     {"InOutQuart", Ease::InOutQuart},
    {"InQuint", Ease::InQuint},       {"OutQuint", Ease::OutQuint},
    {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo},
    {"OutExpo", Ease::OutExpo},       {"InOutExpo", Ease::InOutExpo},
    {"InCirc", Ease::InCirc},         {"OutCirc", Ease::OutCirc},
    {"InOutCirc", Ease::InOutCirc},   {"InElastic", Ease::InElastic},
    {"OutElastic", Ease::OutElastic}, {"InOutElastic", Ease::InOutElastic},
    {"InBack", Ease::InBack},         {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack},   {"InBounce", Ease::InBounce},
    {"OutBounce", Ease::OutBounce},   {"InOutBounce", Ease::InOutBounce},
    {"Flash", Ease::Flash},           {"InFlash", Ease::InFlash},
    {"OutFlash", Ease::OutFlash},     {"InOutFlash", Ease::InOutFlash},
};
} // namespace

const char* easeName(Ease e) {
    for (const auto& [n, v] : kEaseNames)
        if (v == e) return n;
    return "?";
}

// Registers the names with their integer values, taken from the table so that both lookups agree.
JW_REGISTRATION {
    EnumInfo info{"Ease", {}};
    for (const auto& [n, v] : kEaseNames)
        info.values.emplace_back(n, int(v));
    registerEnumInfo(typeid(Ease), std::move(info));
}

} // namespace jw
