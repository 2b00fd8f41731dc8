#include "app/Bot.h"

#include "app/Commands.h"
#include "app/HumanBot.h"
#include "platform/camera/Camera.h"
#include "platform/render/SceneRender.h"
#include "level/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/publisher/QuillopManager.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiInput.h"
#include "player/ChikenEffector.h"
#include "player/ChikenMove.h"
#include "player/PlayerSkinControlManger.h"
#include "player/RagdallControlar.h"
#include "traffic/CarMoverForworder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace jw {

namespace {
constexpr const char* kForward = "Canvas/TapControl/Forward";
constexpr const char* kBack = "Canvas/TapControl/Back";
constexpr const char* kHop = "Canvas/ChikenControl/HopForward";
constexpr float kFrame = 1.0f / 60.0f;

} // namespace

void Bot::refresh() {
    LevelManager* lm = LevelManager::instance.get();
    if (level_ == lm && refreshIn_-- > 0) return;
    // Again every second while a level is new: the interface scene arrives a frame later.
    refreshIn_ = 60;
    if (!(level_ == lm)) {
        ui_.clear();
        // The reaction draws of a level depend on the seed, the level and the try, not on what
        // was played before it.
        if (lm) {
            const int scene = SceneManager::activeSceneIndex();
            rng_ = Random::mix(o_.seed, uint64_t(int64_t(scene)), uint64_t(loadsOf_[scene]++));
        }
    }
    level_ = Ref<LevelManager>(lm);
    skins_ = Ref<PlayerSkinControlManger>(FindObjectOfType<PlayerSkinControlManger>());
    hopBody_ = Ref<ChikenEffector>(FindObjectOfType<ChikenEffector>());
    hopMover_ = Ref<ChikenMove>(FindObjectOfType<ChikenMove>());
    std::vector<CarMoverForworder*> movers;
    Engine::get().FindObjectsOfType(movers);
    movers_.assign(movers.begin(), movers.end());
    // The road is in the picture even where no car is: every bot knows where the lanes lie.
    lanes_.clear();
    for (CarMoverForworder* m : movers) {
        if (!m->startPosition) continue;
        const float z = m->startPosition->position().z;
        float half = 1.0f;
        if (auto* box = m->gameObject().GetComponent<BoxCollider>()) {
            const glm::vec3 sz = box->size * m->transform().lossyScale();
            half = std::min(sz.x, sz.z) * 0.5f;
        }
        bool known = false;
        for (auto& l : lanes_)
            if (std::abs(l.first - z) < 0.5f) {
                l.second = std::max(l.second, half);
                known = true;
            }
        if (!known) lanes_.emplace_back(z, half);
    }
    for (auto it = ui_.begin(); it != ui_.end();) it = it->second ? std::next(it) : ui_.erase(it);
}

bool Bot::shown(const char* path) {
    auto it = ui_.find(path);
    if (it == ui_.end() || !it->second) {
        SceneObject* o = UiInput::findObject(path);
        if (!o) return false;
        it = ui_.insert_or_assign(path, Ref<SceneObject>(o)).first;
    }
    if (!it->second->activeInHierarchy()) return false;
    return UiInput::centerOf(path).has_value();
}

namespace {
// Taps and presses routed through the interface, as a finger on the canvas would.
class InterfaceHands final : public BotHands {
public:
    bool press(const char* path) override { return UiInput::press(path); }
    void release() override { UiInput::release(); }
    bool tap(const char* path) override { return UiInput::tap(path); }
};
} // namespace

BotKind parseBotKind(const std::string& word) {
    if (word == "human") return BotKind::Human;
    if (word == "reckless") return BotKind::Reckless;
    if (word == "idle") return BotKind::Idle;
    throw UsageError("--bot: '" + word + "' is not human, reckless or idle");
}

bool botTimingOption(const std::string& option, OptionReader& r, BotOptions& o) {
    if (option == "--wait") o.wait = float(r.number(option, 0, 3600));
    else if (option == "--reaction") o.reaction = float(r.number(option, 0.1, 3));
    else return false;
    return true;
}

