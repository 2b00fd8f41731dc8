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
//   freeAt .... a car hit: the push stops, the controller is switched off and, a frame later,
//               every joint goes to the world, anchored where it is, every motion free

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
    float joystick = 0;   // a joystick held at this horizontal value (0: no joystick)
    int iterations = 0;   // solver iterations (0: the world's default)
    float frameTime = 1.0f / 60.0f;
    std::string templatePath = "templates/Ragdoll.json";
    double traceEvery = 0; // seconds between timeline lines on stderr (0: none)
};

struct RagdollLabResult {
    double distance = 0;  // m the centre of mass moved along z
    double upright = 0;   // share of frames without Fall
    int falls = 0;        // entries into Fall
    int steps = 0, stepsRight = 0, stepsLeft = 0;
    int alternations = 0; // step starts on the other leg than the one before
    double maxSpeed = 0;  // m/s, largest part speed seen at a physics step
    bool nan = false;
    double separation = 0; // m, largest gap at a joint whose linear motions are locked
    double comHeightMin = 0, comHeightEnd = 0;
    double recovery = 0;  // after a shove: seconds from its start to the end of the last lying frame
    // After joints were freed: the largest gap between former joint anchors, the highest part.
    double freedGap = 0, highestPart = 0;
    double explicitRows = 0; // mean drive rows applied as explicit torques per physics step
    long frames = 0, physicsSteps = 0;
};

// Throws std::runtime_error (with the file and JSON path) when the template cannot be used.
RagdollLabResult runRagdollLab(const RagdollLabOptions& options);
// One JSON object on one line.
std::string toJson(const RagdollLabResult& r);

} // namespace jw
