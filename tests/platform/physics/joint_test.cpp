// The configurable joint: drives against a spring-damper worked out by hand, the joint-space
// conventions of the header, run-time changes and the drive's data format.

#include "support/TestWorld.h"

#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(ConfigurableJoint, AnglesAndLimitsFollowTheJointSpaceOfTheHeader) {
    struct Case {
        const char* joint;
        glm::vec3 angles; // where the drive settles, degrees
    };
    const std::string x = R"("angularXDrive":{"positionSpring":200,"positionDamper":20},)";
    const std::string yz = R"("angularYZDrive":{"positionSpring":200,"positionDamper":20},)";
    const Case cases[] = {
        // Stops at the limits, both ends, each axis.
        {R"("angularXMotion":"Limited","lowAngularXLimit":-10,"highAngularXLimit":30,"targetRotation":[80,0,0])", {30, 0, 0}},
        {R"("angularXMotion":"Limited","lowAngularXLimit":-10,"highAngularXLimit":30,"targetRotation":[-80,0,0])", {-10, 0, 0}},
        {R"("angularXMotion":"Locked","angularZMotion":"Locked","angularYMotion":"Limited","angularYLimit":20,"targetRotation":[0,60,0])", {0, 20, 0}},
        {R"("angularXMotion":"Locked","angularYMotion":"Locked","angularZMotion":"Limited","angularZLimit":25,"targetRotation":[0,0,-60])", {0, 0, -25}},
        // Targets are normalised before use: three times 30° about X is 30° about X; zero is identity.
        {R"("angularYMotion":"Locked","angularZMotion":"Locked","targetRotation":[0.776457,0,0,2.897777])", {30, 0, 0}},
        {R"("angularYMotion":"Locked","angularZMotion":"Locked","targetRotation":[0,0,0,0])", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joint);
        TestWorld w;
        std::string j = c.joint;
        w.load(barScene(1, x + yz + j));
        auto* joint = w.get<ConfigurableJoint>("Bar");
        for (int i = 0; i < 150; ++i) Physics::Simulate(0.02f);
        const glm::vec3 a = joint->currentAngles();
        EXPECT_NEAR(a.x, c.angles.x, 0.2f);
        EXPECT_NEAR(a.y, c.angles.y, 0.2f);
        EXPECT_NEAR(a.z, c.angles.z, 0.2f);
        EXPECT_LT(glm::length(joint->anchorWorld() - joint->connectedAnchorWorld()), 1e-3f);
    }
}

TEST(ConfigurableJoint, WithXAlongTheLeftAPositiveTargetSwingsAHangingLimbForward) {
    TestWorld w;
    w.load(barScene(1, R"("axis":[-1,0,0],"angularYMotion":"Locked","angularZMotion":"Locked",
        "angularXDrive":{"positionSpring":200,"positionDamper":20},"targetRotation":[30,0,0])"));
    for (int i = 0; i < 150; ++i) Physics::Simulate(0.02f);
    const Transform& bar = w.find("Bar")->transform();
    const glm::vec3 foot = bar.TransformPoint({0, -0.2f, 0});
    EXPECT_NEAR(foot.z, 0.4f * std::sin(glm::radians(30.0f)), 1e-3f); // forward is +z
    EXPECT_NEAR(w.get<ConfigurableJoint>("Bar")->currentAngles().x, 30, 0.2f);
}

TEST(ConfigurableJoint, ASoftSpringOnALightLimbStaysStableAtBothStepLengths) {
    // (100, 0) on this bar is a soft constraint at 0.02 s and an explicit torque at 0.004 s
    // (CFM 0.35 and 8.9). Either way it settles about the target without gaining energy (the
    // implicit form damps it, the explicit one swings on).
    for (float step : {0.02f, 0.004f}) {
        SCOPED_TRACE(step);
        TestWorld w;
        w.load(barScene(1, R"("angularYMotion":"Locked","angularZMotion":"Locked",
            "angularXDrive":{"positionSpring":100},"targetRotation":[40,0,0])"));
        auto* joint = w.get<ConfigurableJoint>("Bar");
        float lo = 1e9f, hi = -1e9f;
        double sum = 0;
        int n = 0;
        bool explicitSeen = false;
        for (int i = 0; i * step < 2; ++i) {
            Physics::Simulate(step);
            explicitSeen = explicitSeen || Physics::stats().explicitDriveRows > 0;
            const float a = joint->currentAngles().x;
            lo = std::min(lo, a);
            hi = std::max(hi, a);
            if (i * step >= 1) {
                sum += a;
                ++n;
            }
        }
        EXPECT_EQ(explicitSeen, step < 0.01f);
        EXPECT_LT(hi, 81);
        EXPECT_GT(lo, -1);
        EXPECT_NEAR(sum / n, 40, 4);
    }
}

TEST(ConfigurableJoint, FreedJointsLetThePartsSeparateAndFall) {
    TestWorld w;
    // Two bars end to end hanging from the world above a floor.
    w.load(R"({"objects":[
        {"id":1,"name":"Floor","transform":{"position":[0,-0.5,0]},"components":[{"type":"BoxCollider","size":[10,1,10]}]},
        {"id":2,"name":"Top","transform":{"position":[0,1.6,0]},"components":[
            {"type":"Rigidbody"},{"type":"BoxCollider","size":[0.1,0.4,0.1]},
            {"type":"ConfigurableJoint","anchor":[0,0.2,0],"xMotion":"Locked","yMotion":"Locked","zMotion":"Locked",
             "angularXDrive":{"positionSpring":300,"positionDamper":20},"angularYZDrive":{"positionSpring":300,"positionDamper":20}}]},
        {"id":3,"name":"Bottom","transform":{"position":[0,1.2,0]},"components":[
            {"type":"Rigidbody"},{"type":"BoxCollider","size":[0.1,0.4,0.1]},
            {"type":"ConfigurableJoint","connectedBody":{"ref":2,"component":"Rigidbody"},"anchor":[0,0.2,0],
             "xMotion":"Locked","yMotion":"Locked","zMotion":"Locked",
             "angularXMotion":"Limited","lowAngularXLimit":-20,"highAngularXLimit":20,"angularYMotion":"Locked","angularZMotion":"Locked"}]}]})");
    auto* top = w.get<ConfigurableJoint>("Top");
    auto* bottom = w.get<ConfigurableJoint>("Bottom");
    w.get<Rigidbody>("Bottom")->setVelocity({0, 0, 2});
    float worst = 0;
    for (int i = 0; i < 100; ++i) {
        Physics::Simulate(0.02f);
        worst = std::max(worst, glm::length(bottom->anchorWorld() - bottom->connectedAnchorWorld()));
    }
    EXPECT_LT(worst, 0.005f); // held together
    EXPECT_LE(std::abs(bottom->currentAngles().x), 20.5f);

    // A car hit: every joint to the world, anchored where it is, every motion free.
    for (ConfigurableJoint* j : {top, bottom}) {
        j->connectedBody = nullptr;
        j->connectedAnchor = j->transform().position();
        j->FreeAllMotions();
    }
    for (int i = 0; i < 150; ++i) Physics::Simulate(0.02f);
    // Both came down to the floor (the top bar still has its drive, which keeps it upright in the
    // world, as it was) and the joint between them came apart.
    const Transform& t = w.find("Top")->transform();
    EXPECT_LT(t.position().y, 0.45f);
    EXPECT_GT(t.position().y, 0.0f);
    EXPECT_LT(w.find("Bottom")->transform().position().y, 0.25f);
    EXPECT_GT(w.find("Bottom")->transform().position().y, 0.0f);
    EXPECT_GT(glm::length(bottom->anchorWorld() - t.TransformPoint({0, -0.2f, 0})), 0.05f);
}

