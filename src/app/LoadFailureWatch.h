#pragma once

#include "platform/core/Log.h"

#include <cstddef>

namespace jw {

// A scene that cannot be loaded ends a run: the engine logs the failure (its error line is on
// stderr) and carries on with the scenes it has, which would play on without them (a level with
// no interface, or made-up results). Looks at the log lines written since it was made.
class LoadFailureWatch {
public:
    LoadFailureWatch() : seen_(Log::lines().size()) {}
    bool failed() {
        const auto& lines = Log::lines();
        if (lines.size() < seen_) seen_ = 0; // the log dropped its older half: look again
        for (; seen_ < lines.size(); ++seen_)
            if (lines[seen_].rfind("scene load failed", 0) == 0) return true;
        return false;
    }

private:
    size_t seen_;
};

} // namespace jw
