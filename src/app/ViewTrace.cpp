/*
 * Writes one JSON line for each simulated frame from the live scene: the player, the camera
 * matrix, the active cars and the edge markers. frame() builds the line in a reused string and
 * writes it whole. Between frames it remembers each car's id, last centre and time, from which it
 * derives velocities; a change of level drops that memory. Write errors surface only through
 * close(), so call it at the end and check its result.
 */
#include "app/ViewTrace.h"

#include "app/Commands.h"
#include "app/LevelNames.h"
#include "level/LevelManager.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "player/ChikenEffector.h"
#include "player/PlayerSkinControlManger.h"
#include "player/RagdallControlar.h"
#include "traffic/CarMoverForworder.h"
#include "ui/CarEdgeMarkers.h"

#include <cmath>
#include <vector>

namespace jw {

namespace {
// `fmt` must take exactly one double; whole numbers such as ids go through "%.0f".
void add(std::string& s, const char* fmt, double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, v);
    s += buf;
}
void addVec(std::string& s, glm::vec3 v) {
    s += '[';
    add(s, "%.4g", double(v.x));
    add(s, ",%.4g", double(v.y));
    add(s, ",%.4g", double(v.z));
    s += ']';
}
} // namespace

ViewTrace::ViewTrace(const std::string& file) : file_(file) {
    out_ = std::fopen(file.c_str(), "wb");
    if (!out_) throw UsageError("--view-trace: cannot write " + file);
}

ViewTrace::~ViewTrace() {
    if (out_) std::fclose(out_);
}

// The error flag is read first because the stream is gone after fclose, and fclose runs
// regardless, since flushing the last buffered lines can itself fail. Clearing out_ keeps the
// destructor from closing twice and turns later frame() calls into no-ops.
bool ViewTrace::close() {
    if (!out_) return true;
    const bool ok = std::ferror(out_) == 0;
    const bool closed = std::fclose(out_) == 0;
    out_ = nullptr;
    return ok && closed;
}

void ViewTrace::frame() {
    LevelManager* lm = LevelManager::instance.get();
    Camera* cam = Camera::main();
    if (!lm || !cam || !out_) return;
    if (level_ != lm) {
        level_ = lm;
        // Ids come from the map's size, so they restart at 0 with the new level.
        cars_.clear();
    }
    glm::vec3 player(0);
    // The last ragdoll part stands for the body. The hopper is tried only when there is no skin
    // manager; if no position is found, the origin is written.
    if (auto* skins = FindObjectOfType<PlayerSkinControlManger>()) {
        if (RagdallControlar* rc = skins->currentRagdall.get();
            rc && !rc->PlayerParts.empty() && rc->PlayerParts.back())
            player = rc->PlayerParts.back()->transform().position();
    } else if (auto* hop = FindObjectOfType<ChikenEffector>()) {
        player = hop->transform().position();
    }
    // At least 1 by 1, so the aspect ratio never divides by zero.
    const glm::vec2 screen = glm::max(glm::vec2(Input::screenSize()), glm::vec2(1));
    const CameraView view = cam->view();
    const glm::mat4 vp = view.projectionMatrix(screen.x / screen.y) * view.viewMatrix();
    const double t = Time::time();

    std::string& s = line_;
    s.clear();
    add(s, "{\"t\":%.4f", t);
    s += ",\"level\":\"" + levelNameOfScene(SceneManager::activeSceneIndex()) + "\",\"over\":";
    s += lm->overFlag ? "true" : "false";
    s += ",\"player\":{\"pos\":";
    addVec(s, player);
    s += "},\"camera\":{\"viewProj\":[";
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            add(s, c + r ? ",%.6g" : "%.6g", double(vp[c][r]));
    s += "]},\"cars\":[";
    std::vector<CarMoverForworder*> movers;
    Engine::get().FindObjectsOfType(movers);
    bool firstCar = true;
    for (CarMoverForworder* m : movers) {
        if (!m->isActiveAndEnabled()) continue;
        const Transform& tr = m->transform();
        glm::vec3 centre = tr.position(), half(0.95f, 0.8f, 2.1f);
        if (auto* box = m->gameObject().GetComponent<BoxCollider>()) {
            centre = tr.TransformPoint(box->center);
            // The absolute value keeps a mirrored scale from giving negative extents: size 2 at
            // scale -1 gives 1.
            half = glm::abs(box->size * tr.lossyScale()) * 0.5f;
        }
        // Disabled cars are skipped above but keep their entry, so a car that returns has its old
        // id.
        auto [it, fresh] = cars_.try_emplace(m);
        Seen& seen = it->second;
        if (fresh) seen.id = int(cars_.size()) - 1;
        // Driven since the last frame; a jump back to the lane's start is no speed.
        glm::vec3 vel(0);
        // A car that moved 0.2 units in 1/60 s gets 12 units a second. On first sight, after a
        // jump of 3 units or more, or when game time stood still, the lane's length over its
        // travel time is used, or zero without a lane.
        if (seen.t >= 0 && t > seen.t && glm::length(centre - seen.pos) < 3.0f)
            vel = (centre - seen.pos) / float(t - seen.t);
        else if (m->startPosition && m->endPoisiton && m->time > 0)
            vel = (m->endPoisiton->position() - m->startPosition->position()) / m->time;
        vel.y = 0;
        // Stored only after the velocity is worked out, which needs the previous values.
        seen.pos = centre;
        seen.t = t;
        s += firstCar ? "{" : ",{";
        firstCar = false;
        add(s, "\"id\":%.0f,\"pos\":", seen.id);
        addVec(s, centre);
        s += ",\"half\":";
        addVec(s, half);
        add(s, ",\"yaw\":%.4g,\"vel\":", double(tr.eulerAngles().y));
        addVec(s, vel);
        s += '}';
    }
    s += "],\"markers\":[";
    bool firstMarker = true;
    for (const CarEdgeMarkers::Marker& mk : CarEdgeMarkers::shown()) {
        s += firstMarker ? "{" : ",{";
        firstMarker = false;
        add(s, "\"side\":%.0f", mk.side);
        add(s, ",\"z\":%.4g", double(mk.laneZ));
        add(s, ",\"seconds\":%.3f}", double(mk.seconds));
    }
    s += "]}\n";
    // A failed write sets the stream's error flag, which close() reports.
    std::fwrite(s.data(), 1, s.size(), out_);
}

} // namespace jw
