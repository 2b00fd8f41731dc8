#include "level/EndlessStreet.h"

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace jw {

namespace {

// splitmix64: the same numbers on every platform and standard library.
class Draw {
public:
    Draw(uint64_t seed, int street)
        : s_(seed * 0x9E3779B97F4A7C15ull ^ (uint64_t(street) + 0x632BE59BD9B4E019ull)) {
        next();
    }
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float unit() { return float(next() >> 40) / float(1ull << 24); } // [0, 1)
    int below(int n) { return n > 0 ? int(next() % uint64_t(n)) : 0; }

private:
    uint64_t s_;
};

const Json& traffic(const Json& scene, const std::string& file) {
    for (const Json& o : scene.at("objects"))
        if (o.value("name", "") == "Traffic") return o;
    throw AssetError(file + ": no Traffic object for the endless street");
}

std::vector<const Json*> lanesOf(const Json& trafficObj) {
    std::vector<const Json*> out;
    if (trafficObj.contains("children"))
        for (const Json& c : trafficObj["children"])
            if (c.value("name", "").rfind("Lane", 0) == 0) out.push_back(&c);
    return out;
}

const Json& carTemplate(const std::string& kind) {
    return Assets::json("templates/Car_" + kind + ".json").at("objects").at(0);
}

float carLength(const std::string& kind) {
    for (const Json& c : carTemplate(kind).at("components"))
        if (c.value("type", "") == "BoxCollider") return c.at("size").at(2).get<float>();
    return 4.4f;
}

void walk(Json& o, const std::function<void(Json&)>& f) {
    f(o);
    if (o.contains("children"))
        for (Json& c : o["children"])
            walk(c, f);
}

void remap(Json& v, const std::unordered_map<int64_t, int64_t>& ids) {
    if (v.is_object()) {
        if (v.contains("ref") && v["ref"].is_number_integer()) {
            const auto it = ids.find(v["ref"].get<int64_t>());
            if (it != ids.end()) v["ref"] = it->second;
        }
        for (auto& [k, x] : v.items())
            remap(x, ids);
    } else if (v.is_array()) {
        for (Json& x : v)
            remap(x, ids);
    }
}

int64_t maxId(Json& scene) {
    int64_t top = 0;
    for (Json& o : scene["objects"])
        walk(o, [&](Json& x) { top = std::max(top, x.value("id", int64_t(0))); });
    return top;
}

} // namespace

const std::vector<std::string>& EndlessStreet::bases() {
    // Ordered by how the human-like bot fares on each level's own traffic.
    static const std::vector<std::string> b = {"Level_0_1", "Level_1_1", "Level_1_2", "Level_1_5",
                                               "Level_2_5", "Level_2_1", "Level_0_4"};
    return b;
}

int EndlessStreet::laneCount(const std::string& baseScene) {
    return int(laneZ(baseScene).size());
}

std::vector<float> EndlessStreet::laneZ(const std::string& baseScene) {
    const std::string file = "scenes/" + baseScene + ".scene.json";
    std::vector<float> out;
    for (const Json* lane : lanesOf(traffic(Assets::json(file), file)))
        for (const Json& c : lane->at("children"))
            if (c.value("name", "") == "Start")
                out.push_back(c.at("transform").at("position").at(2).get<float>());
    return out;
}

std::vector<int> EndlessStreet::laneDirections(const std::string& baseScene) {
    const std::string file = "scenes/" + baseScene + ".scene.json";
    std::vector<int> out;
    for (const Json* lane : lanesOf(traffic(Assets::json(file), file)))
        for (const Json& c : lane->at("children"))
            if (c.value("name", "") == "Start")
                out.push_back(c.at("transform").at("position").at(0).get<float>() > 0 ? -1 : 1);
    return out;
}

namespace {
constexpr float kBand = 1.25f + 0.5f; // half the depth a car sweeps (a bus), and the walker's half
constexpr float kStep = 0.05f;        // s, the check's sampling
} // namespace

std::vector<std::pair<size_t, size_t>> EndlessStreet::groups(const std::vector<float>& z) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < z.size(); ++i) {
        if (i > 0 && z[i] - z[i - 1] < 2 * kBand + 1.5f)
            out.back().second = i;
        else
            out.emplace_back(i, i);
    }
    return out;
}

