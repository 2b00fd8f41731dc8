#pragma once
// A shipped street level played for real in a test: the level scene and its interface, every car
// parked out of the way, the figure walked by its own steering, and one car of the level driven
// at it along its own depth.
//
//   StreetRun r("Level_0_4");
//   r.walkTo(16.4f);                           // into the lane at z 16.4
//   auto room = r.driveAt(*r.kinds().front().car, +1); // from the left

#include "level/LevelManager.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/storage/Settings.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiInput.h"
#include "player/PlayerSkinControlManger.h"
#include "player/PlayerTriggerManager.h"
#include "player/RagdallControlar.h"
#include "player/TapContorls.h"
#include "support/TestWorld.h"
#include "traffic/CarMoverForworder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jw::test {

struct StreetRun {
    TestWorld w;
    std::vector<CarMoverForworder*> cars;
    float fastestLap = 1e9f;
    RagdallControlar* rig = nullptr;
    SceneObject* pad = nullptr;

    explicit StreetRun(const std::string& name) {
        Settings::openInMemory();
        PublisherConfig::reset();
        PublisherConfig::ads = AdsMode::Instant;
        Random::InitState(5);
        UiInput::reset();
        w.loadIndex(SceneManager::buildIndexOf(name));
        w.seconds(1.2); // the level manager binds the interface one second in
        std::vector<SceneObject*> all;
        Engine::get().activeScene()->collect(all);
        for (SceneObject* o : all)
            if (auto* c = o->GetComponent<CarMoverForworder>()) {
                cars.push_back(c);
                fastestLap = std::min(fastestLap, c->time);
            }
        rig = FindObjectOfType<PlayerSkinControlManger>()->currentRagdall.get();
        pad = LevelManager::instance->activateTrigger.get();
        for (size_t i = 0; i < cars.size(); ++i)
            park(*cars[i], float(i));
    }
    ~StreetRun() { PublisherConfig::reset(); }

    // Out of the way, beyond the end of every lane, so that only the car driven at the figure
    // comes near it.
    static void park(CarMoverForworder& car, float slot) {
        Tweens::Kill(car.transform());
        car.transform().setPosition({200 + 15 * slot, 0, 0});
    }
    Transform& com() const { return rig->PlayerParts.back()->transform(); }
    bool hit() const { return LevelManager::instance->overFlag; }

    // Walks the figure by its steering until its centre of mass is past `z`, then lets it stand.
    void walkTo(float z) {
        auto* tap = FindObjectOfType<TapContorls>();
        tap->GoLeft();
        for (int f = 0; f < 60 * 30 && com().position().z < z; ++f)
            w.frame();
        tap->DontMove();
        w.seconds(2.0);
    }

    // Drives `car` at the figure along the figure's own depth from the left (dir +1) or the
    // right (dir -1), starting 25 m off at the level's fastest lane speed, until it is 10 m past.
    // The room left between the car's nose and the player's trigger when the car was cut
    // (metres; negative: it was cut inside the trigger), or nothing when it was not cut.
    std::optional<float> driveAt(CarMoverForworder& car, float dir, int fps = 60) {
        const glm::vec3 p = com().position();
        SceneObject* from = SceneObject::Create("DriveFrom");
        SceneObject* to = SceneObject::Create("DriveTo");
        from->transform().setPosition({-34 * dir, 0, p.z});
        to->transform().setPosition({34 * dir, 0, p.z});
        car.startPosition = &from->transform();
        car.endPoisiton = &to->transform();
        car.time = fastestLap;
        car.transform().setPosition({p.x - 25 * dir, 0, p.z});
        car.transform().setRotation(eulerToQuat({0, 90 * dir, 0}));
        car.Move(); // a car cut before is whole again, as at a lap start
        car.SetSpeedAndMove(1);
        auto* body = car.gameObject().GetComponent<BoxCollider>();
        const float nose = body->size.z / 2;
        const float reach = FindObjectOfType<PlayerTriggerManager>()
                                ->gameObject()
                                .GetComponent<CapsuleCollider>()
                                ->radius;
        std::optional<float> room;
        if (!body->enabled()) return room; // not whole again: nothing to cut
        for (int f = 0; f < 60 * 8 && (car.transform().position().x - p.x) * dir < 10 && !hit();
             ++f) {
            w.frame(1.0f / float(fps));
            if (!room && !body->enabled())
                room = (com().position().x - car.transform().position().x) * dir - nose - reach;
        }
        return room;
    }
};

struct CarKind {
    std::string name;
    CarMoverForworder* car;
};

// One car of each kind the level drives (sedan, taxi, bus), by the object's name.
inline std::vector<CarKind> carKinds(const std::vector<CarMoverForworder*>& cars) {
    std::map<std::string, CarMoverForworder*> by;
    for (CarMoverForworder* c : cars) {
        std::string n = c->gameObject().name();
        n.erase(std::find_if(n.begin(), n.end(),
                             [](unsigned char ch) { return std::isdigit(ch) != 0; }),
                n.end());
        by.emplace(n, c);
    }
    std::vector<CarKind> out;
    for (auto& [n, c] : by)
        out.push_back({n, c});
    return out;
}

} // namespace jw::test
