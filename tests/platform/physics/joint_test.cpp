// The configurable joint: drives against a spring-damper worked out by hand, the joint-space
// conventions of the header, run-time changes and the drive's data format.

#include "support/TestWorld.h"

#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jw;
using jw::test::TestWorld;

namespace {

// A bar 0.1 × 0.4 × 0.1 m hanging from the world by its top end, free to turn about X only.
std::string barScene(float mass, const std::string& joint) {
    return R"({"objects":[{"id":1,"name":"Bar","transform":{"position":[0,1,0]},"components":[
        {"type":"Rigidbody","mass":)" + std::to_string(mass) + R"(,"useGravity":false,"angularDrag":0},
        {"type":"BoxCollider","size":[0.1,0.4,0.1]},
        {"type":"ConfigurableJoint","anchor":[0,0.2,0],"xMotion":"Locked","yMotion":"Locked","zMotion":"Locked",)" +
           joint + "}]}]}";
}

// θ'' I + d θ' + k θ = k θt from rest at 0, for an overdamped pair of roots.
double analytic(double t, double I, double k, double d, double target) {
    const double disc = std::sqrt(d * d - 4 * I * k);
    const double s1 = (-d + disc) / (2 * I), s2 = (-d - disc) / (2 * I);
    const double a = s2 / (s2 - s1), b = -s1 / (s2 - s1);
    return target * (1 - a * std::exp(s1 * t) - b * std::exp(s2 * t));
}

} // namespace

TEST(ConfigurableJoint, DriveFollowsTheSpringDamperAtBothStepLengths) {
    struct Case {
        float step, mass;
    };
    for (const Case c : {Case{0.02f, 1}, Case{0.004f, 1}, Case{0.02f, 5}, Case{0.004f, 5}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " mass " << c.mass);
        TestWorld w;
        w.load(barScene(c.mass, R"("angularYMotion":"Locked","angularZMotion":"Locked",
            "angularXDrive":{"positionSpring":600,"positionDamper":100},"targetRotation":[60,0,0])"));
        auto* joint = w.get<ConfigurableJoint>("Bar");
        // Inertia about the pivot: the box about its centre plus m r² for the 0.2 m offset.
        const double I = c.mass * (0.16 + 0.01) / 12 + c.mass * 0.04;
        double t = 0, t63 = -1, worst = 0;
        while (t < 1.0) {
            Physics::Simulate(c.step);
            t += c.step;
            const double angle = joint->currentAngles().x;
            worst = std::max(worst, std::abs(angle - analytic(t, I, 600, 100, 60)));
            if (t63 < 0 && angle >= 60 * (1 - std::exp(-1.0))) t63 = t;
        }
        // The curve stays within a tenth of the step, and the time constant within 10 %.
        EXPECT_LT(worst, 6.0);
        double a63 = 0;
        while (analytic(a63, I, 600, 100, 60) < 60 * (1 - std::exp(-1.0))) a63 += 1e-4;
        EXPECT_NEAR(t63, a63, 0.1 * a63 + c.step);
        EXPECT_NEAR(joint->currentAngles().x, 60, 0.5);
    }
}
