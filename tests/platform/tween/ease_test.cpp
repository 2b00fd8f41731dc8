// The curves against their closed forms, written here independently in double precision in the
// shape the easing references print them (so a slip in our float rearrangement shows).

#include "platform/reflect/Codec.h"
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace jw::test {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1;

double outBounceRef(double x) {
    const double n1 = 7.5625, d1 = 2.75;
    if (x < 1 / d1) return n1 * x * x;
    if (x < 2 / d1) return n1 * std::pow(x - 1.5 / d1, 2) + 0.75;
    if (x < 2.5 / d1) return n1 * std::pow(x - 2.25 / d1, 2) + 0.9375;
    return n1 * std::pow(x - 2.625 / d1, 2) + 0.984375;
}

// Elastic with amplitude a and period p (shares of the duration), in its general form.
double outElasticRef(double x, double a, double p) {
    if (x == 0 || x == 1) return x;
    const double s = a <= 1 ? p / 4 : p / (2 * kPi) * std::asin(1 / std::max(a, 1.0));
    a = std::max(a, 1.0);
    return a * std::pow(2, -10 * x) * std::sin((x - s) * 2 * kPi / p) + 1;
}

double inElasticRef(double x, double a, double p) {
    if (x == 0 || x == 1) return x;
    const double s = a <= 1 ? p / 4 : p / (2 * kPi) * std::asin(1 / std::max(a, 1.0));
    a = std::max(a, 1.0);
    return -(a * std::pow(2, 10 * (x - 1)) * std::sin((x - 1 - s) * 2 * kPi / p));
}

struct Curve {
    Ease ease;
    std::function<double(double)> ref;
};

const std::vector<Curve>& curves() {
    static const std::vector<Curve> c = {
        {Ease::Linear, [](double x) { return x; }},
        {Ease::InSine, [](double x) { return 1 - std::cos(x * kPi / 2); }},
        {Ease::OutSine, [](double x) { return std::sin(x * kPi / 2); }},
        {Ease::InOutSine, [](double x) { return -(std::cos(kPi * x) - 1) / 2; }},
        {Ease::InQuad, [](double x) { return x * x; }},
        {Ease::OutQuad, [](double x) { return 1 - (1 - x) * (1 - x); }},
        {Ease::InOutQuad,
         [](double x) { return x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2; }},
        {Ease::InCubic, [](double x) { return x * x * x; }},
        {Ease::OutCubic, [](double x) { return 1 - std::pow(1 - x, 3); }},
        {Ease::InOutCubic,
         [](double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }},
        {Ease::InQuart, [](double x) { return std::pow(x, 4); }},
        {Ease::OutQuart, [](double x) { return 1 - std::pow(1 - x, 4); }},
        {Ease::InOutQuart,
         [](double x) { return x < 0.5 ? 8 * std::pow(x, 4) : 1 - std::pow(-2 * x + 2, 4) / 2; }},
        {Ease::InQuint, [](double x) { return std::pow(x, 5); }},
        {Ease::OutQuint, [](double x) { return 1 - std::pow(1 - x, 5); }},
        {Ease::InOutQuint,
         [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 1 - std::pow(-2 * x + 2, 5) / 2; }},
        {Ease::InExpo, [](double x) { return x == 0 ? 0 : std::pow(2, 10 * x - 10); }},
        {Ease::OutExpo, [](double x) { return x == 1 ? 1 : 1 - std::pow(2, -10 * x); }},
        {Ease::InOutExpo,
         [](double x) {
             if (x == 0 || x == 1) return x;
             return x < 0.5 ? std::pow(2, 20 * x - 10) / 2 : (2 - std::pow(2, -20 * x + 10)) / 2;
         }},
        {Ease::InCirc, [](double x) { return 1 - std::sqrt(1 - x * x); }},
        {Ease::OutCirc, [](double x) { return std::sqrt(1 - (x - 1) * (x - 1)); }},
        {Ease::InOutCirc,
         [](double x) {
             return x < 0.5 ? (1 - std::sqrt(1 - 4 * x * x)) / 2
                            : (std::sqrt(1 - std::pow(-2 * x + 2, 2)) + 1) / 2;
         }},
        {Ease::InBack, [](double x) { return c3 * x * x * x - c1 * x * x; }},
        {Ease::OutBack,
         [](double x) { return 1 + c3 * std::pow(x - 1, 3) + c1 * std::pow(x - 1, 2); }},
        {Ease::InOutBack,
         [](double x) {
             return x < 0.5 ? (std::pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2
                            : (std::pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2;
         }},
        {Ease::OutBounce, outBounceRef},
        {Ease::InBounce, [](double x) { return 1 - outBounceRef(1 - x); }},
        {Ease::InOutBounce,
         [](double x) {
             return x < 0.5 ? (1 - outBounceRef(1 - 2 * x)) / 2 : (1 + outBounceRef(2 * x - 1)) / 2;
         }},
        // Untuned elastic is the textbook curve (amplitude 1).
        {Ease::OutElastic, [](double x) { return outElasticRef(x, 1, 0.3); }},
        {Ease::InElastic, [](double x) { return inElasticRef(x, 1, 0.3); }},
    };
    return c;
}

TEST(Ease, CurvesMatchTheirClosedForms) {
    const double ts[] = {0, 0.05, 0.1, 0.25, 0.36, 0.42, 0.5, 0.64, 0.75, 0.9, 0.97, 1};
    for (const Curve& c : curves())
        for (double t : ts)
            EXPECT_NEAR(evaluateEase(c.ease, float(t)), c.ref(t), 2e-5)
                << easeName(c.ease) << " at " << t;
}

TEST(Ease, TextbookElasticWithAmplitudeOne) {
    const double c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5;
    auto in = [&](double x) {
        return x == 0 || x == 1 ? x : -std::pow(2, 10 * x - 10) * std::sin((x * 10 - 10.75) * c4);
    };
    auto out = [&](double x) {
        return x == 0 || x == 1 ? x : std::pow(2, -10 * x) * std::sin((x * 10 - 0.75) * c4) + 1;
    };
    auto inOut = [&](double x) {
        if (x == 0 || x == 1) return x;
        return x < 0.5 ? -(std::pow(2, 20 * x - 10) * std::sin((20 * x - 11.125) * c5)) / 2
                       : (std::pow(2, -20 * x + 10) * std::sin((20 * x - 11.125) * c5)) / 2 + 1;
    };
    for (double t : {0.0, 0.07, 0.15, 0.3, 0.45, 0.5, 0.55, 0.7, 0.85, 1.0}) {
        EXPECT_NEAR(evaluateEase(Ease::InElastic, float(t), 1), in(t), 2e-5) << t;
        EXPECT_NEAR(evaluateEase(Ease::OutElastic, float(t), 1), out(t), 2e-5) << t;
        EXPECT_NEAR(evaluateEase(Ease::InOutElastic, float(t), 1), inOut(t), 2e-5) << t;
    }
    // The landmark a wrong default amplitude moves: 1.25 with a = 1, 1.846 with a = 1.70158.
    EXPECT_NEAR(evaluateEase(Ease::OutElastic, 0.1f), 1.25, 1e-5);
    EXPECT_NEAR(evaluateEase(Ease::OutElastic, 0.1f, kDefaultOvershoot), 1.846, 1e-3);
    // A period of its own: one full wave per half of the duration.
    EXPECT_NEAR(evaluateEase(Ease::OutElastic, 0.25f, 1, 0.5f), outElasticRef(0.25, 1, 0.5), 2e-5);
}

TEST(Ease, LandmarksOfTheCurves) {
    struct Mark {
        Ease ease;
        float t;
        float value;
        float tol;
    };
    const Mark marks[] = {
        // Back dips 10 % below the start near t = 0.42 and overshoots as much near 0.58.
        {Ease::InBack, 0.42f, -0.1f, 1e-4f},
        {Ease::OutBack, 0.58f, 1.1f, 1e-4f},
        // Each out-bounce arc lands exactly on 1 at its breakpoint; the arcs top out at 0.75,
        // 0.9375 and 0.984375 below it.
        {Ease::OutBounce, 1 / 2.75f, 1, 1e-5f},
        {Ease::OutBounce, 2 / 2.75f, 1, 1e-5f},
        {Ease::OutBounce, 2.5f / 2.75f, 1, 1e-5f},
        {Ease::OutBounce, 1.5f / 2.75f, 0.75f, 1e-5f},
        {Ease::OutBounce, 2.25f / 2.75f, 0.9375f, 1e-5f},
        {Ease::OutBounce, 2.625f / 2.75f, 0.984375f, 1e-5f},
        {Ease::InBounce, 1 - 1.5f / 2.75f, 0.25f, 1e-5f},
        // Expo is special-cased at both ends: exactly 0 and 1, not 2^-10 away.
        {Ease::InExpo, 0, 0, 0},
        {Ease::InExpo, 1, 1, 0},
        {Ease::OutExpo, 0, 0, 0},
        {Ease::OutExpo, 1, 1, 0},
        {Ease::InOutExpo, 0, 0, 0},
        {Ease::InOutExpo, 1, 1, 0},
        // Out of range times are clamped.
        {Ease::OutQuad, -1, 0, 0},
        {Ease::OutQuad, 2, 1, 0},
    };
    for (const Mark& m : marks)
        EXPECT_NEAR(evaluateEase(m.ease, m.t), m.value, m.tol) << easeName(m.ease) << " at " << m.t;

    float lowest = 1, at = 0;
    for (int i = 0; i <= 1000; ++i) {
        const float v = evaluateEase(Ease::InBack, float(i) / 1000);
        if (v < lowest) lowest = v, at = float(i) / 1000;
    }
    EXPECT_NEAR(lowest, -0.1f, 0.001f);
    EXPECT_NEAR(at, 0.42f, 0.005f);
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (int e = int(Ease::Unset); e <= int(Ease::InOutBounce); ++e) {
        EXPECT_EQ(evaluateEase(Ease(e), 0), 0) << easeName(Ease(e));
        EXPECT_NEAR(evaluateEase(Ease(e), 1), 1, 1e-6) << easeName(Ease(e));
    }
}

TEST(Ease, UnsetIsTheDefaultOutQuad) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    for (float t : {0.1f, 0.5f, 0.8f})
        EXPECT_EQ(evaluateEase(Ease::Unset, t), evaluateEase(Ease::OutQuad, t));
}

TEST(Ease, FlashStepsBetweenStartAndEnd) {
    struct Case {
        Ease ease;
        float flashes, period, t, value;
    };
    // Worked by hand: N steps of 1/N each, odd steps rise, even steps fall.
    const Case cases[] = {
        {Ease::Flash, 3, 0, 1 / 6.f, 0.5f},    // halfway up the first step
        {Ease::Flash, 3, 0, 1 / 3.f, 1},       // top of the first flash
        {Ease::Flash, 3, 0, 0.5f, 0.5f},       // halfway down the second step
        {Ease::Flash, 3, 0, 2 / 3.f, 0},       // back at the start value
        {Ease::Flash, 3, 0, 1, 1},             // odd N ends on the end value
        {Ease::Flash, 2, 0, 0.5f, 1},          //
        {Ease::Flash, 2, 0, 1, 0},             // even N ends on the start value
        {Ease::Flash, 1.70158f, 0, 1, 0},      // the default overshoot rounds to two flashes
        {Ease::InFlash, 3, 0, 1 / 6.f, 0.25f}, // quadratic in inside the step
        {Ease::OutFlash, 3, 0, 1 / 6.f, 0.75f},
        {Ease::InOutFlash, 3, 0, 1 / 12.f, 0.125f},
        {Ease::InFlash, 3, 0, 0.5f, 0.75f}, // falling: 1 - 0.5^2
        // Decay: swings away from the final value shrink by period * t.
        {Ease::Flash, 2, 0.5f, 0.5f, 0.75f}, // peak 1 around a final 0, at t 0.5: 1 * (1 - 0.25)
        {Ease::Flash, 3, 0.5f, 2 / 3.f,
         1 - 2 / 3.f}, // trough 0 around a final 1: 1 - 1 * (1 - 1/3)
        // Growth: swings from the start build up from 1 - |period| of full size.
        {Ease::Flash, 2, -0.5f, 0.5f, 0.75f}, // 1 * (1 - 0.5 * 0.5)
        {Ease::Flash, 2, -1, 0.5f, 0.5f},
        {Ease::Flash, 3, -0.5f, 1, 1}, // ends exact whatever the shape
        {Ease::Flash, 2, 0.5f, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(evaluateEase(c.ease, c.t, c.flashes, c.period), c.value, 1e-5)
            << easeName(c.ease) << " N " << c.flashes << " period " << c.period << " at " << c.t;
}

TEST(Ease, NamesAreRegisteredForAuthoredFields) {
    const EnumInfo* info = findEnumInfo(typeid(Ease));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, "Ease");
    ASSERT_EQ(info->values.size(), size_t(Ease::InOutFlash) + 1);
    EXPECT_EQ(info->values.front().first,
              "Unset"); // the first value: a new field means the default
    for (const auto& [name, value] : info->values)
        EXPECT_EQ(name, easeName(Ease(value)));
    EXPECT_EQ(info->values[size_t(Ease::InOutBounce)].first, "InOutBounce");
}

} // namespace
} // namespace jw::test
