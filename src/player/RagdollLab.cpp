/*
 * Runs a character template on a bare ground for a set time and measures how it walks, falls and
 * comes apart. runRagdollLab() builds the scene, then drives the engine frame by frame: LabProbe
 * collects what must be seen at every physics step, the frame loop collects the rest, and both
 * write into one RagdollLabResult. An optional LabCar ends the walk by calling the same letGo()
 * that a preset time can call. The engine is reset before and after, so a run discards whatever
 * was loaded, and only the result survives for toJson().
 */
#include "player/RagdollLab.h"

#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Joystick.h"
#include "player/AccidentEffector.h"
#include "player/RagdallControlar.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace jw {

namespace {

// Seconds. The shove is compared with Time::time() and covers 1.0 to 1.3; the slow motion below is
// compared with the frame count times the frame length and covers 1.0 to 3.0.
constexpr double kShoveStart = 1.0, kShoveLength = 0.3;
constexpr double kSlowStart = 1.0, kSlowLength = 2.0;

// The box is 1 m thick and centred at y = -0.5, which puts its top at y = 0; the sole heights in
// the trace rely on that. Its long side runs along z, the walking direction.
const char* kGround = R"({"objects":[{"id":1,"name":"Ground","transform":{"position":[0,-0.5,0]},
    "components":[{"type":"BoxCollider","size":[40,1,400],"friction":1}]}]})";

// A sedan's body as the car templates have it: root on the road, 4.2 m long (along x here),
// 1.9 m wide, from 0.3 m above the road to 1.76 m; kinematic as every car is, tagged as the
// contact handler knows cars.
const char* kCar = R"({"objects":[{"id":1,"name":"Car","tag":"Car","components":[
    {"type":"Rigidbody","isKinematic":true,"useGravity":false},
    {"type":"BoxCollider","center":[0,1.03,0],"size":[4.2,1.46,1.9]}]}]})";

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Holds the push and watches every physics step. It is created after the character, so its
// FixedUpdate runs after the controller's in the same step.
class LabProbe final : public Component {
public:
    // The pointers are borrowed. runRagdollLab() fills them in before the first frame, and
    // FixedUpdate() uses them without testing.
    RagdallControlar* ctrl = nullptr;
    Rigidbody* upper = nullptr;
    std::vector<Rigidbody*> bodies;
    std::vector<ConfigurableJoint*> joints;
    RagdollLabResult* out = nullptr;
    glm::vec3 push{0};  // force, N
    double pushFrom = 0, pushUntil = 1e30;
    // The controller's step flags as they were at the previous physics step, so that a start shows
    // as a change from false to true.
    bool stepR = false, stepL = false;
    int lastLeg = 0; // +1 right, -1 left

    void FixedUpdate() override {
        const double t = Time::time();
        // Force times step length keeps the total push independent of the step: 100 N gives 2 N·s
        // in one step of 0.02 s, and the same in five steps of 0.004 s.
        if (t >= pushFrom && t < pushUntil && push != glm::vec3(0))
            upper->AddForce(push * Time::deltaTime(), ForceMode::Impulse);
        ++out->physicsSteps;
        // A running sum here; runRagdollLab() divides it by physicsSteps at the end to make it a
        // mean.
        out->explicitRows += Physics::stats().explicitDriveRows;
        for (Rigidbody* rb : bodies) {
            const glm::vec3 v = rb->velocity();
            // Tested separately because std::max(x, NaN) returns x, so a broken velocity would
            // otherwise leave no trace in maxSpeed.
            if (!finite(v) || !finite(rb->transform().position())) out->nan = true;
            else out->maxSpeed = std::max(out->maxSpeed, double(glm::length(v)));
        }
        for (ConfigurableJoint* j : joints) {
            // Only a built joint locked on all three axes has to keep its anchors together. On any
            // other, a gap may be permitted travel and would be mistaken for separation.
            if (j->xMotion != ConfigurableJointMotion::Locked || j->yMotion != ConfigurableJointMotion::Locked ||
                j->zMotion != ConfigurableJointMotion::Locked || !j->isBuilt())
                continue;
            out->separation = std::max(out->separation, double(glm::length(j->anchorWorld() - j->connectedAnchorWorld())));
        }
        // Speed and separation above are still measured after the figure is let go; the gait below
        // is not, as a disabled controller takes no steps.
        if (!ctrl->enabled()) return;
        // Joints 4 and 7 are the thighs. With an upper limit of 40 degrees, an angle above 35
        // marks the current leg step, and the mark stays until that step is closed.
        for (int i : {4, 7}) {
            const ConfigurableJoint& j = *joints[size_t(i)];
            const float a = j.currentAngles().x;
            if (j.angularXMotion == ConfigurableJointMotion::Limited &&
                (a > j.highAngularXLimit - kNearLimit || a < j.lowAngularXLimit + kNearLimit))
                stepAtLimit = true;
        }
        // Called after the limit test, so an angle seen in the physics step where a new leg step
        // begins is still charged to the one that ends.
        countStart(ctrl->StepR, stepR, +1);
        countStart(ctrl->StepL, stepL, -1);
    }
    // A leg step is closed by the start of the next, so the last one needs this call. It belongs
    // after the final frame and must be made once, or that step is counted twice.
    void finish() {
        if (out->steps > 0 && stepAtLimit) ++out->thighLimitSteps;
    }

private:
    static constexpr float kNearLimit = 5; // degrees (a limit gives a little under load)
    bool stepAtLimit = false;