void checkBotTimingOptions(const BotOptions& o, bool bot) {
    if (o.wait && !(bot && o.kind == BotKind::Reckless)) throw UsageError("--wait goes with --bot reckless");
    if (o.reaction && !(bot && o.kind == BotKind::Human)) throw UsageError("--reaction goes with --bot human");
}

Bot::Bot(BotOptions o) : o_(std::move(o)) {
    if (!o_.hands) o_.hands = std::make_shared<InterfaceHands>();
    if (o_.kind == BotKind::Human) sight_ = std::make_unique<Sight>();
    rng_ = o_.seed * 0x9E3779B97F4A7C15ull + 0x6A09E667F3BCC909ull;
}

Bot::~Bot() = default;

float Bot::reaction() {
    // splitmix64: the bot's own stream, so that its reactions leave the game's random draws alone.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const float u = float(z >> 40) / float(1ull << 24); // [0, 1)
    return meanReaction() + (u * 2.0f - 1.0f) * 0.1f;
}

void Bot::apply(Act a) {
    switch (a) {
    case Act::None: return letGo();
    case Act::Forward: return hold(kForward);
    case Act::Back: return hold(kBack);
    case Act::Hop:
        letGo();
        if (o_.hands->tap(kHop)) ++presses_;
        return;
    }
}

void Bot::act(Act a) {
    if (o_.kind != BotKind::Human) return apply(a);
    const double now = Time::realtimeSinceStartup();
    if (a != decided_ || a == Act::Hop) {
        double at = now + reaction();
        // A hand does things in the order they were decided.
        if (!pending_.empty()) at = std::max(at, pending_.back().at);
        pending_.push_back({at, a});
        decided_ = a;
    }
    flush();
}

void Bot::flush() {
    const double now = Time::realtimeSinceStartup();
    size_t due = 0;
    while (due < pending_.size() && pending_[due].at <= now) apply(pending_[due++].act);
    pending_.erase(pending_.begin(), pending_.begin() + long(due));
    if (decided_ == Act::Hop && pending_.empty()) decided_ = Act::None;
}

void Bot::look() {
    if (!sight_) return;
    // Kept across frames: looking allocates nothing once a level's cars are known.
    static std::vector<CarBody> bodies;
    bodies.clear();
    static std::vector<BoxCollider*> boxes;
    for (const auto& ref : movers_) {
        CarMoverForworder* m = ref.get();
        if (!m || !m->isActiveAndEnabled()) continue;
        boxes.clear();
        m->gameObject().GetComponents(boxes);
        const Transform& t = m->transform();
        for (BoxCollider* box : boxes) {
            if (box->isTrigger || !box->enabled()) continue;
            CarBody b;
            b.id = box;
            b.center = t.TransformPoint(box->center);
            b.rotation = t.rotation();
            b.halfExtents = glm::abs(box->size * t.lossyScale()) * 0.5f;
            bodies.push_back(b);
        }
    }
    const Camera* cam = Camera::main();
    const CameraView view = cam ? cam->view() : defaultCameraView();
    static std::vector<EdgeMarkerView> markers;
    showingEdgeMarkers(markers);
    glm::vec3 player(0);
    if (RagdallControlar* rc = skins_ ? skins_->currentRagdall.get() : nullptr; rc && !rc->PlayerParts.empty() &&
                                                                                 rc->PlayerParts.back())
        player = rc->PlayerParts.back()->transform().position();
    else if (hopBody_)
        player = hopBody_->transform().position();
    sight_->look(view, o_.screen, bodies, markers, Time::realtimeSinceStartup(), player);
}

std::function<void()> makeBotStep(BotOptions o) {
    auto bot = std::make_shared<Bot>(std::move(o));
    // A new level (next, retry) starts the bot afresh, as the sim's loops do.
    return [bot, level = Ref<LevelManager>()]() mutable {
        if (LevelManager* lm = LevelManager::instance.get(); lm && !(level == lm)) {
            bot->reset();
            level = Ref<LevelManager>(lm);
        }
        bot->beforeFrame();
    };
}

float Bot::predictX(const CarView& c, float t) {
    const float lane = std::abs(c.endX - c.startX);
    if (lane < 1e-3f || c.speed <= 0) return c.x;
    // Distance already driven this lap, plus what t adds, wrapped at the lane's length.
    float driven = std::abs(c.x - c.startX) + c.speed * t;
    driven = std::fmod(driven, lane);
    return c.startX + c.dir * driven;
}

