#include "ui/CarEdgeMarkers.h"

#include "level/LevelManager.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "player/ChikenMove.h"
#include "player/PlayerSkinControlManger.h"
#include "player/RagdallControlar.h"
#include "traffic/CarMoverForworder.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace jw {

namespace {
CarEdgeMarkers* g_live = nullptr;
const std::vector<CarEdgeMarkers::Marker> kNone;

// The markers are placed after the camera brain has moved the camera for the frame, so that
// they are worked out from the very picture they are drawn over.
struct MarkerPass final : EngineSystem {
    void lateUpdate() override {
        if (g_live) g_live->place();
    }
} g_pass;

// The body's box corners in the world, from the car's own solid collider (or a car-sized box).
void corners(CarMoverForworder& m, glm::vec3 out[8]) {
    const Transform& t = m.transform();
    glm::vec3 c(0, 0.8f, 0), s(1.9f, 1.6f, 4.2f);
    if (auto* box = m.gameObject().GetComponent<BoxCollider>()) {
        c = box->center;
        s = box->size;
    }
    const glm::vec3 scale = t.lossyScale();
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 k((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        out[i] = t.position() + t.rotation() * ((c + k * s) * scale);
    }
}
} // namespace

const std::vector<CarEdgeMarkers::Marker>& CarEdgeMarkers::shown() {
    return g_live ? g_live->shown_ : kNone;
}

void CarEdgeMarkers::Awake() {
    g_live = this;
    Engine::get().addSystem(&g_pass);
    hideFrom(0);
}

void CarEdgeMarkers::OnDestroy() {
    if (g_live == this) g_live = nullptr;
}

bool CarEdgeMarkers::player(glm::vec3& position, float& pace) const {
    if (PlayerSkinControlManger* skins = skins_.get())
        if (RagdallControlar* rc = skins->currentRagdall.get();
            rc && !rc->PlayerParts.empty() && rc->PlayerParts.back()) {
            position = rc->PlayerParts.back()->transform().position();
            pace = walkSpeed;
            return true;
        }
    if (ChikenMove* hop = hop_.get(); hop && hop->chiken) {
        position = hop->chiken->position();
        // One hop, the squash and then the arc, per hop length (already scaled at the start).
        pace = std::max(walkSpeed,
                        std::abs(hop->jumpOffset.z) / (0.1f + std::max(hop->duration, 0.01f)));
        return true;
    }
    return false;
}

void CarEdgeMarkers::refresh() {
    if (refreshIn_-- > 0) return;
    refreshIn_ = 30; // a level's cars are fixed; a new level arrives by a scene load
    std::vector<CarMoverForworder*> found;
    Engine::get().FindObjectsOfType(found);
    cars_.assign(found.begin(), found.end());
    skins_ = Ref<PlayerSkinControlManger>(FindObjectOfType<PlayerSkinControlManger>());
    hop_ = Ref<ChikenMove>(FindObjectOfType<ChikenMove>());
}

void CarEdgeMarkers::hideFrom(size_t i) {
    for (; i < markers.size(); ++i)
        if (RectTransform* r = markers[i].get(); r && r->gameObject().activeSelf())
            r->gameObject().SetActive(false);
}

namespace {
// The screen box of a car's body, or false when no part of it is in front of the camera and
// inside the picture.
bool screenBox(const CameraView::Projector& project, float nearClip, const glm::vec3 k[8],
               glm::vec4& box) {
    const glm::vec2 screen = project.size;
    box = glm::vec4(1e9f, 1e9f, -1e9f, -1e9f);
    bool front = false;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 s = project(k[i]);
        if (s.z <= nearClip) continue;
        front = true;
        box = glm::vec4(glm::min(glm::vec2(box), glm::vec2(s)),
                        glm::max(glm::vec2(box.z, box.w), glm::vec2(s)));
    }
    return front && box.z >= 0 && box.x <= screen.x && box.w >= 0 && box.y <= screen.y;
}

bool overlaps(const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
}
} // namespace

