// [SECTION] Index
//   Storage      flat records in creation order, slots for handles, cold callbacks
//   Manager      the EngineSystem that advances everything in frame step 7
//   Advance      delay, start capture, loops, completion
//   Apply        writing a value into its target, one case per kind
//   Handles      Tween's fluent setters
//   Makers       Tweens::To / Move / Rotate / ...
//
// Cost: a running transform tween is one record of ~150 bytes in a flat vector, one handle check
// of its object, one ease and one transform write per frame; no std::function is called and
// nothing is allocated per frame for transform and field tweens. Records die in place and the
// vector is compacted (stably, so creation order holds) at the end of a frame that had deaths.

#include "platform/tween/Tween.h"

#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace jw {

struct TweenAccess {
    static Tween make(uint32_t slot, uint32_t gen) {
        Tween t;
        t.slot_ = slot;
        t.generation_ = gen;
        return t;
    }
    static uint32_t slot(const Tween& t) { return t.slot_; }
    static uint32_t generation(const Tween& t) { return t.generation_; }
};

namespace {

// [SECTION] Storage

enum class Kind : uint8_t {
    FloatFn,
    Vec3Fn,
    FloatField,
    Position,
    LocalPosition,
    LocalScale,
    Rotation,
    LocalRotation,
    Jump,
};

enum Flags : uint8_t {
    kStarted = 1,
    kUnscaled = 2,
    kDead = 4,
    kChecksOwner = 8, // `owner` must resolve every update
};

constexpr double kTimeEps = 1e-6; // seconds; frame deltas summed in double miss 1.0 by ~1e-8

// Hot fields first: a running transform tween reads the first cache line and a half.
struct Rec {
    Kind kind;
    Ease ease;
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Fast;
    uint8_t flags = 0;
    uint8_t axes = 7;  // which components a position tween writes
    int32_t loops = 1; // < 0: forever
    ObjectHandle owner;
    union {
        Transform* tr; // valid while `owner` resolves
        float* field;  // likewise
    };
    float duration = 0;
    float overshoot = kCurveDefault, period = 0;
    float jumpHeight = 0;
    double perSecond = 0; // 1 / duration: a multiply per frame instead of a divide
    double elapsed = 0;   // seconds after the delay, all loops; below 0 while the delay runs
    glm::vec3 start{0};
    glm::vec3 change{0}; // until the start is read: the end value
    glm::quat startRot{1, 0, 0, 0};
    const void* key = nullptr;
    uint32_t slot = 0;
    int32_t numJumps = 1;

    Rec() : tr(nullptr) {}
    bool dead() const { return flags & kDead; }
};

// Handles point at slots; slots point at records. Slots live in a deque so that a callback stored
// in one stays put while another callback makes new tweens; a slot is only recycled between
// updates, never while anything of ours is on the stack.
struct Slot {
    uint32_t generation = 1;
    bool used = false;
    bool pending = false; // the record is in `pending` (made while we were busy)
    uint32_t rec = 0;
    std::function<float()> getF;
    std::function<void(float)> setF;
    std::function<glm::vec3()> getV;
    std::function<void(glm::vec3)> setV;
    std::function<void()> onComplete;

    void recycle() { // every handle to the old tween reads as dead from here on
        const uint32_t g = generation + 1;
        *this = Slot{};
        generation = g;
    }
};

// [SECTION] Manager

class Manager final : public EngineSystem {
public:
    Manager() {
        slots_.emplace_back(); // slot 0 is "none"
        Engine::get().addSystem(this);
    }

    void afterTasks() override { advanceAll(Time::deltaTime(), Time::unscaledDeltaTime()); }
    void reset() override;

    Tween create(Kind kind, float duration);
    Rec* find(const Tween& t);
    Slot& slotOf(const Rec& r) { return slots_[r.slot]; }