bool Bot::clear(const std::vector<CarView>& cars, float x, float z0, float z1, float t0, float t1, float margin) {
    if (t0 < 0) t0 = 0;
    for (const CarView& c : cars) {
        if (c.z + c.halfWidth < z0 || c.z - c.halfWidth > z1) continue;
        for (float t = t0; t <= t1 + 1e-4f; t += 0.05f)
            if (std::abs(predictX(c, t) - x) < c.halfLength + margin) return false;
    }
    return true;
}

std::vector<Bot::CarView> Bot::cars() const {
    if (sight_) return sight_->cars();
    std::vector<CarView> out;
    out.reserve(movers_.size());
    for (const auto& ref : movers_) {
        CarMoverForworder* m = ref.get();
        if (!m || !m->isActiveAndEnabled() || !m->startPosition || !m->endPoisiton || !(m->time > 0)) continue;
        CarView v;
        const glm::vec3 p = m->transform().position();
        v.x = p.x;
        v.z = p.z;
        v.startX = m->startPosition->position().x;
        v.endX = m->endPoisiton->position().x;
        v.dir = v.endX >= v.startX ? 1.0f : -1.0f;
        v.speed = std::abs(v.endX - v.startX) / m->time;
        if (auto* box = m->gameObject().GetComponent<BoxCollider>()) {
            const glm::vec3 s = box->size * m->transform().lossyScale();
            // Cars drive along x: their long side lies along x whatever way they are turned.
            v.halfLength = std::max(s.x, s.z) * 0.5f;
            v.halfWidth = std::min(s.x, s.z) * 0.5f;
        }
        out.push_back(v);
    }
    return out;
}

void Bot::hold(const char* path) {
    if (held_ == path) return;
    letGo();
    if (o_.hands->press(path)) {
        held_ = path;
        ++presses_;
    }
}

void Bot::letGo() {
    if (held_.empty()) return;
    o_.hands->release();
    held_.clear();
}

void Bot::reset() {
    letGo();
    level_.reset();
    ui_.clear();
    refreshIn_ = 0;
    haveLast_ = false;
    speed_ = 0;
    committedTo_ = -1e9f;
    hopsToGo_ = 0;
    waitFrames_ = 0;
    pending_.clear();
    decided_ = Act::None;
    playFrom_ = -1;
    rethinkAt_ = -1;
    if (sight_) sight_->reset();
}

// Offers, hints and end panels. True when the bot is busy with them this frame.
bool Bot::handleInterface() {
    if (QuillopManager* q = QuillopManager::instance.get())
        if (AdsManager* ads = q->adsManager.get(); ads && ads->isShowing()) {
            letGo();
            return true; // a video runs out by itself
        }
    if (waitFrames_ > 0) {
        --waitFrames_;
        return true;
    }
    auto tapOnce = [this](const char* path) {
        // The finger leaves the control it holds to tap, and what it was about to do is dropped:
        // after the panel it decides afresh.
        letGo();
        pending_.clear();
        decided_ = Act::None;
        if (!o_.hands->tap(path)) return false;
        ++presses_;
        waitFrames_ = 15; // let the panel's change settle before looking again
        return true;
    };
    if (shown("Canvas/RewardPanal/Card/NoThanks"))
        return tapOnce(o_.declineOffers ? "Canvas/RewardPanal/Card/NoThanks" : "Canvas/RewardPanal/Card/SlowCars") ||
               tapOnce("Canvas/RewardPanal/Card/NoThanks");
    if (shown("Canvas/DronRewardUI/NoThanks"))
        return tapOnce(o_.declineOffers ? "Canvas/DronRewardUI/NoThanks" : "Canvas/DronRewardUI/GetDrone");
    if (shown("Canvas/TapToPlay")) return tapOnce("Canvas/TapToPlay");
    if (o_.answerEndPanels) {
        if (shown("Canvas/WinPanal/Card/Next")) return tapOnce("Canvas/WinPanal/Card/Next");
        if (shown("Canvas/LosePanal/Card/Retry")) return tapOnce("Canvas/LosePanal/Card/Retry");
    }
    return false;
}

