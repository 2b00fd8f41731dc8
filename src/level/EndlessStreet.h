#pragma once
// The endless street: crossing after crossing made from a seed, each one of the shipped street
// levels (its road, hazards, scenery and finish) with traffic laid out afresh, denser and faster
// the further the run has come. The score is the number of streets crossed.
//
// Every street is winnable by construction. Each lane's cars are evenly spaced, and a lane gets no
// more cars than leave a safe window of at least kSafeWindow + kReaction seconds: the span of
// moments at which a walker can step into the car's path and be through it (kCrossSeconds)
// before the next car arrives, after the last one has passed. Then each group of lanes with no
// room to stand between them (crossed in one go, as a careful walker does) is checked over the
// first kHorizon seconds: a walker at kWalk m/s must find a span of start moments at least as
// wide, with every lane of the group clear while it is in it; cars come off the busiest lane of a
// group until that holds.
//
//   EndlessPlan p = EndlessStreet::plan(seed, street);  // pure: same seed and street, same plan
//   SceneData d = EndlessStreet::build(p);             // the base level's scene with its traffic
//   Engine::get().loadSceneDataNow(d, false);
//
// While a run is on (running()), a win neither records a level best nor moves the stored
// progress on: the stored level is the one the player left for the endless street.

#include "platform/assets/SceneIO.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jw {

struct EndlessLane {
    int direction = 1;              // +1: the cars drive towards +x
    float lapSeconds = 10;          // one lap of the lane's 68 m
    int cars = 1;                   // 0: a quiet lane
    float phase = 0;                // share of a lap the first car is ahead
    std::vector<std::string> kinds; // car template names ("Sedan", "Taxi", "Bus"), one per car
    float window = 0;               // the free seconds a walker finds at any point of the lane
};

struct EndlessPlan {
    uint64_t seed = 0;
    int street = 0;        // 0 for the first crossing
    std::string baseScene; // "Level_C_N"
    std::vector<EndlessLane> lanes;
};

class EndlessStreet {
public:
    EndlessStreet() = delete;
    static constexpr float kSafeWindow = 1.5f;  // s
    static constexpr float kReaction = 0.3f;    // s
    static constexpr float kLaneLength = 68.0f; // m, start point to end point of every lane
    static constexpr float kWalkerWidth = 1.0f; // m of the walker along a car's path
    // A walker at 1.3 m/s through a car's path (2.5 m, a bus's width) with its own 1 m.
    static constexpr float kCrossSeconds = 3.5f / 1.3f;

    static constexpr float kWalk = 1.0f;     // m/s, a careful walker's pace
    static constexpr float kWaveWalk = 1.5f; // m/s, the pace a group's wave of cars follows
    static constexpr float kHurry = 1.8f;    // m/s, the pace of a walker who never stops
    static constexpr float kHorizon = 40.0f; // s of traffic the check looks at

    // The base levels, easiest first: street levels without a hop grid.
    static const std::vector<std::string>& bases();
    // The lanes of base scene `baseScene` (their count and order), read from its file.
    static int laneCount(const std::string& baseScene);
    // The direction of each lane of a base scene (+1: towards +x), in the same order.
    static std::vector<int> laneDirections(const std::string& baseScene);
    // The z of each lane of a base scene, in the Traffic object's order.
    static std::vector<float> laneZ(const std::string& baseScene);
    // The widest span of start moments (s) in the first kHorizon seconds at which a walker from
    // the near kerb of lanes [first, last] crosses all of them clear of the plan's cars.
    static float groupWindow(const EndlessPlan& plan, const std::vector<float>& z, size_t first,
                             size_t last);
    // Groups of lanes with no room to stand between them: [first, last] pairs, nearest first.
    static std::vector<std::pair<size_t, size_t>> groups(const std::vector<float>& z);

    static EndlessPlan plan(uint64_t seed, int street);
    // The safe window of a lane of `cars` evenly spaced cars of `length` m, in seconds.
    static float window(float lapSeconds, int cars, float length);
    // The base scene with the plan's traffic; AssetError when the base cannot be read or has
    // fewer lanes than the plan.
    static SceneData build(const EndlessPlan& plan);

    static bool running() { return running_; }
    static void setRunning(bool on) { running_ = on; }

    // A run in the game: begin() loads the seed's first street at the next frame, next() the
    // street after the one just crossed; crossed() counts the streets behind the player. A
    // street that cannot be built ends the run with one error line.
    static void begin(uint64_t seed);
    static void next();
    static int crossed() { return street_; }
    static uint64_t seed() { return seed_; }

private:
    static void load();
    static inline bool running_ = false;
    static inline int street_ = 0;
    static inline uint64_t seed_ = 1;
};

} // namespace jw