TEST(ConfigurableJoint, DrivesReadInfinityAsTheStringInfOrAnOmittedValue) {
    struct Case {
        const char* drive;
        float spring, damper, force; // or the error, when `error` is set
        const char* error;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {R"({"positionSpring":600,"positionDamper":100,"maximumForce":"inf"})", 600, 100, inf, nullptr},
        {R"({"positionSpring":600})", 600, 0, inf, nullptr},
        {R"({"maximumForce":50})", 0, 0, 50, nullptr},
        {R"({"maximumForce":"infinite"})", 0, 0, 0, "/angularXDrive/maximumForce: expected a number of 0 or more, or \"inf\""},
        {R"({"maximumForce":-1})", 0, 0, 0, "/angularXDrive/maximumForce: expected a number of 0 or more, or \"inf\""},
        {R"({"positionSpring":-5})", 0, 0, 0, "/angularXDrive/positionSpring: expected a number of 0 or more"},
        {R"({"positionSpring":"600"})", 0, 0, 0, "/angularXDrive/positionSpring: expected number"},
        {R"({"stiffness":1})", 0, 0, 0, "/angularXDrive/stiffness: unknown field of JointDrive"},
        {R"(600)", 0, 0, 0, "/angularXDrive: expected a drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        TestWorld w;
        const std::string scene = std::string(R"({"objects":[{"id":1,"name":"J","components":[
            {"type":"Rigidbody"},{"type":"ConfigurableJoint","angularXDrive":)") + c.drive + "}]}]}";
        if (c.error) {
            try {
                w.load(scene, "drive.json");
                ADD_FAILURE() << "loaded";
            } catch (const AssetError& e) {
                EXPECT_NE(std::string(e.what()).find(std::string("drive.json: /objects/0/components/1") + c.error),
                          std::string::npos) << e.what();
            }
            continue;
        }
        w.load(scene);
        const JointDrive d = w.get<ConfigurableJoint>("J")->angularXDrive; // a copy: the next world resets this one
        EXPECT_EQ(d.positionSpring, c.spring);
        EXPECT_EQ(d.positionDamper, c.damper);
        EXPECT_EQ(d.maximumForce, c.force);
        // Saved and read again it is the same drive; infinity goes out as "inf".
        const std::string saved = saveSceneText(*Engine::get().activeScene());
        EXPECT_EQ(saved.find("\"maximumForce\": \"inf\"") != std::string::npos, c.force == inf) << saved;
        TestWorld again;
        again.load(saved);
        EXPECT_EQ(again.get<ConfigurableJoint>("J")->angularXDrive, d);
    }
}
