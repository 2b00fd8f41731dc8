#pragma once
// Sub-commands of `jaywalk` (sim, shot, level, lab, ...). Each lives in its own file under app/
// and registers itself:
//
//   static const CommandRegistrar reg("lab", "lab ragdoll [--push forward|back|none] ...", runLab);
//
// A command gets the arguments after its name and returns the process exit code. Bad usage:
// print one line on stderr and return 2 (throw UsageError from helpers to get exactly that).
// `--help` never reaches a command: the app answers it from the option table in Help.cpp, where
// each option a command reads has its one row (the registered usage is shown only for a command
// the table does not know).

#include <stdexcept>
#include <string>
#include <vector>

namespace jw {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

struct CommandInfo {
    std::string name;
    std::string usage;
    CommandFn fn;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandRegistrar {
    CommandRegistrar(const char* name, const char* usage, CommandFn fn);
};

const std::vector<CommandInfo>& commands();

// Small helpers for option parsing: "--seconds 10" style. Values are checked; a bad value
// throws UsageError naming the option.
struct OptionReader {
    explicit OptionReader(const Args& a) : args(a) {}
    const Args& args;
    size_t i = 0;
    bool done() const { return i >= args.size(); }
    const std::string& peek() const { return args[i]; }
    std::string next(); // the next word (UsageError when none)
    std::string value(const std::string& option);                   // the word after option
    double number(const std::string& option, double min, double max); // a checked number
    long long integer(const std::string& option, long long min, long long max); // 64 bits in the browser too
};

} // namespace jw