    // Counts a start and closes the step before it. Starts of right, left, right, right give four
    // steps and two alternations, since the fourth repeats its leg. A limit mark made before the
    // first start is dropped.
    void countStart(bool now, bool& before, int leg) {
        if (now && !before) {
            if (out->steps > 0 && stepAtLimit) ++out->thighLimitSteps;
            stepAtLimit = false;
            ++out->steps;
            (leg > 0 ? out->stepsRight : out->stepsLeft)++;
            if (lastLeg == -leg) ++out->alternations;
            lastLeg = leg;
        }
        before = now;
    }
};

// Drives the car across the figure's path at lane speed, timed so that its front reaches the
// player's trigger at kHitTime; until shortly before, it keeps to the lane the figure is in. Its
// body meeting the player's trigger is the hit, as in a level.
class LabCar final : public Component {
public:
    const RagdallControlar* ctrl = nullptr;
    RagdollLabResult* out = nullptr;
    std::function<void()> onHit;
    float z = 0;

    void FixedUpdate() override {
        const double t = Time::time() + Time::deltaTime(); // where the car is at the end of this step
        if (t < kHitTime - 0.3) z = ctrl->COM.z;
        // At kHitTime the front is at x = -0.26, touching the trigger, and the root is half a car
        // length further back at -2.36. The position follows from the time alone, so errors do not
        // add up over the steps.
        const float front = -0.26f - float(kLaneSpeed * (kHitTime - t)); // the trigger's radius
        transform().setPosition({front - 2.1f, 0, z});
    }
    void OnTriggerEnter(Collider& other) override {
        // hitAt is set from 0 upwards by the first contact, so later contacts neither move the
        // time nor call onHit again.
        if (out->hitAt >= 0 || other.gameObject().tag() != "Player") return;
        out->hitAt = Time::time();
        onHit();
    }
};

// The same weighting of part pivots as the controller's COM, but worked out on demand, so it still
// holds once the controller no longer updates. The marker, part 10, is left out.
glm::vec3 centreOfMass(const RagdallControlar& c) {
    glm::vec3 sum(0);
    float m = 0;
    for (int i = 0; i < 10; ++i) {
        const float mi = c.PlayerParts[size_t(i)]->GetComponent<Rigidbody>()->mass;
        sum += mi * c.PlayerParts[size_t(i)]->transform().position();
        m += mi;
    }
    return sum / m;
}

// The lowest corner of a foot's box: 0 where it touches the ground.
float soleHeight(SceneObject& foot) {
    const auto* box = foot.GetComponent<Collider>();
    const glm::vec3 h = box->shape().size * 0.5f;
    float low = 1e9f;
    // The three low bits of i pick the signs: i = 5 is +x, -y, +z. All eight corners are needed
    // because any of them can be lowest when the foot is tilted.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
        low = std::min(low, foot.transform().TransformPoint(box->shape().center + c).y);
    }
    return low;
}

// The sole's slope along the walk, degrees: toe down is positive.
float pitchDeg(const Transform& t) {
    // A forward vector of (0, -0.5, 0.87) gives about 30 degrees, toe down.
    const glm::vec3 f = t.forward();
    return glm::degrees(std::atan2(-f.y, std::hypot(f.x, f.z)));
}

} // namespace

