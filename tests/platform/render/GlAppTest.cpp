/*
 * Feeds hand-made SDL events through a real hidden window and checks the input state that comes
 * out. Each test pushes events into SDL's queue, calls pumpEvents on the shared app to turn them
 * into Input state, then reads Input or the app. Edges such as a press last for one pump, while
 * held state carries over to the next, so where the pumps fall between pushes is part of what is
 * tested.
 */
#include "platform/render/gl/GlApp.h"
#include "platform/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace jw;

namespace {

// One app serves the whole suite, and SetUp clears only Input between tests, so state kept in the
// app itself can outlast a test.
class WindowInput : public ::testing::Test {
protected:
    // Null when there is no display or init failed; SetUp then skips each test and prints why.
    static inline std::unique_ptr<GlApp> app;
    static inline std::string why;
    static void SetUpTestSuite() {
        if (!Window::displayAvailable()) {
            why = "no display (./dev test runs this under xvfb-run)";
            return;
        }
        app = std::make_unique<GlApp>();
        GlAppOptions o;
        o.window.hidden = true;
        o.window.vsync = false;
        if (!app->init(o, &why)) app.reset();
    }
    // Destroys the app while the suite is being torn down, not during static destruction at
    // process exit.
    static void TearDownTestSuite() { app.reset(); }
    void SetUp() override {
        if (!app) GTEST_SKIP() << why;
        app->pumpEvents(); // drain what the window system queued at start
        // Comes after the drain, so input made by those startup events is wiped as well.
        Input::reset();
    }

    // SDL copies the event into its queue, so a caller may change and push the same one again. A
    // failed ASSERT here leaves only this helper; the test itself runs on.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // A finger at (x, y) as a share of the window, as SDL gives it.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // Motion and button events use different members of the SDL_Event union, so the type decides
    // which one is filled. Passing SDL_TOUCH_MOUSEID as which marks the event as made up from a
    // touch.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.repeat = repeat;
        return e;
    }
};

} // namespace

TEST_F(WindowInput, MouseIsTheFingerAndTouchCountsOnce) {
    glm::vec2 size(app->size());
    EXPECT_EQ(glm::ivec2(Input::screenSize()), app->size());

    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    app->pumpEvents();
    EXPECT_TRUE(Input::pointerDown());
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_EQ(Input::pointerPosition(), glm::vec2(100, 200));

    push(mouse(SDL_MOUSEMOTION, 150, 260));
    app->pumpEvents();
    EXPECT_FALSE(Input::pointerDown());
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_EQ(Input::pointerPosition(), glm::vec2(150, 260));

    push(mouse(SDL_MOUSEBUTTONUP, 150, 260));
    app->pumpEvents();
    EXPECT_TRUE(Input::pointerUp());
    EXPECT_FALSE(Input::pointerHeld());

    // A touch, plus the mouse press SDL makes up from it: one press, at the finger.
    SDL_Event f = finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    push(f);
    push(mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID));
    app->pumpEvents();
    EXPECT_TRUE(Input::pointerDown());
    EXPECT_EQ(Input::pointerPosition(), glm::vec2(0.5f * size.x, 0.25f * size.y));
    // A second finger does not move the pointer.
    push(finger(SDL_FINGERDOWN, 8, 0.9f, 0.25f));
    app->pumpEvents();
    EXPECT_EQ(Input::pointerPosition(), glm::vec2(0.5f * size.x, 0.25f * size.y));
    // Lifts finger 7, the first one down, while finger 8 still touches: the pointer goes up with
    // the finger it follows.
    f.type = SDL_FINGERUP;
    push(f);
    app->pumpEvents();
    EXPECT_TRUE(Input::pointerUp());
}

// What one slow frame gets from SDL's queue: a whole click, a whole touch and a whole key tap,
// each with both of its edges, in the order they happened.
TEST_F(WindowInput, OneFrameKeepsEveryEdgeInOrder) {
    using K = PointerEvent::Kind;
    push(mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    push(mouse(SDL_MOUSEBUTTONUP, 10, 20));
    SDL_Event f = finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    push(f);
    push(mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID)); // SDL's copy of the touch: skipped
    f.type = SDL_FINGERUP;
    push(f);
    push(mouse(SDL_MOUSEBUTTONUP, 1, 1, SDL_TOUCH_MOUSEID));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true));
    push(key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    app->pumpEvents();
    const auto& ev = Input::pointerEvents();
    // Of the nine events pushed, the two touch copies are dropped and the three key events are not
    // pointer events, which leaves click down, click up, finger down, finger up.
    ASSERT_EQ(ev.size(), 4u);
    const K kinds[] = {K::Down, K::Up, K::Down, K::Up};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ev[i].kind, kinds[i]) << i;
    EXPECT_EQ(ev[0].position, glm::vec2(10, 20));
    const glm::vec2 size(app->size());
    // The middle of the window, not (1, 1), shows that this press came from the finger and not
    // from its mouse copy.
    EXPECT_EQ(ev[2].position, 0.5f * size);
    EXPECT_FALSE(Input::pointerHeld());
    EXPECT_TRUE(Input::keyPressed(Key::Space));
    EXPECT_TRUE(Input::keyTapped(Key::Space));
    // Pressed but no longer held, because the key came up within the same pump.
    EXPECT_FALSE(Input::keyHeld(Key::Space));
    // Nothing new is queued, so this pump only ends the previous frame's edges.
    app->pumpEvents();
    EXPECT_TRUE(Input::pointerEvents().empty());
    EXPECT_FALSE(Input::keyPressed(Key::Space));
}

TEST_F(WindowInput, KeysFocusAndQuit) {
    push(key(SDL_KEYDOWN, SDL_SCANCODE_A));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    app->pumpEvents();
    EXPECT_TRUE(Input::keyPressed(Key::A));
    EXPECT_TRUE(Input::keyPressed(Key::Enter));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_A, true)); // auto-repeat is not a new press
    app->pumpEvents();
    EXPECT_TRUE(Input::keyHeld(Key::A));
    EXPECT_FALSE(Input::keyPressed(Key::A));
    push(key(SDL_KEYUP, SDL_SCANCODE_A));
    app->pumpEvents();
    EXPECT_TRUE(Input::keyReleased(Key::A));

    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(w);
    app->pumpEvents();
    EXPECT_TRUE(app->focusLost());
    w.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(w);
    app->pumpEvents();
    EXPECT_FALSE(app->focusLost());

    EXPECT_FALSE(app->rumble(100)); // no pad on a test machine: reported, not a crash

    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    // A false return tells the caller to stop, and quitRequested gives the same answer afterwards.
    EXPECT_FALSE(app->pumpEvents());
    EXPECT_TRUE(app->quitRequested());
}
