#pragma once
// What `jaywalk --help` and `jaywalk COMMAND --help` print, written once as tables in Help.cpp:
// one row per option (adding an option to a command is one row there), the keys, the files and
// the environment. The usage lines are made from the rows, so they cannot drift from the option
// list; the README's command-line block is that output, and a test holds them equal.

#include <string>

namespace jw {

// The whole program's help: usage of every command, keys, files, environment.
std::string programHelp();
// One command's usage and its options, one per line with what it does. Empty for an unknown name.
std::string commandHelp(const std::string& command);
// Only the usage lines of every command (the README's command-line block), without indentation.
std::string usageLines();

} // namespace jw
