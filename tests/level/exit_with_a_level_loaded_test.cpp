// A process that ends with a level still loaded (an exit that skipped the engine's reset) ends
// cleanly: the engine's own destruction comes before that of everything its objects reach.

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace jw::test {
namespace {

TEST(ProcessEnd, ALoadedLevelIsTornDownCleanlyAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: statics in their own order
    EXPECT_EXIT(
        {
            Log::setQuiet(true);
            Engine::get().loadSceneNow(1, false);
            for (int i = 0; i < 30; ++i) Engine::get().runFrame(1.0f / 60.0f);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace jw::test