void Bot::beforeFrame() {
    o_.hands->beginFrame();
    refresh();
    if (handleInterface()) {
        haveLast_ = false; // the frames spent on a panel are no measure of the walk
        return;
    }
    LevelManager* lm = LevelManager::instance.get();
    if (trace_ && lm && lm->overFlag && !held_.empty())
        for (const CarView& c : cars()) std::fprintf(stderr, "  at the end t=%.2f car z=%.1f x=%.1f\n", Time::time(), c.z, c.x);
    if (!lm || lm->overFlag) {
        pending_.clear();
        decided_ = Act::None;
        letGo();
        return;
    }
    if (o_.kind == BotKind::Idle) return letGo();
    if (playFrom_ < 0) playFrom_ = Time::realtimeSinceStartup();
    look();
    if (skins_ && shown(kForward)) playRagdoll();
    else if (hopBody_ && hopMover_ && shown(kHop)) playHop();
    else letGo();
}

// [SECTION] Ragdoll
//
// The ragdoll cannot stand safely between two lanes of one street (the bands the cars sweep
// touch), so it crosses a street in one go: it walks on while every lane of the street ahead
// stays clear during the window in which the body will be in that lane, at the speed it has
// learnt; otherwise it stops on the kerb (braking with Back when it would step in).
void Bot::playRagdoll() {
    RagdallControlar* rc = skins_ ? skins_->currentRagdall.get() : nullptr;
    if (!rc || rc->PlayerParts.empty() || !rc->PlayerParts.back()) return letGo();
    const glm::vec3 p = rc->PlayerParts.back()->transform().position();
    const float dt = std::max(Time::deltaTime(), 1e-4f);
    if (haveLast_) speed_ += ((p.z - lastZ_) / dt - speed_) * std::min(1.0f, dt * 4);
    lastZ_ = p.z;
    haveLast_ = true;
    if (trace_ && Time::frameCount() % 30 == 0)
        std::fprintf(stderr, "bot t=%.2f z=%.2f x=%.2f y=%.2f v=%.2f walk=%.2f held=%s seen=%zu\n", Time::time(), p.z, p.x,
                     p.y, speed_, walkSpeed_, held_.c_str(), sight_ ? sight_->inView() : size_t(0));
    if (held_ == kForward && speed_ > 0.4f) walkSpeed_ += (speed_ - walkSpeed_) * std::min(1.0f, dt * 0.5f);
    if (o_.kind == BotKind::Reckless) return act(waiting() ? Act::None : Act::Forward);

    const std::vector<CarView> all = cars();
    constexpr float kBody = 0.3f, kSpare = 0.2f;
    // Lanes ahead (not yet crossed), nearest first.
    // Lanes come from the road, which is in view whether or not a car is.
    std::vector<std::pair<float, float>> lanes; // z, half depth of the band a car sweeps
    for (const auto& [z, half] : lanes_) {
        const float band = half + kBody + kSpare;
        if (z + band > p.z) lanes.emplace_back(z, band);
    }
    if (lanes.empty()) return act(Act::Forward);
    std::sort(lanes.begin(), lanes.end());
    // The street ahead: lanes whose bands leave no room to stand between them.
    size_t n = 1;
    while (n < lanes.size() && lanes[n].first - lanes[n].second < lanes[n - 1].first + lanes[n - 1].second + 1.5f) ++n;
    const float v = std::max(0.5f, walkSpeed_ * 0.8f);
    const float vFast = std::max(1.5f, walkSpeed_ * 1.3f);
    const bool human = o_.kind == BotKind::Human;
    if (p.z > lanes[0].first - lanes[0].second) {
        // In a lane: on, not back; the human bot steps back out of it when a car it can see would
        // reach it before it is through, and going back would not.
        if (!human) return act(Act::Forward);
        const auto [z, band] = lanes[0];
        // When the first car it can see reaches the body's line in this lane.
        float hit = 1e9f;
        for (const CarView& c : all) {
            if (std::abs(c.z - z) > 0.5f) continue;
            for (float t = 0; t < std::min(hit, 6.0f); t += 0.05f)
                if (std::abs(predictX(c, t) - p.x) < c.halfLength + 0.3f) {
                    hit = t;
                    break;
                }
        }
        // Out ahead at the pace it has; out behind takes a change of mind, a stop and a walk back.
        const bool going = held_ == kForward;
        const float react = meanReaction();
        const float ahead = (z + band - p.z) / std::max(v, speed_) + (going ? 0.0f : react);
        const float stopT = std::max(0.0f, speed_) / 1.5f, stopD = std::max(0.0f, speed_) * stopT * 0.5f;
        const float behind = react + stopT + std::max(0.0f, p.z + stopD - (z - band)) / 0.8f;
        if (trace_)
            std::fprintf(stderr, "  in lane z=%.1f band=%.1f p.z=%.2f hit=%.2f ahead=%.2f behind=%.2f cars=%zu\n", z, band, p.z, hit,
                         ahead, behind, all.size());
        if (ahead + 0.2f < hit) return act(Act::Forward);
        if (behind + 0.2f < hit) return act(Act::Back);
        return act(ahead <= behind ? Act::Forward : Act::Back);
    }
    // Getting going from a stand takes a while; read from the speed it has, not from what is
    // pressed, or the verdict would flip with every press. The human bot's hand moves 0.3 s
    // after its mind.
    const float lag = 0.7f * std::clamp(1.0f - speed_ / v, 0.0f, 1.0f) + (human ? meanReaction() : 0.0f);
    // Every lane of the street clear while the body is in it; `slack` widens the windows.
    auto streetClear = [&](float slack, float margin) {
        for (size_t i = 0; i < n; ++i) {
            const auto [z, band] = lanes[i];
            // The body's pace swings step by step: it may be early as well as late.
            const float tIn = (z - band - p.z) / vFast + 0.5f * lag, tOut = (z + band - p.z) / v + lag;
            if (!clear(all, p.x, z - band, z + band, tIn - slack, tOut + 1.5f * slack, margin)) return false;
        }
        return true;
    };
    const float gap = lanes[0].first - lanes[0].second - p.z;
    const float stopping = speed_ > 0 ? speed_ * speed_ / 3.0f : 0.0f;
    // Once it has decided to cross it keeps going (a walker that hesitates on the kerb, going
    // and braking by turns, is the one that gets hit), unless even a narrow reading of the
    // traffic says no while it can still stop.
    const float streetEnd = lanes[n - 1].first + lanes[n - 1].second;
    if (p.z < committedTo_) {
        // Between two lanes of the street it is crossing there is nowhere to wait.
        if (gap <= 0 || streetClear(0.05f, 0.25f) || gap < stopping + 0.2f) return act(Act::Forward);
        committedTo_ = -1e9f;
    }
    if (streetClear(0.2f, 0.45f)) {
        if (gap < stopping + 2.5f) committedTo_ = streetEnd;
        if (trace_ && held_ != kForward) {
            std::fprintf(stderr, "bot go at t=%.2f z=%.2f v=%.2f lag=%.2f\n", Time::time(), p.z, v, lag);
            for (const CarView& c : all)
                std::fprintf(stderr, "  car z=%.1f x=%.1f v=%.1f hl=%.1f: x(+2)=%.1f x(+3)=%.1f x(+4)=%.1f\n", c.z, c.x,
                             c.dir * c.speed, c.halfLength, predictX(c, 2), predictX(c, 3), predictX(c, 4));
        }
        return act(Act::Forward);
    }
    // Not now: walk up to the kerb, then wait there (braking with Back if still moving).
    if (gap > stopping + 0.9f) return act(Act::Forward);
    if (speed_ > 0.15f) return act(Act::Back);
    act(Act::None);
}

