#include "app/HumanBot.h"

#include <algorithm>
#include <cmath>

namespace jw {

namespace {
EdgeMarkerSource& markerSource() {
    static EdgeMarkerSource s;
    return s;
}

// A car that moved further than this between two looks went back to the start of its lane (or
// was never the car we thought): its earlier sighting says nothing about its speed.
constexpr float kJump = 3.0f;
// Two sightings this far apart give a speed good to a few per cent at the game's frame times.
constexpr double kSpeedBaseline = 0.1;
} // namespace

void setEdgeMarkerSource(EdgeMarkerSource source) { markerSource() = std::move(source); }

void showingEdgeMarkers(std::vector<EdgeMarkerView>& out) {
    out.clear();
    if (markerSource()) markerSource()(out);
}

bool boxInView(const CameraView& view, glm::vec2 screen, const CarBody& body) {
    const glm::mat4 clip = view.projectionMatrix(screen.x / std::max(screen.y, 1.0f)) * view.viewMatrix();
    // For each of the six clip planes: are all eight corners beyond it?
    int beyond[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        const glm::vec3 world = body.center + body.rotation * (corner * body.halfExtents);
        const glm::vec4 c = clip * glm::vec4(world, 1);
        beyond[0] += c.x < -c.w;
        beyond[1] += c.x > c.w;
        beyond[2] += c.y < -c.w;
        beyond[3] += c.y > c.w;
        beyond[4] += c.z < -c.w;
        beyond[5] += c.z > c.w;
    }
    for (int n : beyond)
        if (n == 8) return false;
    return true;
}

float edgeXAtLane(const CameraView& view, glm::vec2 screen, int side, float screenY, float laneZ) {
    const glm::mat4 inv =
        glm::inverse(view.projectionMatrix(screen.x / std::max(screen.y, 1.0f)) * view.viewMatrix());
    const float ndcX = side < 0 ? -1.0f : 1.0f;
    const float ndcY = 1.0f - 2.0f * std::clamp(screenY / std::max(screen.y, 1.0f), 0.0f, 1.0f);
    auto unproject = [&](float ndcZ) {
        const glm::vec4 p = inv * glm::vec4(ndcX, ndcY, ndcZ, 1);
        return glm::vec3(p) / p.w;
    };
    const glm::vec3 a = unproject(-1), b = unproject(1);
    const glm::vec3 d = b - a;
    // Meet the road plane if the ray reaches it, else the lane's depth.
    if (std::abs(d.y) > 1e-6f) {
        const float t = -a.y / d.y;
        if (t > 0 && t < 1) return a.x + d.x * t;
    }
    if (std::abs(d.z) > 1e-6f) return a.x + d.x * (laneZ - a.z) / d.z;
    return a.x;
}

void Sight::reset() {
    tracks_.clear();
    cars_.clear();
    looks_ = 0;
    inView_ = 0;
}

void Sight::look(const CameraView& view, glm::vec2 screen, const std::vector<CarBody>& bodies,
                 const std::vector<EdgeMarkerView>& markers, double now, glm::vec3 player) {
    ++looks_;
    cars_.clear();
    for (const CarBody& b : bodies) {
        if (!boxInView(view, screen, b)) continue;
        Track& t = tracks_[b.id];
        const float x = b.center.x;
        if (t.lastLook + 1 != looks_ || std::abs(x - t.lastX) > kJump) {
            t.firstT = now; // out of sight last look, or jumped: a new sighting
            t.firstX = x;
        }
        t.lastT = now;
        t.lastX = x;
        t.lastLook = looks_;
        Bot::CarView v;
        v.x = x;
        v.z = b.center.z;
        // Cars drive along x: their long side lies along x whatever way they are turned.
        const glm::mat3 r = glm::mat3_cast(b.rotation);
        const glm::mat3 ar(glm::abs(r[0]), glm::abs(r[1]), glm::abs(r[2]));
        const glm::vec3 e = ar * b.halfExtents; // half extents of the box's world bounds
        v.halfLength = std::max(e.x, 0.5f);
        v.halfWidth = std::max(e.z, 0.5f);
        if (t.lastT - t.firstT >= kSpeedBaseline) {
            const float vx = float((t.lastX - t.firstX) / (t.lastT - t.firstT));
            v.dir = vx >= 0 ? 1.0f : -1.0f;
            v.speed = std::abs(vx);
        } else {
            v.dir = player.x >= x ? 1.0f : -1.0f;
            v.speed = kUnknownSpeed;
        }
        // A lane with no end: the bot cannot know where (or whether) the car wraps.
        v.startX = x;
        v.endX = x + v.dir * 1e4f;
        cars_.push_back(v);
    }
    inView_ = cars_.size();
    for (auto it = tracks_.begin(); it != tracks_.end();)
        it = it->second.lastLook == looks_ ? std::next(it) : tracks_.erase(it);
    for (const EdgeMarkerView& m : markers) {
        Bot::CarView v;
        v.x = edgeXAtLane(view, screen, m.side, m.screenY, m.laneZ);
        v.z = m.laneZ;
        v.dir = m.side < 0 ? 1.0f : -1.0f;
        v.speed = kUnknownSpeed;
        v.halfLength = 2.2f;
        v.halfWidth = 1.0f;
        v.startX = v.x;
        v.endX = v.x + v.dir * 1e4f;
        cars_.push_back(v);
    }
}

} // namespace jw
