#pragma once
// The ragdoll lab: the character template on a ground box, run headless at a fixed frame time
// through the real frame loop, with a push held the way the tap steering holds it (an impulse
// of direction × force × physics step on the upper body every physics step). It measures how
// the figure walks; `jaywalk lab ragdoll` prints the result, a test keeps walking from breaking.
//
// Timeline (real seconds of frames; the push runs from 0 unless shoving):
//   0 ......... settle and push
//   1 .. 1.3 .. shove: 3 × force (then no push at all)
//   1 .. 3 .... slow motion: time scale 0.2, physics step 0.004 s; then 1 and 0.02 s again
//   freeAt .... a car hit without a car: the push stops and the character's AccidentEffector
//               lets it go (the controller off now, every joint freed a frame later)
//   2 (--hit) . a car at lane speed drives across the figure's path along +x; when its body
//               meets the player's trigger the push stops and the AccidentEffector lets go
//
// The gait figures are read every frame while the controller runs: the stance foot is the lower
// of the two, and its horizontal travel over the run, against the centre of mass's travel along
// z, is the foot slip. A frame counts as upright when the figure is not lying (`Fall`) and its
// centre of mass is at least kUprightComHeight high: a figure that sits is not upright either.

#include <string>

namespace jw {

struct RagdollLabOptions {
    enum class Push { None, Forward, Back };
    Push push = Push::None;
    double seconds = 10;
    float force = 70; // N, the push the tap steering is authored with
    bool shove = false;
    bool slowmo = false;
    double freeAt = -1;   // seconds; negative: never
    bool hit = false;     // a car strikes the figure from the side at kHitTime
    float joystick = 0;   // a joystick held at this horizontal value (0: no joystick)
    int iterations = 0;   // solver iterations (0: the world's default)
    float frameTime = 1.0f / 60.0f;
    std::string templatePath = "templates/Ragdoll.json";
    double traceEvery = 0; // seconds between timeline lines on stderr (0: none)
};

constexpr double kUprightComHeight = 0.45; // m; standing, the centre of mass is at about 0.68
constexpr double kHitTime = 2.0;           // s, when the car's body reaches the figure
constexpr float kLaneSpeed = 7.5f;         // m/s, a 68 m lap in about 9 s

struct RagdollLabResult {
    double distance = 0;  // m the centre of mass moved along z
    double upright = 0;   // share of frames neither lying nor with the centre of mass low
    int falls = 0;        // entries into Fall
    int steps = 0, stepsRight = 0, stepsLeft = 0;
    int alternations = 0; // step starts on the other leg than the one before
    double maxSpeed = 0;  // m/s, largest part speed seen at a physics step
    bool nan = false;
    double separation = 0; // m, largest gap at a joint whose linear motions are locked
    double comHeightMin = 0, comHeightEnd = 0;
    double recovery = 0;  // after a shove: seconds from its start to the end of the last lying frame
    double highestPart = 0; // m, after the joints were freed
    double explicitRows = 0; // mean drive rows applied as explicit torques per physics step
    // The gait, while the controller runs.
    double footSlip = 0;         // stance-foot travel / centre-of-mass travel along z (0 under 0.5 m)
    double armMaxDeg = 0;        // largest angle of an arm from hanging straight down
    double torsoLeanMeanDeg = 0; // mean angle of the upper body from vertical
    double drift = 0;            // m, largest sideways (x) distance of the centre of mass from its start
    int thighLimitSteps = 0;     // steps in which a thigh came within 5 degrees of a limit of its swing
    // After a car hit (--hit) or a release (--free): the upper body's angle from vertical at the
    // end, the largest distance of a part from the parts' mean position at the end.
    double torsoTiltEnd = 0, partsSpread = 0;
    double hitAt = -1; // s, when the car met the figure (negative: it did not)
    long frames = 0, physicsSteps = 0;
};

// Throws std::runtime_error (with the file and JSON path) when the template cannot be used.
RagdollLabResult runRagdollLab(const RagdollLabOptions& options);
// One JSON object on one line.
std::string toJson(const RagdollLabResult& r);

} // namespace jw
