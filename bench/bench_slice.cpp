// Plane cut of a closed smooth mesh through its middle, caps included: the cost of one knife
// or stroke cut of a model with that many triangles.

#include "platform/slicer/MeshSlicer.h"
#include "platform/slicer/SliceShapes.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A UV sphere of about `triangles` triangles, twice as many slices as stacks.
jw::Mesh sphereOf(int triangles) {
    const int bands = int(std::lround(std::sqrt(triangles / 4.0))); // stacks − 1
    const int slices = int(std::lround(triangles / (2.0 * bands)));
    return jw::shapes::makeUvSphere(1.0f, slices, bands + 1);
}

void BM_Slice(benchmark::State& state) {
    const jw::Mesh mesh = sphereOf(int(state.range(0)));
    // Tilted and a little off the centre, so it splits triangles rather than running along a
    // ring of vertices.
    const jw::SlicePlane plane{{0.01f, -0.02f, 0.03f}, {0.3f, 0.2f, 1.0f}};
    size_t capTriangles = 0;
    for (auto _ : state) {
        jw::SliceResult r = jw::sliceMesh(mesh, plane, true);
        capTriangles = r.below.subMeshes.back().size() / 3;
        benchmark::DoNotOptimize(r);
    }
    state.counters["triangles"] = double(mesh.triangleCount());
    state.counters["capTriangles"] = double(capTriangles);
}

} // namespace

BENCHMARK(BM_Slice)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
