#pragma once
// The bot: plays a level through the interface's own controls, as a finger would. Call
// beforeFrame() once before every Engine::runFrame; it presses and releases controls through
// the interface's pointer routing (UiInput), never by calling game code.
//
// What it answers, every frame, in this order:
//   a video placeholder showing    waits (videos end by themselves in real time)
//   the start boost offer          takes the slow-cars boost (declines with --ads none)
//   the drone offer                takes it (declines with --ads none)
//   tap to play                    taps it
//   the win / lose panel           Next / Retry, when answerEndPanels is set
//   the tap controls               walks the ragdoll: holds Forward while the next lanes stay
//                                  clear for the time it needs to cross them, else lets go
//                                  (and holds Back to brake when it is about to step in)
//   the hop control                one hop per press, started only when every lane up to the
//                                  next safe spot stays clear while the body crosses it
// The reckless bot holds Forward (or hops) without looking. The idle bot answers the interface
// and never moves (a player who put the phone down).
//
// The human bot plays by the same rules but knows only what a player sees (HumanBot.h: the cars
// in the picture and the edge markers, speeds from two sightings), and its hand follows its eyes
// late: every change of what it holds (and every hop it decides) happens its reaction time
// (0.3 s by default) +- 0.1 s after it decided it, the delay drawn from the run's seed and the
// level; it plans with that reaction too. On the road it keeps going unless a car it can see
// would hit it in the lane it is in; then it steps back if that is clear. Once it has decided to
// hop across several lanes it taps in rhythm, each hop as soon as the last has landed; only
// something it sees on the way that the plan did not allow for makes it think again, and that
// change of mind takes a reaction while the rhythm goes on.

#include "platform/core/Object.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace jw {

class SceneObject;
class LevelManager;
class PlayerSkinControlManger;
class ChikenEffector;
class ChikenMove;
class CarMoverForworder;

// How the bot's finger reaches the game. By default through the interface's pointer routing
// (UiInput); a window lends it its keyboard and mouse instead (WindowLoop::hands()), so the
// bot then plays through exactly what a person's keys and clicks go through.
class BotHands {
public:
    virtual ~BotHands() = default;
    // Holds the control at `path` down until release(); false when it is not shown.
    virtual bool press(const char* path) = 0;
    virtual void release() = 0;
    // Presses and lets go of the control at `path`; false when it is not shown.
    virtual bool tap(const char* path) = 0;
    // Called first in every bot frame (a window finishes last frame's taps here).
    virtual void beginFrame() {}
};

class Sight;

enum class BotKind { Safe, Reckless, Human, Idle };

// "human", "reckless", "idle" (UsageError for any other word).
BotKind parseBotKind(const std::string& word);

struct OptionReader;
struct BotOptions;
// `--wait S` (reckless) and `--reaction S` (human): true when `option` was one of them.
bool botTimingOption(const std::string& option, OptionReader& r, BotOptions& o);
// UsageError for a timing option without the bot it belongs to.
void checkBotTimingOptions(const BotOptions& o, bool bot);

struct BotOptions {
    BotKind kind = BotKind::Safe;
    glm::vec2 screen{540, 960}; // the human bot's picture (the run's window size)
    uint64_t seed = 1;          // the human bot's reaction times
    bool answerEndPanels = true;
    bool declineOffers = false; // --ads none: no video is ever ready
    std::optional<float> wait;     // the reckless bot holds Forward from this long after play starts
    std::optional<float> reaction; // the human bot's mean reaction, seconds (0.3 when not given)
    std::shared_ptr<BotHands> hands; // null: the interface's pointer routing
};

class Bot;
// A per-frame step for the window loop (`play --bot`, `shot --bot`): a bot that lives as long
// as the returned function.
std::function<void()> makeBotStep(BotOptions o = {});

class Bot {
public:
    explicit Bot(BotOptions o = {});
    ~Bot();
    void beforeFrame();
    // Lets go of whatever is pressed and forgets the level (after a scene change).
    void reset();

    // One car as the bot sees it, for prediction.
    struct CarView {
        float x = 0, z = 0;      // world position now
        float dir = 1;           // +1 drives towards +x
        float speed = 0;         // m/s along x
        float startX = 0, endX = 0;
        float halfLength = 2, halfWidth = 1;
    };
    // Where a car will be `t` seconds from now, wrapping at the end of its lap.
    static float predictX(const CarView& c, float t);
    // True when no car of the lanes between z0 and z1 comes within reach of x during [t0, t1].
    static bool clear(const std::vector<CarView>& cars, float x, float z0, float z1, float t0, float t1,
                      float margin);

    int presses() const { return presses_; }
    // The human bot's view (null for the others).
    const Sight* sight() const { return sight_.get(); }

private:
    bool handleInterface();
    void playRagdoll();
    void playHop();
    void hold(const char* path);
    void letGo();
    // What the bot's hand does; the human bot's arrives late (see above).
    enum class Act : uint8_t { None, Forward, Back, Hop };
    void act(Act a);
    void apply(Act a);
    void flush(); // what has come due
    float reaction();
    float meanReaction() const { return o_.reaction.value_or(0.3f); }
    // The hops still to go of a decided crossing are safe as seen now, tapped in rhythm.
    bool hopPlanHolds(int hops, float react);
    std::vector<CarView> cars() const;
    // The human bot looks at the street once a frame.
    void look();
    // What the bot looks at is found once per level (searching every component each frame
    // would cost more than the level itself).
    void refresh();
    bool shown(const char* path);

    Ref<LevelManager> level_;
    Ref<PlayerSkinControlManger> skins_;
    Ref<ChikenEffector> hopBody_;
    Ref<ChikenMove> hopMover_;
    std::vector<Ref<CarMoverForworder>> movers_;
    std::vector<std::pair<float, float>> lanes_; // z and half width of every lane of the level
    std::unordered_map<std::string, Ref<SceneObject>> ui_;
    int refreshIn_ = 0;

    BotOptions o_;
    std::unique_ptr<Sight> sight_;
    struct Pending {
        double at;
        Act act;
    };
    std::vector<Pending> pending_; // in the order they come due
    Act decided_ = Act::None;
    uint64_t rng_ = 1;
    bool trace_ = std::getenv("JW_BOT_TRACE") != nullptr; // one line every half second on stderr
    std::string held_;
    int presses_ = 0;
    int waitFrames_ = 0;
    // Ragdoll state
    float lastZ_ = 0;
    bool haveLast_ = false;
    float speed_ = 0;       // smoothed walking speed along z
    float walkSpeed_ = 1.4f; // learnt while walking
    float committedTo_ = -1e9f; // far side of the street it has decided to cross
    double playFrom_ = -1; // when the level first let the bot play
    std::unordered_map<int, uint32_t> loadsOf_; // scene index -> levels of it met so far
    // The reckless bot still keeping its hands off (--wait).
    bool waiting() const;
    // Hop state
    int hopsToGo_ = 0;
    double rethinkAt_ = -1; // when the bot acts on a doubt about the crossing under way
};

} // namespace jw
