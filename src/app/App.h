#pragma once

namespace jw {
// The `jaywalk` command line: parses the arguments and runs the chosen mode.
int runApp(int argc, char** argv);
} // namespace jw
