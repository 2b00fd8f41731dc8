/*
 * Feeds Footfalls pairs of foot heights and adds up the landings it reports: a lift of 0.05 over
 * the other foot counts, one of 0.035 does not.
 */
#include "player/Footfalls.h"

#include <gtest/gtest.h>

#include <vector>

using namespace jw;

// Heights of the right and left foot, one pair per physics step, and the landings they make.
TEST(Footfalls, ALandingIsAFootComingBackDownAfterClearingTheOther) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> feet;
        int landings;
    };
    const Case cases[] = {
        {"a right step", {{0, 0}, {0.03f, 0}, {0.06f, 0}, {0.03f, 0}, {0.005f, 0}, {0, 0}}, 1},
        {"right then left", {{0.06f, 0}, {0, 0}, {0, 0.05f}, {0, 0.01f}}, 2},
        {"a shuffle that never clears the ground", {{0.03f, 0}, {0, 0}, {0, 0.035f}, {0, 0}}, 0},
        {"a foot held up does not land", {{0.06f, 0}, {0.05f, 0}, {0.02f, 0}}, 0},
        {"a wobble near the ground lands once", {{0.06f, 0}, {0.005f, 0}, {0.02f, 0}, {0.003f, 0}}, 1},
    };
    for (const Case& c : cases) {
        // New for each case, since it remembers a raised foot between steps; after a landing, a
        // rise to 0.02 is too small to count again.
        Footfalls f;
        int n = 0;
        for (auto [r, l] : c.feet) n += f.step(r, l, false);
        EXPECT_EQ(n, c.landings) << c.what;
    }
}