// [SECTION] Hop player

bool Bot::waiting() const {
    return o_.wait && (playFrom_ < 0 || Time::realtimeSinceStartup() - playFrom_ < double(*o_.wait));
}

// Body z over the hops: a squash in place, then a linear glide; one frame between hops, each tap
// as soon as the last hop has landed. The first starts `react` from now.
bool Bot::hopPlanHolds(int hops, float react) {
    const ChikenEffector* fx = hopBody_.get();
    const ChikenMove* mover = hopMover_.get();
    if (!fx || !mover) return false;
    const glm::vec3 at = fx->transform().position();
    const float z = at.z, hop = mover->jumpOffset.z;
    const std::vector<CarView> all = cars();
    constexpr float kBody = 0.45f;
    const int k = std::max(hops, 0);
    const float T = 0.1f + mover->duration + 2 * kFrame;
    auto zAt = [&](float t) {
        t -= react;
        if (t < 0 || k == 0) return z;
        const int j = std::min(int(t / T), k - 1);
        const float u = std::clamp((t - j * T - 0.1f) / mover->duration, 0.0f, 1.0f);
        return z + hop * (j + u);
    };
    for (const CarView& c : all) {
        const float band = c.halfWidth + kBody + 0.2f;
        if (c.z + band < z || c.z - band > z + k * hop) continue;
        float t0 = -1, t1 = -1;
        for (float t = 0; t <= k * T + react; t += 0.01f)
            if (std::abs(zAt(t) - c.z) < band) {
                if (t0 < 0) t0 = t;
                t1 = t;
            }
        if (t0 < 0) continue;
        if (!clear({c}, at.x, c.z - 0.1f, c.z + 0.1f, t0 - 0.15f, t1 + 0.25f, 0.8f)) return false;
    }
    return true;
}