float EndlessStreet::groupWindow(const EndlessPlan& plan, const std::vector<float>& z, size_t first,
                                 size_t last) {
    const float kerb = z[first] - kBand;
    const float through = (z[last] + kBand - kerb) / kWalk;
    const int steps = int((kHorizon + through) / kStep) + 2;
    // Busy[t] for the whole group: any lane's car over the walker's line while it is in that lane
    // is checked per start moment below, so keep one prefix count per lane.
    std::vector<std::vector<int>> busy;
    std::vector<std::pair<int, int>>
        span; // samples after the start at which the walker is in the lane
    for (size_t i = first; i <= last && i < plan.lanes.size(); ++i) {
        const EndlessLane& l = plan.lanes[i];
        std::vector<int> pre(size_t(steps) + 1, 0);
        for (int t = 0; t < steps; ++t) {
            bool hit = false;
            for (int k = 0; k < l.cars && !hit; ++k) {
                const float half = (carLength(l.kinds[size_t(k)]) / 2 + 0.8f);
                const float share = std::fmod(
                    l.phase + float(k) / float(l.cars) + float(t) * kStep / l.lapSeconds, 1.0f);
                const float x =
                    -kLaneLength / 2 + kLaneLength * share; // same for either direction at x = 0
                hit = std::abs(x) < half;
            }
            pre[size_t(t) + 1] = pre[size_t(t)] + int(hit);
        }
        busy.push_back(std::move(pre));
        span.emplace_back(int((z[i] - kBand - kerb) / kWalk / kStep),
                          int((z[i] + kBand - kerb) / kWalk / kStep) + 1);
    }
    int best = 0, run = 0;
    for (int s = 0; s * kStep < kHorizon; ++s) {
        bool clear = true;
        for (size_t j = 0; j < busy.size() && clear; ++j) {
            const int a = std::min(steps, s + span[j].first),
                      b = std::min(steps, s + span[j].second);
            clear = busy[j][size_t(b)] - busy[j][size_t(a)] == 0;
        }
        run = clear ? run + 1 : 0;
        best = std::max(best, run);
    }
    return float(best) * kStep;
}

float EndlessStreet::window(float lapSeconds, int cars, float length) {
    if (cars <= 0) return lapSeconds;
    // The gap between two cars passing a point, less the time one car and the walker's width
    // take to pass it, less the walker's time in the car's path.
    return lapSeconds / float(cars) - (length + kWalkerWidth) * lapSeconds / kLaneLength -
           kCrossSeconds;
}

EndlessPlan EndlessStreet::plan(uint64_t seed, int street) {
    Draw r(seed, street);
    EndlessPlan p;
    p.seed = seed;
    p.street = street;
    const auto& b = bases();
    // New roads join the pool as the run goes on; the first crossings keep to the simplest.
    const int reach = std::min(int(b.size()), 2 + street / 2);
    p.baseScene = b[size_t(r.below(reach))];
    const std::vector<int> dirs = laneDirections(p.baseScene);
    const std::vector<float> z = laneZ(p.baseScene);
    const float d = std::min(1.0f, float(street) / 25.0f); // how far along the difficulty is
    p.lanes.resize(dirs.size());
    // Each group of lanes crossed in one go runs as a wave: its cars come round every `period`
    // seconds, each lane's a walker's time after the lane before it. A walker who steps off the
    // kerb behind one wave keeps ahead of the next all the way over; one who goes as a car of
    // the first lane is near sees that car coming.
    for (const auto& [first, last] : groups(z)) {
        const float period = (14.0f - 6.0f * d) * (0.9f + 0.2f * r.unit());
        // The wave meets a walker who sets off at once without looking at the group's first
        // lane: the first car is there for the one who does not wait for it.
        const float start = 0.5f + (z[first] - kBand) / kHurry + (r.unit() - 0.5f) * 0.8f;
        for (size_t i = first; i <= last; ++i) {
            EndlessLane& l = p.lanes[i];
            // The lane keeps its level's direction: the camera of each level is framed for it.
            l.direction = dirs[i];
            const bool quiet = r.unit() < 0.25f * (1 - d);
            // Two cars a lap at half the speed, or one at full speed.
            const int cars = quiet ? 0 : (r.unit() < 0.3f + 0.4f * d ? 1 : 2);
            l.lapSeconds = period * float(std::max(cars, 1));
            for (int k = 0; k < cars; ++k)
                l.kinds.push_back(
                    street >= 4 && r.unit() < 0.2f ? "Bus" : (r.unit() < 0.5f ? "Sedan" : "Taxi"));
            l.cars = cars;
            float longest = 0;
            for (const auto& k : l.kinds)
                longest = std::max(longest, carLength(k));
            // The first car's front reaches the walker's line (x = 0, half a lap from the start)
            // at `start` plus the walker's time from the group's first lane to this one.
            const float at =
                start + (z[i] - z[first]) / kWaveWalk + (longest / 2) * l.lapSeconds / kLaneLength;
            l.phase = std::fmod(std::fmod(0.5f - at / l.lapSeconds, 1.0f) + 1.0f, 1.0f);
            l.window = window(l.lapSeconds, std::max(cars, 1), std::max(longest, 4.2f));
        }
    }
    // Each group crossed in one go must leave a window: cars come off its busiest lane until it
    // does (a group with no car at all always does).
    for (const auto& [first, last] : groups(z)) {
        while (groupWindow(p, z, first, last) < kSafeWindow + kReaction) {
            EndlessLane* busiest = nullptr;
            for (size_t i = first; i <= last; ++i)
                if (!busiest || p.lanes[i].cars > busiest->cars) busiest = &p.lanes[i];
            if (!busiest || busiest->cars == 0) break;
            --busiest->cars;
            busiest->kinds.resize(size_t(busiest->cars));
        }
    }
    // A street with nobody on it is no crossing: the busiest lane of the plan keeps a car.
    if (std::all_of(p.lanes.begin(), p.lanes.end(),
                    [](const EndlessLane& l) { return l.cars == 0; }) &&
        !p.lanes.empty()) {
        EndlessLane& l = p.lanes[size_t(street) % p.lanes.size()];
        l.cars = 1;
        l.kinds = {"Sedan"};
        l.window = window(l.lapSeconds, 1, carLength("Sedan"));
    }
    return p;
}

