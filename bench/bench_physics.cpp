// One physics step of a level's worth of bodies: the ragdoll standing on the ground, and 40
// kinematic box cars driving eight lanes (moved by their transforms every step, as tweens move
// them), each with a trigger zone on a child object. Arguments: solver iterations, cars.

#include "support/TestWorld.h"

#include "platform/assets/SceneIO.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace jw;

constexpr float kStep = 0.02f;

std::string carsScene(int cars) {
    std::string objs = R"({"id":1,"name":"Ground","transform":{"position":[0,-0.5,0]},
        "components":[{"type":"BoxCollider","size":[80,1,400],"friction":1}]})";
    for (int i = 0; i < cars; ++i) {
        const int lane = i % 8, slot = i / 8;
        const float x = -30.0f + 12.0f * float(slot) + 1.5f * float(lane);
        const float z = 4.0f + 3.5f * float(lane);
        const std::string id = std::to_string(100 + 2 * i);
        objs += R"(,{"id":)" + id + R"(,"name":"Car)" + std::to_string(i) + R"(","tag":"Car",
            "transform":{"position":[)" + std::to_string(x) + ",0.8," + std::to_string(z) + R"(]},
            "components":[{"type":"Rigidbody","isKinematic":true},{"type":"BoxCollider","size":[4.2,1.4,1.8]}],
            "children":[{"id":)" + std::to_string(101 + 2 * i) + R"(,"name":"Zone","tag":"Car","components":[
                {"type":"BoxCollider","isTrigger":true,"size":[6,1.2,3.4]}]}]})";
    }
    return R"({"objects":[)" + objs + "]}";
}

void BM_PhysicsStep(benchmark::State& state) {
    test::TestWorld w;
    Physics::setSolverIterations(int(state.range(0)));
    const int cars = int(state.range(1));
    w.load(carsScene(cars));
    Instantiate(*Assets::load<Template>("templates/Ragdoll.json"));
    std::vector<Transform*> moving;
    for (int i = 0; i < cars; ++i) moving.push_back(&w.find("Car" + std::to_string(i))->transform());
    // Every car drives 10 m/s along x and comes round again at the end of its lane.
    auto drive = [&] {
        for (size_t i = 0; i < moving.size(); ++i) {
            glm::vec3 p = moving[i]->position();
            p.x += (i % 2 ? -10.0f : 10.0f) * kStep;
            if (p.x > 32) p.x -= 64;
            if (p.x < -32) p.x += 64;
            moving[i]->setPosition(p);
        }
    };
    for (int i = 0; i < 100; ++i) { // settle, and build everything
        drive();
        Physics::Simulate(kStep);
    }
    for (auto _ : state) {
        drive();
        Physics::Simulate(kStep);
    }
    const PhysicsStats s = Physics::stats();
    state.counters["bodies"] = s.dynamicBodies + s.kinematicBodies;
    state.counters["triggers"] = s.triggers;
    state.counters["driveRows"] = s.driveRows;
}

} // namespace

BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"iterations", "cars"})
    ->Args({30, 40})
    ->Args({30, 0})
    ->Args({10, 40})
    ->Args({10, 0})
    ->Unit(benchmark::kMicrosecond);
