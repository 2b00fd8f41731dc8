/*
 * Keeps the list of sub-commands and reads their options with checks. Static CommandRegistrar
 * objects fill the list during static initialisation, and commands() gives it out read-only.
 * OptionReader's methods step i through args and throw UsageError on a missing or bad word.
 */
#include "app/Commands.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace jw {
namespace {
// A function-local static, so the list exists before its first registrar runs, whichever file's
// statics are initialised first.
std::vector<CommandInfo>& table() {
    static std::vector<CommandInfo> t;
    return t;
}
} // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn) {
    table().push_back({name, usage, fn});
}

const std::vector<CommandInfo>& commands() { return table(); }

std::string OptionReader::next() {
    if (done()) throw UsageError("missing argument");
    return args[i++];
}

std::string OptionReader::value(const std::string& option) {
    if (done()) throw UsageError(option + " needs a value");
    return args[i++];
}

double OptionReader::number(const std::string& option, double min, double max) {
    const std::string v = value(option);
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(v.c_str(), &end);
    // *end rejects trailing characters as in "10x", errno a value out of double's range, isfinite
    // the words "inf" and "nan".
    if (v.empty() || *end || errno || !std::isfinite(d) || d < min || d > max)
        throw UsageError(option + ": '" + v + "' is not a number from " + std::to_string(min) + " to " + std::to_string(max));
    return d;
}

long long OptionReader::integer(const std::string& option, long long min, long long max) {
    const std::string v = value(option);
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || *end || errno || n < min || n > max)
        throw UsageError(option + ": '" + v + "' is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return n;
}

} // namespace jw