void CarEdgeMarkers::place() {
    shown_.clear();
    marked_.swap(nowMarked_); // last frame's marked cars; this frame's are found afresh
    nowMarked_.clear();
    if (!isActiveAndEnabled()) return;
    refresh();
    LevelManager* lm = LevelManager::instance.get();
    Camera* cam = Camera::main();
    glm::vec3 p;
    float pace = walkSpeed;
    if (!lm || lm->overFlag || !cam || cars_.empty() || !player(p, pace)) return hideFrom(0);

    // Lanes by their z, nearest the start first; a street is a run of lanes with no pavement
    // between them.
    std::vector<float>& lanes = lanes_;
    lanes.clear();
    for (const auto& ref : cars_)
        if (CarMoverForworder* m = ref.get(); m && m->isActiveAndEnabled()) {
            const float z = m->transform().position().z;
            if (std::none_of(lanes.begin(), lanes.end(),
                             [z](float l) { return std::abs(l - z) < 0.5f; }))
                lanes.push_back(z);
        }
    std::sort(lanes.begin(), lanes.end());
    // The street the player is at: the first one not yet crossed, if the player is at its kerb
    // or on it; and the next street too when its kerb is as near (a narrow pavement between).
    size_t first = 0;
    // A lane counts as crossed a little past its far edge: a walker there may still sway back.
    while (first < lanes.size() && lanes[first] + laneHalfWidth + 0.5f <= p.z)
        ++first;
    if (first == lanes.size()) return hideFrom(0);
    size_t begin = first;
    while (begin > 0 && lanes[begin] - lanes[begin - 1] <= 2 * laneHalfWidth + 0.6f)
        --begin;
    size_t end = first + 1;
    while (end < lanes.size() && (lanes[end] - lanes[end - 1] <= 2 * laneHalfWidth + 0.6f ||
                                  lanes[end] - laneHalfWidth - p.z <= kerbReach))
        ++end;
    if (p.z < lanes[begin] - laneHalfWidth - kerbReach) return hideFrom(0);

    const glm::vec2 screen = glm::max(glm::vec2(Input::screenSize()), glm::vec2(1));
    const CameraView view = cam->view();
    const CameraView::Projector project = view.projector(screen);
    Canvas* canvas =
        markers.empty() || !markers[0] ? nullptr : placementOf(markers[0]->gameObject()).canvas;
    const float margin = edgeMargin * (canvas ? canvas->scaleFactor() : screen.y / 1920.0f);
    // Every car in view, whatever its lane: a marker is never drawn over one. Found once a
    // frame, and only when there is a marker to place.
    bool inViewKnown = false;
    auto carsInView = [&]() -> const std::vector<glm::vec4>& {
        if (!inViewKnown) {
            inViewKnown = true;
            inView_.clear();
            for (const auto& ref : cars_)
                if (CarMoverForworder* m = ref.get(); m && m->isActiveAndEnabled()) {
                    glm::vec3 k[8];
                    corners(*m, k);
                    if (glm::vec4 box; screenBox(project, view.nearClip, k, box))
                        inView_.push_back(box);
                }
        }
        return inView_;
    };
    for (const auto& ref : cars_) {
        CarMoverForworder* m = ref.get();
        if (!m || !m->isActiveAndEnabled() || !m->startPosition || !m->endPoisiton ||
            !(m->time > 0))
            continue;
        const glm::vec3 c = m->transform().position();
        const auto lane = std::find_if(lanes.begin() + long(first), lanes.begin() + long(end),
                                       [&](float l) { return std::abs(l - c.z) < 0.5f; });
        if (lane == lanes.begin() + long(end)) continue;
        // Seconds until the car reaches the player's x along its lap.
        const float sx = m->startPosition->position().x, ex = m->endPoisiton->position().x;
        const float length = std::abs(ex - sx);
        if (length < 1e-3f) continue;
        const float dir = ex >= sx ? 1.0f : -1.0f, speed = length / m->time;
        float ahead = std::fmod((p.x - c.x) * dir, length);
        if (ahead < 0) ahead += length;
        // Its front bumper is what arrives first: a bus is coming sooner than its middle says.
        glm::vec3 k[8];
        corners(*m, k);
        float halfLength = 0;
        for (const glm::vec3& q : k)
            halfLength = std::max(halfLength, std::abs(q.x - c.x));
        const float arrival = std::max(0.0f, ahead - halfLength) / speed;
        const float clearIn = std::max(0.0f, *lane + laneHalfWidth - p.z) / pace;
        const float horizon =
            std::min(maxWarnSeconds, std::max(minWarnSeconds, clearIn) + reactionSeconds);
        // A car once marked stays marked until it is in view: a walker striding on shortens
        // the horizon faster than the car closes in, and the marker would blink out and back.
        const bool wasMarked = std::find(marked_.begin(), marked_.end(), m) != marked_.end();
        if (arrival > horizon && !(wasMarked && arrival <= maxWarnSeconds)) continue;
        if (glm::vec4 box; screenBox(project, view.nearClip, k, box)) continue;
        // The car comes in along its lane from behind its direction of travel: the side of the
        // picture that part of the lane lies on, and the edge height where the lane meets it.
        const glm::vec3 a = project(glm::vec3(p.x, 0, *lane));
        const glm::vec3 b = project(glm::vec3(p.x - dir * 6.0f, 0, *lane));
        if (a.z <= view.nearClip || b.z <= view.nearClip || std::abs(b.x - a.x) < 1e-3f) continue;
        const int side = b.x < a.x ? -1 : 1;
        const float edgeX = side > 0 ? screen.x : 0.0f;
        const float y = a.y + (b.y - a.y) * (edgeX - a.x) / (b.x - a.x);
        nowMarked_.push_back(m);
        Marker mk;
        mk.side = side;
        mk.lane = int(lane - lanes.begin());
        mk.laneZ = *lane;
        mk.seconds = arrival;
        mk.urgency = std::clamp(1.0f - arrival / std::max(horizon, 1e-3f), 0.0f, 1.0f);
        mk.angle = glm::degrees(std::atan2(b.y - a.y, a.x - b.x));
        mk.screen = {side > 0 ? screen.x - margin : margin,
                     std::clamp(y, margin * 2.5f, screen.y - margin * 2.5f)};
        // Two cars of one lane on one side share a marker: the sooner one's.
        auto same = std::find_if(shown_.begin(), shown_.end(), [&](const Marker& o) {
            return o.side == mk.side && o.lane == mk.lane;
        });
        if (same == shown_.end())
            shown_.push_back(mk);
        else if (mk.seconds < same->seconds)
            *same = mk;
    }
    // Off any car in view: a marker whose place at its lane is covered slides along the edge to
    // the nearest place free of cars and of the other markers, however far. A car near the camera
    // and a bus beside it can cover most of an edge, and a warning away from its lane's height
    // still says "from this side, now"; only when the whole edge is covered does it stand at its
    // lane over a car, since no warning at all is worse.
    auto box = [&](const Marker& mk, glm::vec2 at) {
        const float half = margin * (0.6f + 0.4f * mk.urgency);
        return glm::vec4(at - glm::vec2(half), at + glm::vec2(half));
    };
    auto overCar = [&](const glm::vec4& r) {
        const std::vector<glm::vec4>& seen = carsInView();
        return std::any_of(seen.begin(), seen.end(),
                           [&](const glm::vec4& o) { return overlaps(r, o); });
    };
    settled_.assign(shown_.size(), 0);
    for (size_t j = 0; j < shown_.size(); ++j)
        settled_[j] = !overCar(box(shown_[j], shown_[j].screen));
    for (size_t j = 0; j < shown_.size(); ++j) {
        if (settled_[j]) continue;
        Marker& mk = shown_[j];
        const float half = margin * (0.6f + 0.4f * mk.urgency);
        auto free = [&](glm::vec2 at) {
            const glm::vec4 r = box(mk, at);
            if (at.y < half || at.y > screen.y - half || overCar(r)) return false;
            for (size_t o = 0; o < shown_.size(); ++o)
                if (o != j && settled_[o] && overlaps(r, box(shown_[o], shown_[o].screen)))
                    return false;
            return true;
        };
        for (int step = 1; !settled_[j] && float(step) * half <= screen.y; ++step)
            for (float sgn : {-1.0f, 1.0f}) {
                const glm::vec2 at(mk.screen.x, mk.screen.y + sgn * float(step) * half);
                if (!settled_[j] && free(at)) {
                    mk.screen = at;
                    settled_[j] = 1;
                }
            }
        settled_[j] = 1;
    }
    size_t used = 0;
    for (const Marker& mk : shown_) {
        if (used >= markers.size()) break;
        RectTransform* r = markers[used].get();
        if (!r) continue;
        ++used;
        if (!r->gameObject().activeSelf()) r->gameObject().SetActive(true);
        if (Canvas* cv = placementOf(r->gameObject()).canvas)
            r->setAnchoredPosition(screenToCanvas(*cv, mk.screen));
        // The arrow points the way the car drives, into the picture; it grows and reddens as the
        // car comes.
        r->transform().setLocalEulerAngles(glm::vec3(0, 0, mk.angle));
        r->transform().setLocalScale(glm::vec3(0.6f + 0.4f * mk.urgency));
        if (Image* img = r->gameObject().GetComponent<Image>())
            img->color = glm::vec4(
                glm::mix(glm::vec3(0.98f, 0.72f, 0.18f), glm::vec3(0.93f, 0.2f, 0.16f), mk.urgency),
                0.92f);
    }
    hideFrom(used);
}

JW_REGISTRATION {
    registerComponent<CarEdgeMarkers>("CarEdgeMarkers")
        .field("markers", &CarEdgeMarkers::markers)
        .field("edgeMargin", &CarEdgeMarkers::edgeMargin)
        .field("walkSpeed", &CarEdgeMarkers::walkSpeed)
        .field("minWarnSeconds", &CarEdgeMarkers::minWarnSeconds)
        .field("reactionSeconds", &CarEdgeMarkers::reactionSeconds)
        .field("maxWarnSeconds", &CarEdgeMarkers::maxWarnSeconds)
        .field("laneHalfWidth", &CarEdgeMarkers::laneHalfWidth)
        .field("kerbReach", &CarEdgeMarkers::kerbReach);
}

} // namespace jw