// Needs a frameTime above zero, as the frame counts are divided by it. Throws std::runtime_error
// when the template cannot be loaded or lacks the controller or the parts the measurements index.
RagdollLabResult runRagdollLab(const RagdollLabOptions& o) {
    Engine& e = Engine::get();
    e.reset();
    // A fixed seed gives every run the same random sequence, so that results can be compared.
    Random::InitState(1);
    if (o.iterations > 0) Physics::setSolverIterations(o.iterations);

    std::shared_ptr<Template> tpl;
    try {
        tpl = Assets::load<Template>(o.templatePath);
    } catch (const AssetError& err) {
        throw std::runtime_error(err.what());
    }
    SceneData ground;
    ground.file = "lab";
    ground.json = Json::parse(kGround);
    e.loadSceneDataNow(ground, false);
    SceneObject* root = Instantiate(*tpl);
    RagdallControlar* ctrl = root ? root->GetComponent<RagdallControlar>() : nullptr;
    if (!ctrl) throw std::runtime_error(o.templatePath + ": no RagdallControlar on the template's root");
    // The loops below index parts 0 to 9 and joints 0 to 9 without range checks and rely on these
    // exact sizes.
    if (ctrl->PlayerParts.size() != 11 || ctrl->JointParts.size() != 10)
        throw std::runtime_error(o.templatePath + ": the controller needs 11 PlayerParts and 10 JointParts");

    RagdollLabResult r;
    SceneObject* probeObj = SceneObject::Create("LabProbe");
    auto* probe = probeObj->AddComponent<LabProbe>();
    probe->ctrl = ctrl;
    probe->out = &r;
    for (int i = 0; i < 10; ++i) {
        Rigidbody* rb = ctrl->PlayerParts[size_t(i)] ? ctrl->PlayerParts[size_t(i)]->GetComponent<Rigidbody>() : nullptr;
        if (!rb || !ctrl->JointParts[size_t(i)])
            throw std::runtime_error(o.templatePath + ": part " + std::to_string(i) + " needs a Rigidbody and a ConfigurableJoint");
        probe->bodies.push_back(rb);
        probe->joints.push_back(ctrl->JointParts[size_t(i)].get());
    }
    probe->upper = probe->bodies[0];
    const float dir = o.push == RagdollLabOptions::Push::Forward ? 1.0f : o.push == RagdollLabOptions::Push::Back ? -1.0f : 0.0f;
    if (o.shove) {
        // A shove is three times the set force for 0.3 s, forward when no direction is chosen: a
        // force of 100 with Back gives -300 N, or 90 N·s in all.
        probe->push = glm::vec3(0, 0, 3 * o.force * (dir == 0 ? 1 : dir));
        probe->pushFrom = kShoveStart;
        probe->pushUntil = kShoveStart + kShoveLength;
    } else {
        // Without a shove the probe's default times apply, so the push lasts the whole run or
        // until letGo(). With no direction it is zero and the probe applies nothing.
        probe->push = glm::vec3(0, 0, o.force * dir);
    }
    if (o.joystick != 0) {
        SceneObject* pad = SceneObject::Create("LabJoystick");
        pad->AddComponent<Joystick>()->setExternal({o.joystick, 0});
    }

    // The accident is the character's own (the skins carry one); the bare template gets one here.
    AccidentEffector* accident = root->GetComponent<AccidentEffector>();
    if (!accident) accident = root->AddComponent<AccidentEffector>();
    accident->GetJoints();
    // The minimum only ever shortens the push: a shove that ended at 1.3 s keeps that end when the
    // figure is let go at 5 s. The capture is by reference, which holds for the car's copy too,
    // because frames run only inside this function.
    auto letGo = [&] {
        // The push stops too: the interface hides the steering controls when a level ends.
        probe->pushUntil = std::min(probe->pushUntil, Time::time());
        accident->DisPlace();
    };
    if (o.hit) {
        SceneData car;
        car.file = "lab car";
        car.json = Json::parse(kCar);
        Scene* carScene = e.loadSceneDataNow(car, true);
        SceneObject* carObj = carScene ? carScene->find("Car") : nullptr;
        if (!carObj) throw std::runtime_error("lab: the car did not load");
        auto* lc = carObj->AddComponent<LabCar>();
        lc->ctrl = ctrl;
        lc->out = &r;
        lc->onHit = letGo;
    }

    const glm::vec3 start = centreOfMass(*ctrl);
    r.comHeightMin = start.y;
    // Rounded, not cut: 10 s at 1/60 s may come out just below 600 and would lose a frame. A
    // freeFrame of -1 matches no frame.
    const long frames = long(std::llround(o.seconds / o.frameTime));
    const long freeFrame = o.freeAt >= 0 ? long(std::llround(o.freeAt / o.frameTime)) : -1;
    long uprightFrames = 0, gaitFrames = 0;
    bool wasFallen = false;
    double lastLying = -1;
    // Metres slid by the bearing foot, divided at the end by the distance walked: 2 m over 8 m is
    // a slip of 0.25.
    double stanceTravel = 0, leanSum = 0;
    glm::vec3 footR = ctrl->PlayerParts[6]->transform().position(), footL = ctrl->PlayerParts[9]->transform().position();
    auto angleFrom = [](glm::vec3 a, glm::vec3 b) {
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos
        // returns NaN; the clamp prevents that.
        return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
    };
    for (long f = 0; f < frames; ++f) {
        const double real = double(f) * o.frameTime;
        if (o.slowmo) {
            const bool slow = real >= kSlowStart && real < kSlowStart + kSlowLength;
            // Scale and physics step shrink together by five, so a real second still holds 50
            // physics steps (0.2 / 0.004, as 1 / 0.02).
            Time::setTimeScale(slow ? 0.2f : 1.0f);
            Time::setFixedDeltaTime(slow ? 0.004f : 0.02f);
        }
        if (f == freeFrame) letGo();
        // Read before the frame and compared again after it, so the frame in which the figure is
        // let go stays out of the gait figures.
        const bool walking = ctrl->enabled();
        e.runFrame(o.frameTime);
        ++r.frames;
        const glm::vec3 com = centreOfMass(*ctrl);
        // Height is judged besides Fall, because Fall keeps its last value once the controller
        // stops updating.
        const bool low = com.y < kUprightComHeight;
        if (!ctrl->Fall && !low) ++uprightFrames;
        if (ctrl->Fall || low) lastLying = real + o.frameTime;
        // Counts the change into Fall, so one long lie is one fall, and only while the controller
        // is on.
        if (ctrl->Fall && !wasFallen && ctrl->enabled()) ++r.falls;
        wasFallen = ctrl->Fall;
        r.comHeightMin = std::min(r.comHeightMin, double(com.y));
        const glm::vec3 fr = ctrl->PlayerParts[6]->transform().position(), fl = ctrl->PlayerParts[9]->transform().position();
        if (walking && ctrl->enabled()) {
            // The foot that was lower bears the weight; what it slides is slip.
            const glm::vec3 d = footR.y <= footL.y ? fr - footR : fl - footL;
            stanceTravel += std::hypot(d.x, d.z);
            // The angle between the arm's own downward axis and straight down: 0 is hanging, 90 is
            // held out level.
            for (int arm : {2, 3})
                r.armMaxDeg = std::max(r.armMaxDeg, double(angleFrom(-ctrl->PlayerParts[size_t(arm)]->transform().up(), {0, -1, 0})));
            leanSum += angleFrom(ctrl->PlayerParts[0]->transform().up(), {0, 1, 0});
            ++gaitFrames;
            r.drift = std::max(r.drift, double(std::abs(com.x - start.x)));
        }
        // Updated in every frame, walking or not, so the next difference spans exactly one frame.
        footR = fr;
        footL = fl;
        // A trace every 0.5 s at 1/60 s prints each 30th frame. The lower bound of 1 keeps an
        // interval under half a frame from becoming a modulus of zero.
        if (o.traceEvery > 0 && f % std::max(1L, long(std::llround(o.traceEvery / o.frameTime))) == 0) {
            const Transform& tr = ctrl->PlayerParts[6]->transform();
            const Transform& tl = ctrl->PlayerParts[9]->transform();
            std::fprintf(stderr, "t %.2f com %.3f %.3f %.3f feet %.3f %.3f %s%s%s%s%s%s sep %.3f v %.2f footy %.3f %.3f"
                                 " sole %.3f %.3f pitch %.0f %.0f thigh %.0f %.0f knee %.0f %.0f arms %.0f %.0f\n",
                         real + o.frameTime, com.x, com.y, com.z, fr.z, fl.z, ctrl->WalkF ? "F" : "-",
                         ctrl->WalkB ? "B" : "-", ctrl->Falling ? "X" : "-", ctrl->Fall ? "L" : "-",
                         ctrl->StepR ? "r" : "-", ctrl->StepL ? "l" : "-", r.separation, r.maxSpeed, fr.y, fl.y,
                         soleHeight(*ctrl->PlayerParts[6]), soleHeight(*ctrl->PlayerParts[9]), pitchDeg(tr), pitchDeg(tl),
                         probe->joints[4]->currentAngles().x, probe->joints[7]->currentAngles().x,
                         probe->joints[5]->currentAngles().x, probe->joints[8]->currentAngles().x,
                         angleFrom(-ctrl->PlayerParts[2]->transform().up(), {0, -1, 0}),
                         angleFrom(-ctrl->PlayerParts[3]->transform().up(), {0, -1, 0}));
        }
    }
    if (o.traceEvery > 0)
        for (int i = 0; i < 10; ++i) {
            const glm::vec3 p = ctrl->PlayerParts[size_t(i)]->transform().position();
            std::fprintf(stderr, "part %d %s %.3f %.3f %.3f\n", i, ctrl->PlayerParts[size_t(i)]->name().c_str(), p.x, p.y, p.z);
        }
    probe->finish();
    const glm::vec3 end = centreOfMass(*ctrl);
    r.distance = end.z - start.z;
    r.comHeightEnd = end.y;
    r.upright = r.frames ? double(uprightFrames) / double(r.frames) : 1;
    // If the figure last lay at 3.5 s, recovery is 2.5 s. One still down at the end gets the time
    // from the shove to the end of the run.
    if (o.shove && lastLying > kShoveStart) r.recovery = lastLying - kShoveStart;
    if (r.physicsSteps) r.explicitRows /= double(r.physicsSteps);
    if (!finite(end) || Physics::stats().nonFinite > 0) r.nan = true;
    // Standing still, the feet's millimetres against the body's would read as anything at all.
    if (std::abs(r.distance) >= 0.5) r.footSlip = stanceTravel / std::abs(r.distance);
    if (gaitFrames) r.torsoLeanMeanDeg = leanSum / double(gaitFrames);
    // These describe the heap a let-go figure ends in; for one still under control they keep their
    // defaults. Spread is the distance of the farthest part from the plain mean of the part
    // positions, not weighted by mass.
    if (!ctrl->enabled()) {
        r.torsoTiltEnd = angleFrom(ctrl->PlayerParts[0]->transform().up(), {0, 1, 0});
        glm::vec3 mean(0);
        for (Rigidbody* rb : probe->bodies) mean += rb->transform().position() / float(probe->bodies.size());
        for (Rigidbody* rb : probe->bodies) r.partsSpread = std::max(r.partsSpread, double(glm::length(rb->transform().position() - mean)));
        for (Rigidbody* rb : probe->bodies) r.highestPart = std::max(r.highestPart, double(rb->transform().position().y));
    }
    // Clears the scene while r still exists, since the probe and the car hold its address.
    e.reset();
    return r;
}

