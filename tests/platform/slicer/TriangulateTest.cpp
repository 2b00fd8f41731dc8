#include "platform/slicer/Triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace jw {
namespace {

// Rings are built as lists of points; the test flattens them into the call's arrays.
using Ring = std::vector<glm::dvec2>;

Ring reversed(Ring r) {
    return Ring(r.rbegin(), r.rend());
}

Ring rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Ring circle(glm::dvec2 c, double r, int n) {
    Ring ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        ring.push_back(c + r * glm::dvec2(std::cos(a), std::sin(a)));
    }
    return ring;
}

double area(const Ring& r) {
    double a = 0;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
        a += r[j].x * r[i].y - r[i].x * r[j].y;
    return 0.5 * a;
}

struct FillCase {
    const char* name;
    std::vector<Ring> rings;
    int holes;    // rings counted as holes
    int outlines; // rings counted as outlines (islands included)
};

Ring comb() {
    // A bar [0,19]×[0,1] with ten teeth [2t, 2t+1]×[1,5]: many reflex corners by thin ears.
    Ring r{{0, 0}, {19, 0}, {19, 5}};
    for (int t = 9; t >= 1; --t)
        r.insert(r.end(), {{2.0 * t, 5}, {2.0 * t, 1}, {2.0 * t - 1, 1}, {2.0 * t - 1, 5}});
    r.push_back({0, 5});
    return r;
}

Ring star(int points) {
    Ring r;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = std::numbers::pi * i / points, rad = i % 2 ? 0.4 : 1.0;
        r.push_back(rad * glm::dvec2(std::cos(a), std::sin(a)));
    }
    return r;
}

Ring squareWithMidpoints() {
    return {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
}

const FillCase kFills[] = {
    {"CollinearMidpoints", {squareWithMidpoints()}, 0, 1},
    {"Comb", {comb()}, 0, 1},
    {"Star", {star(12)}, 0, 1},
    {"LargeCircle", {circle({0, 0}, 1, 500)}, 0, 1},
    {"SquareHole", {rect(0, 0, 4, 4), reversed(rect(1, 1, 3, 3))}, 1, 1},
    {"TwoHoles",
     {rect(0, 0, 10, 4), reversed(rect(1, 1, 3, 3)), reversed(circle({7, 2}, 1, 16))},
     2,
     1},
    {"HolesOnOneLine", // the ray from the second hole passes through the first one's corner
     {rect(0, 0, 10, 4), reversed(rect(6, 1, 8, 2)), reversed(rect(2, 1, 4, 2))},
     2,
     1},
    {"IslandInHole",
     {circle({0, 0}, 3, 40), reversed(circle({0, 0}, 2, 40)), circle({0, 0}, 1, 20)},
     1,
     2},
    {"CombWithHoleInTheBar", {comb(), reversed(rect(2, 0.25, 17, 0.75))}, 1, 1},
    {"SeparateOutlines", {rect(0, 0, 1, 1), star(5), rect(3, 0, 4, 2)}, 0, 3},
};

class Fill : public ::testing::TestWithParam<std::pair<FillCase, bool>> {};

// Checks against the rings alone: every triangle wound like the outlines, the areas adding up
// to the region's, each ring edge used once and every other edge once each way.
TEST_P(Fill, CoversTheRegionWatertight) {
    const auto& [c, mirrored] = GetParam();
    std::vector<glm::dvec2> points;
    std::vector<uint32_t> verts, starts{0};
    double region = 0;
    for (const Ring& r0 : c.rings) {
        const Ring r = mirrored ? reversed(r0) : r0;
        for (const glm::dvec2& p : r) {
            verts.push_back(uint32_t(points.size()));
            points.push_back(p);
        }
        starts.push_back(uint32_t(verts.size()));
        region += area(r0);
    }
    std::vector<uint32_t> tris;
    triangulateRings(points, verts, starts, tris);

    EXPECT_EQ(tris.size() / 3, verts.size() + 2 * c.holes - 2 * c.outlines);
    const double sign = mirrored ? -1 : 1;
    double sum = 0;
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t i = 0; i < tris.size(); i += 3) {
        const glm::dvec2 a = points[tris[i]], b = points[tris[i + 1]], d = points[tris[i + 2]];
        const double t = 0.5 * sign * ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x));
        EXPECT_GE(t, -1e-12) << "folded triangle " << i / 3;
        sum += t;
        for (int k = 0; k < 3; ++k)
            ++edges[{tris[i + k], tris[i + (k + 1) % 3]}];
    }
    EXPECT_NEAR(sum, region, 1e-9 * std::abs(region));
    for (size_t r = 0; r + 1 < starts.size(); ++r)
        for (uint32_t i = starts[r]; i < starts[r + 1]; ++i) {
            const uint32_t j = i + 1 < starts[r + 1] ? i + 1 : starts[r];
            auto e = edges.find({verts[i], verts[j]});
            ASSERT_NE(e, edges.end()) << "ring edge left open";
            EXPECT_EQ(e->second, 1);
            edges.erase(e);
        }
    for (const auto& [e, n] : edges) {
        const auto back = edges.find({e.second, e.first});
        EXPECT_TRUE(back != edges.end() && back->second == n) << e.first << "-" << e.second;
    }
}

std::vector<std::pair<FillCase, bool>> fillParams() {
    std::vector<std::pair<FillCase, bool>> p;
    for (const FillCase& c : kFills) {
        p.emplace_back(c, false);
        p.emplace_back(c, true);
    }
    return p;
}

INSTANTIATE_TEST_SUITE_P(Triangulate, Fill, ::testing::ValuesIn(fillParams()),
                         [](const auto& info) {
                             return std::string(info.param.first.name) +
                                    (info.param.second ? "Clockwise" : "");
                         });

// Rings that are not simple still come out watertight (edges matched), which keeps a cut
// closed even when float noise makes a section touch itself.
TEST(Triangulate, DegenerateRingsStayWatertight) {
    const std::vector<glm::dvec2> points{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}, {3, 1}, {1, 0}};
    const std::vector<std::vector<uint32_t>> rings{
        {0, 1, 2, 3, 4},    // a spike into the middle
        {0, 6, 1, 5, 2, 3}, // collinear run and a bump
        {0, 1, 2, 0, 2, 3}, // touches itself at a point
        {0, 6, 1},          // no area at all
    };
    for (const auto& ring : rings) {
        std::vector<uint32_t> tris;
        const std::vector<uint32_t> starts{0, uint32_t(ring.size())};
        triangulateRings(points, ring, starts, tris);
        EXPECT_EQ(tris.size(), 3 * (ring.size() - 2));
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        for (size_t i = 0; i < tris.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                ++edges[{tris[i + k], tris[i + (k + 1) % 3]}];
        for (size_t i = 0; i < ring.size(); ++i)
            --edges[{ring[i], ring[(i + 1) % ring.size()]}];
        for (const auto& [e, n] : edges) {
            if (n == 0) continue;
            const auto back = edges.find({e.second, e.first});
            EXPECT_TRUE(back != edges.end() && back->second == n) << e.first << "-" << e.second;
        }
    }
}

} // namespace
} // namespace jw