void Bot::playHop() {
    ChikenEffector* fx = hopBody_.get();
    ChikenMove* mover = hopMover_.get();
    if (!fx || !mover) return letGo();
    Transform& body = fx->transform();
    letGo(); // every hop is its own tap
    flush();
    if (decided_ == Act::Hop) return; // a hop decided is on its way to the hand
    const bool human = o_.kind == BotKind::Human;
    const double now = Time::realtimeSinceStartup();
    // A crossing under way is watched all along: what its plan did not allow for is seen at
    // once and acted on a reaction later; until then the taps keep their rhythm.
    if (human && hopsToGo_ > 0) {
        if (hopPlanHolds(hopsToGo_, 0)) rethinkAt_ = -1;
        else if (rethinkAt_ < 0) rethinkAt_ = now + reaction();
    }
    if (Tweens::ActiveCount(&body) > 0 || mover->watingtime != 0) return; // in the air, or cooling down
    if (o_.kind == BotKind::Reckless) {
        if (!waiting()) act(Act::Hop);
        return;
    }
    const float z = body.position().z, hop = mover->jumpOffset.z;
    if (hop <= 0) return;
    auto inLane = [&](float zz) {
        for (const auto& [lz, half] : lanes_)
            if (std::abs(zz - lz) < half + 0.45f + 0.1f) return true;
        return false;
    };
    int k = 1;
    while (k < 8 && inLane(z + k * hop)) ++k;
    if (trace_)
        std::fprintf(stderr, "hop t=%.2f z=%.2f k=%d togo=%d rethink=%.2f seen=%zu\n", Time::time(), z, k, hopsToGo_,
                     rethinkAt_, sight_ ? sight_->inView() : size_t(0));
    if (hopsToGo_ > 0) {
        if (!human || rethinkAt_ < 0 || now < rethinkAt_) {
            --hopsToGo_;
            return apply(Act::Hop); // in rhythm: the hand already knows
        }
        // Thought again: on if the rest is clear now, else wait where it stands, unless that is in
        // a lane about to be swept.
        rethinkAt_ = -1;
        const bool on = hopPlanHolds(k, 0) || (inLane(z) && !hopPlanHolds(0, 1.0f));
        hopsToGo_ = on ? k - 1 : 0;
        if (on) return apply(Act::Hop);
        return;
    }
    // The human bot's first tap comes a reaction late (the slowest of its draws, to be sure).
    // Caught in a lane it goes on, unless standing there is safe for a while yet.
    if (!hopPlanHolds(k, human ? meanReaction() + 0.1f : 0.0f) && !(inLane(z) && !hopPlanHolds(0, 1.0f))) return;
    hopsToGo_ = k - 1;
    rethinkAt_ = -1;
    act(Act::Hop);
}

} // namespace jw