std::string toJson(const RagdollLabResult& r) {
    char buf[2048];
    // The arguments must stay in the order and types of the format, with %ld for the two long
    // counters. Text beyond the buffer would be cut off, not written past its end.
    std::snprintf(buf, sizeof buf,
                  "{\"distance\":%.3f,\"upright\":%.3f,\"falls\":%d,\"steps\":%d,\"steps_right\":%d,\"steps_left\":%d,"
                  "\"alternations\":%d,\"max_speed\":%.3f,\"nan\":%s,\"separation\":%.4f,\"com_height_min\":%.3f,"
                  "\"com_height_end\":%.3f,\"recovery\":%.3f,\"foot_slip\":%.3f,\"arm_max_deg\":%.1f,"
                  "\"torso_lean_mean_deg\":%.1f,\"drift\":%.3f,\"hit_at\":%.3f,\"torso_tilt_end\":%.1f,"
                  "\"thigh_limit_steps\":%d,\"parts_spread\":%.3f,\"highest_part\":%.3f,\"explicit_rows\":%.2f,\"frames\":%ld,\"physics_steps\":%ld}",
                  r.distance, r.upright, r.falls, r.steps, r.stepsRight, r.stepsLeft, r.alternations, r.maxSpeed,
                  r.nan ? "true" : "false", r.separation, r.comHeightMin, r.comHeightEnd, r.recovery, r.footSlip,
                  r.armMaxDeg, r.torsoLeanMeanDeg, r.drift, r.hitAt, r.torsoTiltEnd, r.thighLimitSteps, r.partsSpread, r.highestPart,
                  r.explicitRows, r.frames, r.physicsSteps);
    return buf;
}

} // namespace jw
