// `jaywalk lab ragdoll`: the walking figure on a ground box, measured (player/RagdollLab.h).

#include "app/Commands.h"
#include "platform/core/Log.h"
#include "player/RagdollLab.h"

#include <cstdio>

namespace jw {
namespace {

// The text serves twice: in the error for a bare `lab` and in the command's registration.
constexpr const char* kUsage =
    "lab ragdoll [--push forward|back|none] [--seconds S] [--force F] [--shove] [--slowmo] [--free S] [--hit] "
    "[--joystick H] [--iterations N] [--fps N] [--template FILE] [--trace S]";

// Options are read first, each checked as it comes, so a bad one ends the command before any
// simulation starts.
int labCommand(const Args& args) {
    OptionReader r(args);
    if (r.done()) throw UsageError(std::string("usage: jaywalk ") + kUsage);
    const std::string what = r.next();
    if (what != "ragdoll") throw UsageError("unknown lab '" + what + "' (there is: ragdoll)");
    RagdollLabOptions o;
    while (!r.done()) {
        const std::string opt = r.next();
        if (opt == "--push") {
            const std::string v = r.value(opt);
            if (v == "forward") o.push = RagdollLabOptions::Push::Forward;
            else if (v == "back") o.push = RagdollLabOptions::Push::Back;
            else if (v == "none") o.push = RagdollLabOptions::Push::None;
            else throw UsageError("--push: '" + v + "' is not forward, back or none");
        } else if (opt == "--seconds") o.seconds = r.number(opt, 0, 3600);
        else if (opt == "--force") o.force = float(r.number(opt, 0, 100000));
        else if (opt == "--shove") o.shove = true;
        else if (opt == "--slowmo") o.slowmo = true;
        else if (opt == "--free") o.freeAt = r.number(opt, 0, 3600);
        else if (opt == "--hit") o.hit = true;
        else if (opt == "--joystick") o.joystick = float(r.number(opt, -1, 1));
        else if (opt == "--iterations") o.iterations = int(r.integer(opt, 1, 1000));
        else if (opt == "--fps") o.frameTime = float(1.0 / double(r.integer(opt, 10, 1000)));
        else if (opt == "--template") o.templatePath = r.value(opt);
        else if (opt == "--trace") o.traceEvery = r.number(opt, 0.001, 3600);
        else throw UsageError("unknown option " + opt);
    }
    // Log lines below a warning are not echoed, so a normal run shows little besides its JSON
    // line.
    Log::setMinEcho(LogLevel::Warning);
    // Declared outside the try so that the printing below stays out of it: errors thrown by the
    // run itself are what turn into usage errors.
    RagdollLabResult res;
    try {
        res = runRagdollLab(o);
    } catch (const std::exception& e) {
        throw UsageError(e.what()); // a bad template is bad input: one line, exit 2
    }
    std::printf("%s\n", toJson(res).c_str());
    return 0;
}

// Constructing this object at program start registers the command; labCommand has internal
// linkage, so no other source file can name it.
const CommandRegistrar reg("lab", kUsage, labCommand);

} // namespace
} // namespace jw
