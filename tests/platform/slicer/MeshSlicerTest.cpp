/*
 * Cuts closed meshes with a plane and checks that the two halves are again closed solids. The mesh
 * makers and hand-worked areas and volumes feed a table of cases, and a parametrised test runs
 * each case through sliceMesh and then through the same helpers: edge pairing for winding, area
 * vectors for facing, signed distance for the side of the plane. Further tests take random planes,
 * inside-out input, the two places a cap can go, interpolated vertex data and planes that miss.
 * Throughout, "below" is the side the plane normal points away from, and its cap faces along the
 * normal.
 */
#include "platform/slicer/MeshSlicer.h"
#include "platform/slicer/SliceShapes.h"
#include "platform/slicer/Weld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <random>

namespace jw {
namespace {

// One tolerance for two jobs: how close seam copies must be to count as one point, and how far a
// vertex may stray from the plane or across it.
constexpr double kWeld = 1e-5;
// Marks an expected value as unknown. NaN never equals itself, so the test asks std::isnan before
// comparing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Plane normals may have any length, so every distance and facing check goes through this. A zero
// normal would give NaN here, which is why the zero-normal case never reaches these helpers.
glm::dvec3 unit(const SlicePlane& p) {
    return glm::normalize(glm::dvec3(p.normal));
}

// Signed distance in doubles: negative on the below side, positive on the above side. For a plane
// at z = 0.3 with normal +z, a point at z = 1 gives 0.7.
double distance(const SlicePlane& p, const glm::vec3& x) {
    return glm::dot(glm::dvec3(x) - glm::dvec3(p.point), unit(p));
}

// Closed and consistently wound: after welding, every directed edge has exactly one reverse.
bool consistentlyWound(const Mesh& m) {
    std::vector<glm::dvec3> pts(m.positions.begin(), m.positions.end());
    std::vector<uint32_t> id;
    // Fills id so that vertices repeated along UV and normal seams share a number. Without this,
    // the two sides of a seam would look like open borders.
    weldPoints(pts, kWeld, id);
    std::map<std::pair<uint32_t, uint32_t>, int> count;
    for (const auto& sub : m.subMeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            const uint32_t v[3] = {id[sub[i]], id[sub[i + 1]], id[sub[i + 2]]};
            // Welding can collapse a sliver to a line. Its edges would run both a to b and b to a
            // and upset the counts of the real neighbours, so it is left out.
            if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;
            for (int k = 0; k < 3; ++k)
                ++count[{v[k], v[(k + 1) % 3]}];
        }
    for (const auto& [e, c] : count) {
        const auto r = count.find({e.second, e.first});
        // Two neighbours wound against each other use their edge twice in the same direction,
        // giving a count of 2. An open border has no reverse at all. Both fail here.
        if (c != 1 || r == count.end() || r->second != 1) return false;
    }
    // A mesh with no usable triangle would pass the loop untested, so it counts as a failure.
    return !count.empty();
}

// The length is the triangle's area and the direction is its counter-clockwise normal, so a dot
// product with a unit vector gives the area as seen from that side. i is the position of the first
// corner in sub, not a triangle number.
glm::dvec3 areaVector(const Mesh& m, const std::vector<uint32_t>& sub, size_t i) {
    const glm::dvec3 a = m.positions[sub[i]], b = m.positions[sub[i + 1]],
                     c = m.positions[sub[i + 2]];
    return 0.5 * glm::cross(b - a, c - a);
}

// Infinity when there are no triangles, so a "greater than" check on an empty mesh passes.
double minTriangleArea(const Mesh& m) {
    double least = std::numeric_limits<double>::infinity();
    for (const auto& sub : m.subMeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3)
            least = std::min(least, glm::length(areaVector(m, sub, i)));
    return least;
}

// A cap sub-mesh seen from outside its half: its area along the outward plane normal, and
// whether every triangle faces outward, lies on the plane and carries that normal.
struct CapCheck {
    // Signed sum: triangles facing the wrong way subtract, so a folded or overlapping cap does not
    // hide behind a correct total of absolute areas.
    double area = 0;
    size_t triangles = 0;
    // These start true and are only ever cleared, so an empty cap passes all three. Check the
    // triangle count as well where a cap must exist.
    bool facesOut = true, onPlane = true, normals = true;
};

CapCheck checkCap(const Mesh& half, const std::vector<uint32_t>& cap, const SlicePlane& plane,
                  bool isBelow) {
    CapCheck c;
    // The lower half of a cut at z = 0.3 ends in a lid that looks up, along the normal; the upper
    // half's lid looks down.
    const glm::dvec3 out = unit(plane) * (isBelow ? 1.0 : -1.0);
    for (size_t i = 0; i + 2 < cap.size(); i += 3) {
        const double a = glm::dot(areaVector(half, cap, i), out);
        c.area += a;
        ++c.triangles;
        // The small allowance lets through triangles with almost no area, whose sign is only
        // rounding noise.
        if (a < -1e-9) c.facesOut = false;
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = cap[i + k];
            if (std::abs(distance(plane, half.positions[v])) > kWeld) c.onPlane = false;
            if (glm::length(glm::dvec3(half.normals[v]) - out) > 1e-6) c.normals = false;
        }
    }
    return c;
}

struct SliceCase {
    // Also becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::function<Mesh()> make;
    SlicePlane plane;
    double belowVolume; // NaN: not worked out by hand
    double capArea;     // area of the cross-section, NaN likewise
    // The plane runs exactly through existing vertices. The cut must then reuse them without
    // leaving slivers, which the smallest triangle area shows.
    bool planeThroughVertices;
};

Mesh lPrism() {
    return shapes::makePrism(shapes::lProfile(), 0, 1);
}
Mesh uPrism() {
    return shapes::makePrism(shapes::uProfile(), 0, 1);
}
Mesh torus() {
    return shapes::makeTorus(2, 0.5f, 48, 24);
}
Mesh nestedShells() {
    // A hollow ball with a smaller ball loose in its cavity: the cut has an outline, a hole
    // and an island in the hole.
    Mesh m = shapes::makeUvSphere(2, 48, 24);
    // Inverted, so the cavity wall faces into the hollow and its volume counts as negative. append
    // joins sub-meshes by index, so all three balls end up in sub-mesh 0.
    shapes::append(m, shapes::inverted(shapes::makeUvSphere(1, 48, 24)));
    shapes::append(m, shapes::makeUvSphere(0.5f, 48, 24));
    return m;
}
Mesh twoBoxes() {
    // The boxes span x from -3 to -1 and from 1 to 3, so they never touch and a level cut gives
    // two separate outlines.
    Mesh m = shapes::makeBox({1, 1, 1}, {-2, 0, 0});
    shapes::append(m, shapes::makeBox({1, 1, 1}, {2, 0, 0.5f}));
    return m;
}
// Area of a regular n-gon of circumradius r: what a plane through a ring of vertices cuts.
double ngon(int n, double r) {
    // n triangles with two sides r and the angle 2π/n between them. It is a little less than the
    // circle: ngon(32, 1) is about 3.121, not 3.142.
    return 0.5 * n * std::sin(2 * std::numbers::pi / n) * r * r;
}

// Some expected values worked out: UAcrossConcaveSection has its normal along -z, so "below" is
// the part above z = 0.25, 0.75 · 5 = 3.75. TwoBoxesTwoLoops cuts boxes starting at z = -1 and z =
// -0.5 at 0.2, giving 1.2 · 4 + 0.7 · 4 = 7.6. In LAtStepHeight the step's top lies on the plane
// but is already surface of the lower half, so the cap is only the arm's 1 by 1 section.
const SliceCase kCases[] = {
    {"BoxOffCentre",
     [] {
         // The box spans -1 to 1 on each axis, so 1.3 of its height lies below: 1.3 · 4 = 5.2.
         return shapes::makeBox({1, 1, 1});
     },
     {{0, 0, 0.3f}, {0, 0, 1}},
     5.2,
     4.0,
     false},
    {"BoxDiagonalThroughEdges",
     [] {
         // The plane x = y holds two upright edges and the diagonals that split the two ends, so
         // no triangle is crossed. The section is 2√2 wide and 2 high.
         return shapes::makeBox({1, 1, 1});
     },
     {{0, 0, 0}, {1, -1, 0}},
     4.0,
     4.0 * std::sqrt(2.0),
     true},
    {"BoxTiltedLongNormal",
     [] {
         // This normal is about 10.7 long, so a distance taken without normalising would be wrong
         // by that factor.
         return shapes::makeBox({1, 1, 1});
     },
     {{0.1f, -0.2f, 0.05f}, {1.5f, 10, -3.5f}},
     kNaN,
     kNaN,
     false},
    {"LAcrossConcaveSection", lPrism, {{0, 0, 0.5f}, {0, 0, 1}}, 1.5, 3.0, false},
    {"LAtStepHeight", lPrism, {{0, 1, 0}, {0, 1, 0}}, 2.0, 1.0, true},
    {"LThroughTallArm", lPrism, {{0.5f, 0, 0}, {1, 0, 0}}, 1.0, 2.0, false},
    {"UThroughArmsTwoLoops", uPrism, {{0, 1.5f, 0}, {0, 1, 0}}, 4.0, 2.0, false},
    {"UAcrossConcaveSection", uPrism, {{0, 0, 0.25f}, {0, 0, -1}}, 3.75, 5.0, false},
    {"TorusAnnulusThroughRings",
     torus,
     {{0, 0, 0}, {0, 0, 1}},
     kNaN,
     ngon(48, 2.5) - ngon(48, 1.5),
     true},
    {"TorusAnnulusOffset", torus, {{0, 0, 0.2f}, {0, 0, 1}}, kNaN, kNaN, false},
    {"TorusTwoDiscsThroughColumns", torus, {{0, 0, 0}, {1, 0, 0}}, kNaN, 2 * ngon(24, 0.5), true},
    {"TorusTwoDiscsTilted", torus, {{0, 0, 0}, {1, 0.3f, 0}}, kNaN, kNaN, false},
    {"SphereThroughEquatorRing",
     [] { return shapes::makeUvSphere(1, 32, 16); },
     {{0, 0, 0}, {0, 0, 1}},
     kNaN,
     ngon(32, 1),
     true},
    {"SphereTiltedAcrossSeam",
     [] { return shapes::makeUvSphere(1, 48, 25); },
     {{0.1f, 0, 0.05f}, {0.3f, 1, 0.2f}},
     kNaN,
     kNaN,
     false},
    {"SphereNearPole",
     [] { return shapes::makeUvSphere(1, 48, 25); },
     {{0, 0, 0.97f}, {0.05f, 0, 1}},
     kNaN,
     kNaN,
     false},
    {"NestedShellsHoleAndIsland",
     nestedShells,
     {{0, 0, 0}, {0, 0, 1}},
     kNaN,
     ngon(48, 2) - ngon(48, 1) + ngon(48, 0.5),
     true},
    {"NestedShellsTilted", nestedShells, {{0, 0, 0.1f}, {0.05f, 0.1f, 1}}, kNaN, kNaN, false},
    {"TwoBoxesTwoLoops", twoBoxes, {{0, 0, 0.2f}, {0, 0, 1}}, 7.6, 8.0, false},
};

// GoogleTest finds this by argument lookup and prints the name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const SliceCase& c, std::ostream* os) {
    *os << c.name;
}