    void advanceAll(float scaled, float unscaled);
    int kill(const void* key, bool all, bool complete);
    void killOne(Rec& r, bool complete);
    size_t activeCount(const void* key, bool all) const;

private:
    struct Busy { // user code may run inside: new records go to `pending_`
        Manager& m;
        explicit Busy(Manager& mm) : m(mm) { ++m.busy_; }
        ~Busy() {
            if (--m.busy_ == 0) m.settle();
        }
    };

    void advance(Rec& r, double dt);
    void begin(Rec& r);
    void finish(Rec& r, long cycle);
    void apply(Rec& r, long cycle, double frac);
    void write(Rec& r, glm::vec3 v);
    bool alive(const Rec& r) const { return !(r.flags & kChecksOwner) || Object::resolve(r.owner); }
    void markDead(Rec& r) {
        r.flags |= kDead;
        ++dead_;
    }
    void settle(); // merge pending records, drop dead ones, recycle their slots

    std::vector<Rec> recs_;
    std::deque<Rec> pending_;
    std::deque<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    size_t dead_ = 0;
    int busy_ = 0;
};

// Registers itself the first time anything here is used. Never destroyed: components that go
// down with the engine at exit may still kill their tweens, and the engine keeps our pointer.
Manager& mgr() {
    static Manager* m = new Manager;
    return *m;
}

Tween Manager::create(Kind kind, float duration) {
    uint32_t s;
    if (!freeSlots_.empty()) {
        s = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        s = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[s];
    slot.used = true;
    Rec r;
    r.kind = kind;
    r.ease = kind == Kind::Jump ? Ease::Linear : kDefaultEase;
    r.slot = s;
    r.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    r.perSecond = r.duration > 0 ? 1.0 / r.duration : 0;
    if (busy_) {
        slot.pending = true;
        slot.rec = uint32_t(pending_.size());
        pending_.push_back(r);
    } else {
        slot.pending = false;
        slot.rec = uint32_t(recs_.size());
        recs_.push_back(r);
    }
    return TweenAccess::make(s, slot.generation);
}

Rec* Manager::find(const Tween& t) {
    const uint32_t s = TweenAccess::slot(t);
    if (s == 0 || s >= slots_.size()) return nullptr;
    Slot& slot = slots_[s];
    if (!slot.used || slot.generation != TweenAccess::generation(t)) return nullptr;
    Rec& r = slot.pending ? pending_[slot.rec] : recs_[slot.rec];
    return r.dead() ? nullptr : &r;
}

void Manager::settle() {
    if (busy_) return;
    if (dead_) {
        size_t out = 0;
        for (size_t i = 0; i < recs_.size(); ++i) {
            Rec& r = recs_[i];
            if (r.dead()) {
                slots_[r.slot].recycle();
                freeSlots_.push_back(r.slot);
                continue;
            }
            if (out != i) recs_[out] = r;
            slots_[r.slot].rec = uint32_t(out);
            ++out;
        }
        recs_.resize(out);
    }
    for (Rec& r : pending_) {
        Slot& s = slots_[r.slot];
        if (r.dead()) {
            s.recycle();
            freeSlots_.push_back(r.slot);
            continue;
        }
        s.pending = false;
        s.rec = uint32_t(recs_.size());
        recs_.push_back(r);
    }
    pending_.clear();
    dead_ = 0;
}

void Manager::reset() {
    for (Rec& r : recs_)
        if (!r.dead()) markDead(r);
    for (Rec& r : pending_)
        if (!r.dead()) markDead(r);
    settle(); // deferred to the end of the update if a callback reset the engine
}

// [SECTION] Advance

void Manager::advanceAll(float scaled, float unscaled) {
    {
        Busy busy(*this);
        // Records made by callbacks go to pending_ and wait for the next frame.
        const size_t n = recs_.size();
        for (size_t i = 0; i < n; ++i) {
            Rec& r = recs_[i]; // recs_ does not move while busy
            if (r.dead()) continue;
            advance(r, (r.flags & kUnscaled) ? unscaled : scaled);
        }
    }
}

void Manager::advance(Rec& r, double dt) {
    if (!alive(r)) return markDead(r);
    if (!(r.flags & kStarted)) {
        r.elapsed += dt;
        if (r.elapsed + kTimeEps < 0) return;
        dt = std::max(0.0, r.elapsed);
        r.elapsed = 0;
        begin(r);
        if (r.dead()) return; // the getter killed it
    }
    r.elapsed += dt;
    if (r.duration <= 0) {
        if (r.loops >= 0) return finish(r, std::max(0, r.loops - 1));
        return apply(r, 0, 1); // an endless zero-length loop just holds the end value
    }
    if (r.loops >= 0 && r.elapsed + kTimeEps >= double(r.duration) * std::max(1, r.loops))
        return finish(r, std::max(0, r.loops - 1));
    const double cycles = r.elapsed * r.perSecond;
    long cycle = long(cycles); // not negative: truncation is floor
    double frac = cycles - double(cycle);
    if ((1 - frac) * r.duration <= kTimeEps) { // at a loop boundary: the next loop's start
        ++cycle;
        frac = 0;
    }
    apply(r, cycle, frac);
}

void Manager::begin(Rec& r) {
    r.flags |= kStarted;
    Slot& s = slotOf(r);
    const glm::vec3 end = r.change;
    switch (r.kind) {
    case Kind::FloatFn:
        r.start = glm::vec3(s.getF ? s.getF() : 0.0f, 0, 0);
        break;
    case Kind::Vec3Fn:
        r.start = s.getV ? s.getV() : glm::vec3(0);
        break;
    case Kind::FloatField:
        r.start = glm::vec3(*r.field, 0, 0);
        break;
    case Kind::Position:
    case Kind::Jump:
        r.start = r.tr->position();
        break;
    case Kind::LocalPosition:
        r.start = r.tr->localPosition();
        break;
    case Kind::LocalScale:
        r.start = r.tr->localScale();
        break;
    case Kind::Rotation:
    case Kind::LocalRotation: {
        const glm::quat q = r.kind == Kind::Rotation ? r.tr->rotation() : r.tr->localRotation();
        r.startRot = q;
        r.start = quatToEuler(q);
        switch (r.rotateMode) {
        case RotateMode::Fast:
            for (int a = 0; a < 3; ++a)
                r.change[a] = wrapDegrees180(end[a] - r.start[a]);
            break;
        case RotateMode::FastBeyond360:
            r.change = end - r.start;
            break;
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd:
            break; // the change is the end
        }
        return;
    }
    }
    r.change = end - r.start;
    for (int a = 0; a < 3; ++a)
        if (!(r.axes & (1u << a))) r.change[a] = 0;
}

void Manager::finish(Rec& r, long cycle) {
    markDead(r);
    apply(r, cycle, 1);
    Slot& s = slotOf(r);
    if (s.onComplete) {
        std::function<void()> fn = std::move(s.onComplete);
        s.onComplete = nullptr;
        fn();
    }
}

void Manager::killOne(Rec& r, bool complete) {
    if (!complete) return markDead(r);
    if (!alive(r)) return markDead(r);
    Busy busy(*this);
    if (!(r.flags & kStarted)) {
        begin(r);
        if (r.dead()) return;
    }
    long cycle = std::max(0, r.loops - 1);
    if (r.loops < 0) cycle = r.duration > 0 ? long(std::floor(r.elapsed / r.duration)) : 0;
    finish(r, cycle);
}

int Manager::kill(const void* key, bool all, bool complete) {
    Busy busy(*this);
    int n = 0;
    auto visit = [&](Rec& r) {
        if (r.dead() || (!all && r.key != key)) return;
        if (!alive(r)) return markDead(r);
        ++n;
        killOne(r, complete);
    };
    // Index loops: a completion callback may add pending records (the deque keeps references).
    for (size_t i = 0; i < recs_.size(); ++i)
        visit(recs_[i]);
    for (size_t i = 0; i < pending_.size(); ++i)
        visit(pending_[i]);
    return n;
}

size_t Manager::activeCount(const void* key, bool all) const {
    size_t n = 0;
    auto visit = [&](const Rec& r) {
        if (!r.dead() && (all || r.key == key) && alive(r)) ++n;
    };
    for (const Rec& r : recs_)
        visit(r);
    for (const Rec& r : pending_)
        visit(r);
    return n;
}

// [SECTION] Apply

void Manager::apply(Rec& r, long cycle, double frac) {
    const bool backward = r.loopType == LoopType::Yoyo && (cycle & 1);
    const float t = float(backward ? 1 - frac : frac);
    const float k = evaluateEase(r.ease, t, r.overshoot, r.period);
    const float base = r.loopType == LoopType::Incremental ? float(cycle) : 0.0f;
    const float f = base + k;
    switch (r.kind) {
    case Kind::Rotation:
    case Kind::LocalRotation: {
        glm::quat q;
        switch (r.rotateMode) {
        case RotateMode::Fast:
        case RotateMode::FastBeyond360:
            q = eulerToQuat(r.start + r.change * f);
            break;
        case RotateMode::WorldAxisAdd:
            q = eulerToQuat(r.change * f) * r.startRot;
            break;
        case RotateMode::LocalAxisAdd:
            q = r.startRot * eulerToQuat(r.change * f);
            break;
        }
        q = glm::normalize(q);
        if (r.kind == Kind::Rotation)
            r.tr->setRotation(q);
        else
            r.tr->setLocalRotation(q);
        return;
    }
    case Kind::Jump: {
        // Linear across, out-quad for the start-to-end height, plus the arcs of the jumps.
        const float across = f; // eased time of the whole jump
        const float tt = std::clamp(k, 0.0f, 1.0f);
        const float s = tt * float(r.numJumps);
        const float j = std::min(float(r.numJumps - 1), std::floor(s));
        const float u = s - j;
        const float half = u < 0.5f ? 2 * u : 2 * (1 - u);
        const float arc = r.jumpHeight * half * (2 - half);
        const float rise = base + tt * (2 - tt);
        glm::vec3 p = r.start + r.change * across;
        p.y = r.start.y + r.change.y * rise + arc;
        r.tr->setPosition(p);
        return;
    }
    default:
        write(r, r.start + r.change * f);
        return;
    }
}

void Manager::write(Rec& r, glm::vec3 v) {
    switch (r.kind) {
    case Kind::FloatFn: {
        Slot& s = slotOf(r);
        if (s.setF) s.setF(v.x);
        return;
    }
    case Kind::Vec3Fn: {
        Slot& s = slotOf(r);
        if (s.setV) s.setV(v);
        return;
    }
    case Kind::FloatField:
        *r.field = v.x;
        return;
    case Kind::Position:
        if (r.axes != 7) {
            const glm::vec3 cur = r.tr->position();
            for (int a = 0; a < 3; ++a)
                if (!(r.axes & (1u << a))) v[a] = cur[a];
        }
        r.tr->setPosition(v);
        return;
    case Kind::LocalPosition:
        if (r.axes != 7) {
            const glm::vec3 cur = r.tr->localPosition();
            for (int a = 0; a < 3; ++a)
                if (!(r.axes & (1u << a))) v[a] = cur[a];
        }
        r.tr->setLocalPosition(v);
        return;
    case Kind::LocalScale:
        r.tr->setLocalScale(v);
        return;
    default:
        return;
    }
}

// Makers share this: a tween of a transform checks the transform's object every update.
Tween onTransformTween(Kind kind, Transform& t, glm::vec3 end, float duration, uint8_t axes = 7) {
    Manager& m = mgr();
    Tween tw = m.create(kind, duration);
    Rec* r = m.find(tw);
    r->tr = &t;
    r->owner = t.gameObject().handle();
    r->flags |= kChecksOwner;
    r->key = &t;
    r->change = end;
    r->axes = axes;
    return tw;
}

} // namespace

// [SECTION] Handles

Tween& Tween::SetEase(Ease e) {
    if (Rec* r = mgr().find(*this)) {
        if (e == Ease::Unset) e = r->kind == Kind::Jump ? Ease::Linear : kDefaultEase;
        r->ease = e;
    }
    return *this;
}

Tween& Tween::SetEase(Ease e, float overshootOrAmplitude, float period) {
    SetEase(e);
    if (Rec* r = mgr().find(*this)) {
        r->overshoot = overshootOrAmplitude;
        r->period = period;
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (Rec* r = mgr().find(*this))
        if (!(r->flags & kStarted))
            r->elapsed = std::isfinite(seconds) && seconds > 0 ? -double(seconds) : 0;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (Rec* r = mgr().find(*this)) {
        r->loops = loops < 0 ? -1 : std::max(1, loops);
        r->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUpdate(bool independentOfTimeScale) {
    if (Rec* r = mgr().find(*this)) {
        if (independentOfTimeScale)
            r->flags |= kUnscaled;
        else
            r->flags &= uint8_t(~kUnscaled);
    }
    return *this;
}

Tween& Tween::SetTarget(const void* key) {
    if (Rec* r = mgr().find(*this)) r->key = key;
    return *this;
}

Tween& Tween::SetTarget(const Object* object) {
    if (Rec* r = mgr().find(*this)) {
        r->key = object;
        if (object && (r->kind == Kind::FloatFn || r->kind == Kind::Vec3Fn)) {
            r->owner = object->handle();
            r->flags |= kChecksOwner;
        }
    }
    return *this;
}

Tween& Tween::SetTarget(const Transform* transform) {
    if (Rec* r = mgr().find(*this)) {
        r->key = transform;
        if (transform && (r->kind == Kind::FloatFn || r->kind == Kind::Vec3Fn)) {
            r->owner = transform->gameObject().handle();
            r->flags |= kChecksOwner;
        }
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    Manager& m = mgr();
    if (Rec* r = m.find(*this)) m.slotOf(*r).onComplete = std::move(fn);
    return *this;
}

void Tween::Kill(bool complete) {
    Manager& m = mgr();
    if (Rec* r = m.find(*this)) m.killOne(*r, complete);
}

bool Tween::IsActive() const {
    const Rec* r = mgr().find(*this);
    return r && (!(r->flags & kChecksOwner) || Object::resolve(r->owner));
}

float Tween::Elapsed() const {
    const Rec* r = mgr().find(*this);
    return r ? float(std::max(0.0, r->elapsed)) : 0.0f;
}

float Tween::Duration() const {
    const Rec* r = mgr().find(*this);
    return r ? r->duration : 0.0f;
}

int Tween::CompletedLoops() const {
    const Rec* r = mgr().find(*this);
    if (!r || r->duration <= 0 || r->elapsed < 0) return 0;
    return int(std::floor((r->elapsed + kTimeEps) * r->perSecond));
}

const void* Tween::Target() const {
    const Rec* r = mgr().find(*this);
    return r ? r->key : nullptr;
}

// [SECTION] Makers

Tween detail::tweenField(const Object& owner, float* field, float end, float duration) {
    Manager& m = mgr();
    Tween tw = m.create(Kind::FloatField, duration);
    Rec* r = m.find(tw);
    r->field = field;
    r->owner = owner.handle();
    r->flags |= kChecksOwner;
    r->key = &owner;
    r->change = glm::vec3(end, 0, 0);
    return tw;
}

namespace Tweens {

Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    Manager& m = mgr();
    Tween tw = m.create(Kind::FloatFn, duration);
    Rec* r = m.find(tw);
    r->change = glm::vec3(end, 0, 0);
    Slot& s = m.slotOf(*r);
    s.getF = std::move(get);
    s.setF = std::move(set);
    return tw;
}

Tween To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end,
         float duration) {
    Manager& m = mgr();
    Tween tw = m.create(Kind::Vec3Fn, duration);
    Rec* r = m.find(tw);
    r->change = end;
    Slot& s = m.slotOf(*r);
    s.getV = std::move(get);
    s.setV = std::move(set);
    return tw;
}

Tween Move(Transform& t, glm::vec3 end, float d) {
    return onTransformTween(Kind::Position, t, end, d);
}
Tween MoveX(Transform& t, float x, float d) {
    return onTransformTween(Kind::Position, t, {x, 0, 0}, d, 1);
}
Tween MoveY(Transform& t, float y, float d) {
    return onTransformTween(Kind::Position, t, {0, y, 0}, d, 2);
}
Tween MoveZ(Transform& t, float z, float d) {
    return onTransformTween(Kind::Position, t, {0, 0, z}, d, 4);
}
Tween LocalMove(Transform& t, glm::vec3 end, float d) {
    return onTransformTween(Kind::LocalPosition, t, end, d);
}
Tween LocalMoveX(Transform& t, float x, float d) {
    return onTransformTween(Kind::LocalPosition, t, {x, 0, 0}, d, 1);
}
Tween LocalMoveY(Transform& t, float y, float d) {
    return onTransformTween(Kind::LocalPosition, t, {0, y, 0}, d, 2);
}
Tween LocalMoveZ(Transform& t, float z, float d) {
    return onTransformTween(Kind::LocalPosition, t, {0, 0, z}, d, 4);
}
Tween Scale(Transform& t, glm::vec3 end, float d) {
    return onTransformTween(Kind::LocalScale, t, end, d);
}

Tween Rotate(Transform& t, glm::vec3 endEuler, float d, RotateMode mode) {
    Tween tw = onTransformTween(Kind::Rotation, t, endEuler, d);
    mgr().find(tw)->rotateMode = mode;
    return tw;
}

Tween LocalRotate(Transform& t, glm::vec3 endEuler, float d, RotateMode mode) {
    Tween tw = onTransformTween(Kind::LocalRotation, t, endEuler, d);
    mgr().find(tw)->rotateMode = mode;
    return tw;
}

Tween Jump(Transform& t, glm::vec3 end, float jumpHeight, int numJumps, float d) {
    Tween tw = onTransformTween(Kind::Jump, t, end, d);
    Rec* r = mgr().find(tw);
    r->jumpHeight = jumpHeight;
    r->numJumps = std::max(1, numJumps);
    return tw;
}

int Kill(const void* target, bool complete) {
    return mgr().kill(target, false, complete);
}
int Kill(const Object* target, bool complete) {
    return mgr().kill(static_cast<const void*>(target), false, complete);
}
int KillAll(bool complete) {
    return mgr().kill(nullptr, true, complete);
}

size_t ActiveCount() {
    return mgr().activeCount(nullptr, true);
}
size_t ActiveCount(const void* target) {
    return mgr().activeCount(target, false);
}

} // namespace Tweens

JW_REGISTRATION {
    registerEnum<RotateMode>("RotateMode", {{"Fast", RotateMode::Fast},
                                            {"FastBeyond360", RotateMode::FastBeyond360},
                                            {"WorldAxisAdd", RotateMode::WorldAxisAdd},
                                            {"LocalAxisAdd", RotateMode::LocalAxisAdd}});
    registerEnum<LoopType>("LoopType", {{"Restart", LoopType::Restart},
                                        {"Yoyo", LoopType::Yoyo},
                                        {"Incremental", LoopType::Incremental}});
}

} // namespace jw