SceneData EndlessStreet::build(const EndlessPlan& plan) {
    SceneData out;
    out.file = "scenes/" + plan.baseScene + ".scene.json";
    out.json = Assets::json(out.file);
    int64_t next = maxId(out.json) + 1;
    Json* trafficObj = nullptr;
    for (Json& o : out.json["objects"])
        if (o.value("name", "") == "Traffic") trafficObj = &o;
    if (!trafficObj) throw AssetError(out.file + ": no Traffic object for the endless street");
    std::vector<Json*> lanes;
    for (Json& c : (*trafficObj)["children"])
        if (c.value("name", "").rfind("Lane", 0) == 0) lanes.push_back(&c);
    if (lanes.size() < plan.lanes.size())
        throw AssetError(out.file + ": " + std::to_string(lanes.size()) +
                         " lanes, the endless plan has " + std::to_string(plan.lanes.size()));
    Json movers = Json::array();
    for (size_t li = 0; li < plan.lanes.size(); ++li) {
        const EndlessLane& lane = plan.lanes[li];
        Json& laneObj = *lanes[li];
        Json kept = Json::array();
        Json *start = nullptr, *end = nullptr;
        for (Json& c : laneObj["children"]) {
            const std::string n = c.value("name", "");
            if (n == "Start" || n == "End") kept.push_back(c);
        }
        for (Json& c : kept)
            (c["name"] == "Start" ? start : end) = &c;
        if (!start || !end)
            throw AssetError(out.file + ": lane " + std::to_string(li) + " lacks its Start or End");
        // Direction: the start point on the side the cars come from.
        const float z = (*start)["transform"]["position"][2].get<float>();
        const float half = kLaneLength / 2;
        (*start)["transform"]["position"] = {-half * float(lane.direction), 0, z};
        (*end)["transform"]["position"] = {half * float(lane.direction), 0, z};
        const int64_t startId = (*start)["id"].get<int64_t>(), endId = (*end)["id"].get<int64_t>();
        for (int k = 0; k < lane.cars; ++k) {
            Json car = carTemplate(lane.kinds[size_t(k)]);
            std::unordered_map<int64_t, int64_t> ids;
            walk(car, [&](Json& x) {
                if (x.contains("id")) ids[x["id"].get<int64_t>()] = next;
                x["id"] = next++;
            });
            walk(car, [&](Json& x) {
                if (x.contains("components")) remap(x["components"], ids);
            });
            const float share = std::fmod(lane.phase + float(k) / float(lane.cars), 1.0f);
            const float x =
                -half * float(lane.direction) + kLaneLength * float(lane.direction) * share;
            car["name"] = lane.kinds[size_t(k)] + std::to_string(k);
            car["transform"] = {{"position", {x, 0, z}}, {"rotation", {0, 90 * lane.direction, 0}}};
            for (Json& c : car["components"])
                if (c.value("type", "") == "CarMoverForworder") {
                    c["time"] = lane.lapSeconds;
                    c["startPosition"] = {{"ref", startId}};
                    c["endPoisiton"] = {{"ref", endId}};
                    c["laneumber"] = int(li);
                }
            movers.push_back({{"ref", car["id"]}, {"component", "CarMoverForworder"}});
            kept.push_back(std::move(car));
        }
        laneObj["children"] = std::move(kept);
    }
    // Lanes the plan leaves out (none today) keep no cars.
    for (size_t li = plan.lanes.size(); li < lanes.size(); ++li) {
        Json kept = Json::array();
        for (Json& c : (*lanes[li])["children"])
            if (c.value("name", "") == "Start" || c.value("name", "") == "End") kept.push_back(c);
        (*lanes[li])["children"] = std::move(kept);
    }
    for (Json& c : (*trafficObj)["components"])
        if (c.value("type", "") == "CarManager") {
            c["carMoveForworders"] = movers;
            c["randomHeadStart"] = 0; // the plan's phases are the street as built
        }
    return out;
}

void EndlessStreet::begin(uint64_t seed) {
    seed_ = seed;
    street_ = 0;
    running_ = true;
    load();
}

void EndlessStreet::next() {
    ++street_;
    load();
}

void EndlessStreet::load() {
    try {
        SceneManager::LoadSceneData(std::make_shared<SceneData>(build(plan(seed_, street_))));
    } catch (const std::exception& e) {
        Log::error("endless street ", street_ + 1, ": ", e.what());
        running_ = false;
    }
}

} // namespace jw