class SliceShapes : public ::testing::TestWithParam<SliceCase> {};

// The input is checked first with ASSERTs, so a badly built shape stops the case before the slicer
// can be blamed for it.
TEST_P(SliceShapes, HalvesAreClosedAndCappedAndKeepTheVolume) {
    const SliceCase& c = GetParam();
    const Mesh mesh = c.make();
    // The shapes themselves: closed, wound counter-clockwise from outside like their normals.
    ASSERT_TRUE(consistentlyWound(mesh));
    const double volume = meshVolume(mesh);
    ASSERT_GT(volume, 0);
    for (const auto& sub : mesh.subMeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            // Corner normals differ on smooth shapes, so their sum stands for the triangle's
            // outward direction.
            const glm::dvec3 n = glm::dvec3(mesh.normals[sub[i]]) +
                                 glm::dvec3(mesh.normals[sub[i + 1]]) +
                                 glm::dvec3(mesh.normals[sub[i + 2]]);
            ASSERT_GT(glm::dot(areaVector(mesh, sub, i), n), 0) << "triangle " << i / 3;
        }

    const SliceResult r = sliceMesh(mesh, c.plane, true);
    ASSERT_TRUE(r.intersected);
    // With a cap sub-mesh of its own, the cap comes right after the mesh's existing ones, so their
    // count is its index.
    const uint32_t capSub = uint32_t(mesh.subMeshes.size());
    ASSERT_EQ(r.below.subMeshes.size(), capSub + 1);
    ASSERT_EQ(r.above.subMeshes.size(), capSub + 1);

    for (const Mesh* half : {&r.below, &r.above}) {
        SCOPED_TRACE(half->name);
        EXPECT_EQ(half->normals.size(), half->positions.size());
        EXPECT_EQ(half->uvs.size(), half->positions.size());
        EXPECT_TRUE(isClosedManifold(*half, kWeld));
        EXPECT_TRUE(consistentlyWound(*half));
        const bool isBelow = half == &r.below;
        for (const glm::vec3& p : half->positions) {
            const double d = distance(c.plane, p);
            // Cut points are rounded to float and may land slightly over the plane. ASSERT stops
            // at the first stray vertex.
            ASSERT_TRUE(isBelow ? d <= kWeld : d >= -kWeld) << d;
        }
        const CapCheck cap = checkCap(*half, half->subMeshes[capSub], c.plane, isBelow);
        EXPECT_GT(cap.triangles, 0u);
        EXPECT_TRUE(cap.facesOut);
        EXPECT_TRUE(cap.onPlane);
        EXPECT_TRUE(cap.normals);
        if (!std::isnan(c.capArea)) {
            EXPECT_NEAR(cap.area, c.capArea, 1e-5 * c.capArea);
        }
        if (c.planeThroughVertices) {
            EXPECT_GT(minTriangleArea(*half), 1e-4);
        }
    }

    // The sum alone would also hold for a cut in the wrong place, so the lower volume is compared
    // on its own where it is known.
    const double vb = meshVolume(r.below), va = meshVolume(r.above);
    EXPECT_GT(vb, 0);
    EXPECT_GT(va, 0);
    EXPECT_NEAR(vb + va, volume, 1e-5 * volume); // far inside the 0.1 % the game needs
    if (!std::isnan(c.belowVolume)) {
        EXPECT_NEAR(vb, c.belowVolume, 1e-5 * c.belowVolume);
    }
}

INSTANTIATE_TEST_SUITE_P(Slicer, SliceShapes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random planes through the shapes' bounds: whatever the plane catches (poles, seams, grazing
// hits, vertices close to the plane), the halves stay closed and the volume adds up.
TEST(Slicer, RandomPlanesKeepHalvesClosed) {
    const std::pair<const char*, Mesh> meshes[] = {
        {"sphere", shapes::makeUvSphere(1, 24, 13)},
        {"torus", shapes::makeTorus(2, 0.5f, 24, 12)},
        {"L", lPrism()},
        {"U", uPrism()},
        {"shells", nestedShells()},
    };
    std::mt19937 rng(12345);
    // The seed fixes the generator's output, but the standard leaves this distribution's algorithm
    // to the library, so another toolchain may try different planes.
    std::uniform_real_distribution<float> u(-1, 1);
    for (const auto& [name, mesh] : meshes) {
        const glm::vec3 lo = mesh.boundsMin(), hi = mesh.boundsMax();
        const double volume = meshVolume(mesh);
        int cut = 0;
        for (int i = 0; i < 40; ++i) {
            SlicePlane plane;
            // Maps each draw from -1..1 to 0..1 as a blend between the bounds, so 0 is the centre.
            // The point lies inside the bounding box, yet the plane can still miss the mesh.
            plane.point = glm::mix(lo, hi, glm::vec3(u(rng), u(rng), u(rng)) * 0.5f + 0.5f);
            // Drawn in every round, even when the snap replaces it. The snapped axis cycles: i =
            // 0, 4, 8, 12 give x, y, z, x.
            plane.normal = glm::vec3(u(rng), u(rng), u(rng));
            // Every fourth plane snapped to an axis, the way authored blades usually sit.
            if (i % 4 == 0) plane.normal = glm::vec3(0, 0, 0), plane.normal[i / 4 % 3] = 1;
            // A very short random normal is dropped; snapped ones have length 1 and stay.
            if (glm::length(plane.normal) < 0.1f) continue;
            SCOPED_TRACE(std::string(name) + " plane " + std::to_string(i));
            const SliceResult r = sliceMesh(mesh, plane, i % 2 == 0);
            if (!r.intersected) continue;
            ++cut;
            const uint32_t capSub = capSubMeshIndex(mesh, i % 2 == 0);
            EXPECT_TRUE(consistentlyWound(r.below));
            EXPECT_TRUE(consistentlyWound(r.above));
            EXPECT_NEAR(meshVolume(r.below) + meshVolume(r.above), volume, 1e-5 * volume);
            // Only even rounds give the cap its own sub-mesh. In odd rounds it shares one with
            // ordinary surface, where not every triangle faces out of the cut.
            if (i % 2 == 0) {
                EXPECT_TRUE(checkCap(r.below, r.below.subMeshes[capSub], plane, true).facesOut);
                EXPECT_TRUE(checkCap(r.above, r.above.subMeshes[capSub], plane, false).facesOut);
            }
        }
        // Misses are skipped, so this makes sure that at least 21 of the 40 rounds really cut
        // something.
        EXPECT_GT(cut, 20) << name;
    }
}

// A mesh wound the other way round (clockwise from outside) gets caps wound like itself.
TEST(Slicer, InsideOutMeshKeepsItsWinding) {
    const Mesh mesh = shapes::inverted(shapes::makeBox({1, 1, 1}));
    const SlicePlane plane{{0, 0, 0.5f}, {0, 0, 1}};
    const SliceResult r = sliceMesh(mesh, plane, true);
    ASSERT_TRUE(r.intersected);
    EXPECT_TRUE(consistentlyWound(r.below));
    EXPECT_TRUE(consistentlyWound(r.above));
    // Inside out, the box measures -8. The cut at z = 0.5 leaves 1.5 · 4 = 6 below and 0.5 · 4 = 2
    // above, both negative.
    EXPECT_NEAR(meshVolume(r.below), -6.0, 1e-5);
    EXPECT_NEAR(meshVolume(r.above), -2.0, 1e-5);
}

// The cap material either gets a sub-mesh of its own or shares the last one.
TEST(Slicer, CapSubMeshIsNewOrTheLast) {
    const Mesh box = shapes::makeBox({1, 1, 1}); // walls in 0, ends in 1
    const SlicePlane plane{{0, 0, 0.25f}, {0, 0, 1}};
    size_t capTriangles = 0;
    // The order matters: the first pass stores the cap's triangle count and the merged pass
    // compares against it. Both halves are held to the same count.
    for (bool capIsNew : {true, false}) {
        SCOPED_TRACE(capIsNew ? "new sub-mesh" : "merged into the last");
        const SliceResult r = sliceMesh(box, plane, capIsNew);
        ASSERT_TRUE(r.intersected);
        EXPECT_EQ(capSubMeshIndex(box, capIsNew), capIsNew ? 2u : 1u);
        for (const Mesh* half : {&r.below, &r.above}) {
            const bool isBelow = half == &r.below;
            ASSERT_EQ(half->subMeshes.size(), capIsNew ? 3u : 2u);
            // The walls are only split: each half keeps 4 walls of 2 triangles each, as a
            // triangle and a quad, or whole.
            for (size_t i = 0; i < half->subMeshes[0].size(); i += 3)
                EXPECT_NEAR(glm::dvec3(half->normals[half->subMeshes[0][i]]).z, 0, 1e-6);
            // Triangles of the last sub-mesh by facing: the untouched end and, when merged,
            // the cap over the cut.
            const glm::dvec3 out(0, 0, isBelow ? 1 : -1);
            // Index 1 holds the box ends in both layouts; only in the merged one does it hold the
            // cap too.
            const std::vector<uint32_t>& last = half->subMeshes[1];
            size_t endTris = 0, capTris = 0;
            double capArea = 0;
            for (size_t i = 0; i + 2 < last.size(); i += 3) {
                // Positive means facing out through the cut. The untouched end faces the opposite
                // way, so the sign tells the two apart.
                const double f = glm::dot(areaVector(*half, last, i), out);
                if (f > 0) {
                    ++capTris;
                    capArea += f;
                } else {
                    ++endTris;
                }
            }
            EXPECT_EQ(endTris, 2u);
            if (capIsNew) {
                EXPECT_EQ(capTris, 0u);
                const CapCheck cap = checkCap(*half, half->subMeshes[2], plane, isBelow);
                EXPECT_NEAR(cap.area, 4.0, 1e-6);
                EXPECT_TRUE(cap.normals);
                capTriangles = cap.triangles;
            } else {
                EXPECT_EQ(capTris, capTriangles);
                EXPECT_NEAR(capArea, 4.0, 1e-6);
            }
            EXPECT_TRUE(isClosedManifold(*half, kWeld));
        }
    }
}

// One triangle, cut by x = 0.25 given with a long normal and a point away from the triangle:
// the cut points on AB and BC, worked out by hand.
TEST(Slicer, CutPointsInterpolateNormalsAndUvs) {
    Mesh tri;
    tri.name = "tri";
    const glm::vec3 nA = glm::normalize(glm::vec3(0, 0, 1)),
                    nB = glm::normalize(glm::vec3(1, 0, 1)),
                    nC = glm::normalize(glm::vec3(0, 1, 1));
    shapes::addVertex(tri, {0, 0, 0}, nA, {0, 0});
    shapes::addVertex(tri, {1, 0, 0}, nB, {1, 0});
    shapes::addVertex(tri, {0, 1, 0}, nC, {0, 1});
    tri.subMeshes = {{0, 1, 2}};
    // The normal runs along x, so only the point's x matters. A and C lie 0.25 below the plane and
    // B 0.75 above it, so AB and BC are cut and AC is not.
    const SliceResult r = sliceMesh(tri, {{0.25f, 5, -3}, {4, 0, 0}}, true);
    ASSERT_TRUE(r.intersected);

    struct Expected {
        glm::vec3 position, normal;
        glm::vec2 uv;
    };
    // A quarter of the way from A to B. Blending shortens a normal, so the expected one is
    // normalised again.
    const Expected onAB{{0.25f, 0, 0}, glm::normalize(0.75f * nA + 0.25f * nB), {0.25f, 0}};
    // Three quarters of the way from B to C, hence the weights 0.25 and 0.75.
    const Expected onBC{{0.25f, 0.75f, 0}, glm::normalize(0.25f * nB + 0.75f * nC), {0.25f, 0.75f}};
    for (const Mesh* half : {&r.below, &r.above}) {
        SCOPED_TRACE(half->name);
        for (const Expected& e : {onAB, onBC}) {
            size_t found = 0;
            for (size_t v = 0; v < half->positions.size(); ++v) {
                if (glm::length(half->positions[v] - e.position) > 1e-6f) continue;
                ++found;
                EXPECT_NEAR(glm::length(half->normals[v] - e.normal), 0, 1e-6);
                EXPECT_NEAR(glm::length(half->uvs[v] - e.uv), 0, 1e-6);
            }
            // Exactly one copy per half: the triangles that meet at a cut point must share its
            // vertex.
            EXPECT_EQ(found, 1u);
        }
    }
    // An open surface has no section to fill: the cap sub-mesh stays empty.
    EXPECT_TRUE(r.below.subMeshes[1].empty());
    EXPECT_TRUE(r.above.subMeshes[1].empty());
    auto area = [](const Mesh& m) {
        double a = 0;
        for (size_t i = 0; i < m.subMeshes[0].size(); i += 3)
            a += glm::length(areaVector(m, m.subMeshes[0], i));
        return a;
    };
    // The part beyond x = 0.25 is a right triangle with legs of 0.75, area 0.28125; the rest of
    // the 0.5 stays below.
    EXPECT_NEAR(area(r.above), 0.5 * 0.75 * 0.75, 1e-6);
    EXPECT_NEAR(area(r.below), 0.5 - 0.5 * 0.75 * 0.75, 1e-6);
}

// Planes that do not pass through the box, touching planes included: the whole box comes back
// on its side, the other half is empty, both with the cut's sub-mesh layout.
TEST(Slicer, PlaneMissingTheMeshReturnsItWhole) {
    const Mesh box = shapes::makeBox({1, 1, 1});
    struct Miss {
        const char* name;
        SlicePlane plane;
        bool wholeBelow;
    };
    // A touching plane counts as a miss, and the box goes to the side it lies on: with the plane
    // on the top face no vertex is above it, so all is below. A zero normal defines no side, and
    // below is the agreed answer.
    const Miss misses[] = {
        {"above", {{0, 0, 2}, {0, 0, 1}}, true},
        {"below", {{0, 0, -2}, {0, 0, 1}}, false},
        {"on the top face", {{0, 0, 1}, {0, 0, 1}}, true},
        {"on the bottom face", {{0, 0, -1}, {0, 0, 1}}, false},
        {"on an edge", {{1, 1, 0}, {1, 1, 0}}, true},
        {"zero normal", {{0, 0, 0}, {0, 0, 0}}, true},
    };
    for (const Miss& m : misses) {
        for (bool capIsNew : {true, false}) {
            SCOPED_TRACE(std::string(m.name) + (capIsNew ? ", new cap" : ", merged cap"));
            const SliceResult r = sliceMesh(box, m.plane, capIsNew);
            EXPECT_FALSE(r.intersected);
            const Mesh& whole = m.wholeBelow ? r.below : r.above;
            const Mesh& empty = m.wholeBelow ? r.above : r.below;
            const size_t subs = capIsNew ? 3 : 2;
            // Compared exactly, without tolerance: a missed mesh must come back with its vertices
            // in the same order and with the same values.
            EXPECT_EQ(whole.positions, box.positions);
            EXPECT_EQ(whole.normals, box.normals);
            EXPECT_EQ(whole.uvs, box.uvs);
            ASSERT_EQ(whole.subMeshes.size(), subs);
            EXPECT_EQ(whole.subMeshes[0], box.subMeshes[0]);
            EXPECT_EQ(whole.subMeshes[1], box.subMeshes[1]);
            EXPECT_TRUE(empty.positions.empty());
            EXPECT_EQ(empty.triangleCount(), 0u);
            // The empty half keeps the same number of sub-meshes, so an index from capSubMeshIndex
            // is valid for either half even after a miss.
            EXPECT_EQ(empty.subMeshes.size(), subs);
        }
    }
}

} // namespace
} // namespace jw
