// Interface widgets: canvas scaling, rect layout, pointer routing, controls and the draw list.

#include "platform/input/Input.h"
#include "platform/reflect/Reflect.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDraw.h"
#include "platform/ui/UiInput.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jw::test {

// Stands in for game code on the receiving end of UI bindings. Its methods append their own name
// to one list, so a test can check which handlers ran and in what order with a single comparison.
class UiProbe : public Component {
public:
    std::vector<std::string> calls;
    void A() { calls.push_back("A"); }
    void B() { calls.push_back("B"); }
    void Down() { calls.push_back("down"); }
    void Up() { calls.push_back("up"); }
};

// The strings given to op() are what a scene's "op" entry names in onClick or onPointerDown. They
// have to match the JSON below exactly, or the bindings would not reach the probe.
JW_REGISTRATION {
    registerComponent<UiProbe>("UiProbe")
        .op("A", &UiProbe::A)
        .op("B", &UiProbe::B)
        .op("Down", &UiProbe::Down)
        .op("Up", &UiProbe::Up);
}

namespace {

// Screen size and pointer state are static, so they outlive a test's world. The fixture sets both
// before a test and again after it.
struct UiFixture : ::testing::Test {
    TestWorld w;
    void SetUp() override {
        // At 1080x1920 a canvas scales by 1, so sizes in the scene JSON equal screen pixels and
        // the expected numbers can be worked out by hand.
        Input::setScreenSize({1080, 1920});
        UiInput::reset();
    }
    void TearDown() override {
        Input::setScreenSize({1080, 1920});
        // A test may end with the pointer still down, as the joystick one does. TearDown runs
        // before the fixture's members are destroyed, so the press is dropped while the world it
        // refers to still exists.
        UiInput::reset();
    }
    // Looks the component up by name on each call and dereferences the result, so a scene with an
    // object called Probe must have been loaded first.
    UiProbe& probe() { return *w.get<UiProbe>("Probe"); }
};

// Two overlapping buttons (B drawn after A, so on top), a hold control and a label on A.
const char* kScene = R"({"objects":[
  {"id":1,"name":"Probe","components":[{"type":"UiProbe"}]},
  {"id":2,"name":"Canvas","components":[{"type":"Canvas"}],"children":[
    {"id":3,"name":"A","transform":{"position":[-150,0,0]},"components":[
      {"type":"RectTransform","sizeDelta":[400,200]},{"type":"Image"},
      {"type":"Button","onClick":[{"target":{"ref":1,"component":"UiProbe"},"op":"A"}]}],
     "children":[{"id":4,"name":"Label","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                  {"type":"Text","text":"Play","raycastTarget":true}]}]},
    {"id":5,"name":"B","transform":{"position":[100,0,0]},"components":[
      {"type":"RectTransform","sizeDelta":[400,200]},{"type":"Image"},
      {"type":"Button","onClick":[{"target":{"ref":1,"component":"UiProbe"},"op":"B"}]}]},
    {"id":6,"name":"Hold","components":[
      {"type":"RectTransform","anchorMin":[0,0],"anchorMax":[0.5,0],"pivot":[0,0],"sizeDelta":[0,300]},{"type":"Image"},
      {"type":"EventTrigger",
       "onPointerDown":[{"target":{"ref":1,"component":"UiProbe"},"op":"Down"}],
       "onPointerUp":[{"target":{"ref":1,"component":"UiProbe"},"op":"Up"}]}]},
    {"id":7,"name":"Stick","transform":{"position":[0,-600,0]},"components":[
      {"type":"RectTransform","sizeDelta":[300,300]},{"type":"Image"},{"type":"Joystick","handle":{"ref":8}}],
     "children":[{"id":8,"name":"Knob","components":[{"type":"RectTransform","sizeDelta":[100,100]},{"type":"Image","raycastTarget":false}]}]}
  ]}]})";

} // namespace

// A match of 0 takes the width ratio, 1 takes the height ratio, and values between blend them.
// 2160x1920 has ratios 2 and 1; at 0.5 the result is 2^0.5 * 1^0.5 = 1.414, a geometric blend and
// not the average of 1.5.
TEST_F(UiFixture, CanvasScaleMatchesWidthHeightOrBlend) {
    struct Case {
        glm::ivec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{1080, 1920}, 0.5f, 1}, {{540, 960}, 0.0f, 0.5f}, {{540, 960}, 1.0f, 0.5f},
        {{2160, 1920}, 0.0f, 2}, {{2160, 1920}, 1.0f, 1}, {{2160, 1920}, 0.5f, 1.41421356f},
    };
    w.load(R"({"objects":[{"id":1,"name":"Canvas","components":[{"type":"Canvas"}]}]})");
    Canvas* c = w.get<Canvas>("Canvas");
    for (const Case& k : cases) {
        // Screen and match change under a canvas that is already loaded, with no frame run in
        // between, so scaleFactor() has to answer from the current values.
        Input::setScreenSize(k.screen);
        c->matchWidthOrHeight = k.match;
        EXPECT_NEAR(c->scaleFactor(), k.scale, 1e-4f) << k.screen.x << "x" << k.screen.y << " match " << k.match;
        // The canvas size is in its own units: a 2160 px wide screen at scale 2 gives 1080 units.
        // The product must return the screen width whatever the blend, with a looser tolerance
        // because the numbers are in the thousands.
        EXPECT_NEAR(c->size().x * c->scaleFactor(), float(k.screen.x), 1e-2f);
    }
}

// Expand: the whole reference fits, whatever the window's shape.
TEST_F(UiFixture, AnExpandingCanvasFitsTheWholeReference) {
    w.load(
        R"({"objects":[{"id":1,"name":"Canvas","components":[{"type":"Canvas","expand":true}]}]})");
    Canvas* c = w.get<Canvas>("Canvas");
    const glm::ivec2 screens[] = {{1080, 1920}, {400, 900}, {360, 640}, {1920, 1080}, {900, 400}};
    for (glm::ivec2 s : screens) {
        Input::setScreenSize(s);
        const glm::vec2 size = c->size();
        EXPECT_GE(size.x, 1080 - 0.01f) << s.x << "x" << s.y;
        EXPECT_GE(size.y, 1920 - 0.01f) << s.x << "x" << s.y;
        EXPECT_TRUE(std::abs(size.x - 1080) < 0.01f || std::abs(size.y - 1920) < 0.01f)
            << "no larger than needed";
    }
}

// Position is an offset from the anchors with y up, while the result has y down. In the second
// case the centred left edge is (1080 - 200) / 2 + 10 = 450 and the top is (1920 - 100) / 2 - 20 =
// 890. With spread anchors sizeDelta is added to the anchored span, so -40 gives a width of 1040.
// In the last case the bottom edge lies at 1920 - 40 = 1880, which puts the top at 1830.
TEST_F(UiFixture, RectLayoutFromAnchorsPivotSizeAndPosition) {
    // Screen rects (x, y from the top left, w, h) at the reference resolution.
    struct Case {
        const char* rect;
        const char* position;
        PixelRect expect;
    } cases[] = {
        {R"({"type":"RectTransform","sizeDelta":[200,100]})", "[0,0,0]", {440, 910, 200, 100}},
        {R"({"type":"RectTransform","sizeDelta":[200,100]})", "[10,20,0]", {450, 890, 200, 100}},
        {R"({"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[-40,-40]})", "[0,0,0]", {20, 20, 1040, 1880}},
        {R"({"type":"RectTransform","anchorMin":[0,1],"anchorMax":[1,1],"pivot":[0.5,1],"sizeDelta":[0,150]})", "[0,0,0]", {0, 0, 1080, 150}},
        {R"({"type":"RectTransform","anchorMin":[0,0],"anchorMax":[0,0],"pivot":[0,0],"sizeDelta":[100,50]})", "[30,40,0]", {30, 1830, 100, 50}},
    };
    for (const Case& k : cases) {
        // The widget is a direct child of the canvas, so its anchors refer to the whole screen. A
        // fresh load per case keeps one layout from affecting the next.
        w.load(std::string(R"({"objects":[{"id":1,"name":"Canvas","components":[{"type":"Canvas"}],"children":[
            {"id":2,"name":"W","transform":{"position":)") + k.position + R"(},"components":[)" + k.rect + "]}]}]}");
        const PixelRect r = screenRectOf(*w.find("Canvas/W"));
        EXPECT_NEAR(r.x, k.expect.x, 1e-3f) << k.rect;
        EXPECT_NEAR(r.y, k.expect.y, 1e-3f) << k.rect;
        EXPECT_NEAR(r.w, k.expect.w, 1e-3f) << k.rect;
        EXPECT_NEAR(r.h, k.expect.h, 1e-3f) << k.rect;
    }
}

// The parent's 100 units double around its central pivot, so it spans 440 to 640. The child's
// offset of 25 doubles to 50 and its size of 10 to 20, which shows that a parent's scale applies
// to positions as well as sizes.
TEST_F(UiFixture, ScaleOfParentScalesChildrenAroundItsPivotAndFollowsTheScreen) {
    w.load(R"({"objects":[{"id":1,"name":"Canvas","components":[{"type":"Canvas"}],"children":[
        {"id":2,"name":"P","transform":{"scale":[2,2,1]},"components":[{"type":"RectTransform","sizeDelta":[100,100]}],
         "children":[{"id":3,"name":"C","transform":{"position":[25,0,0]},"components":[{"type":"RectTransform","sizeDelta":[10,10]}]}]}]}]})");
    PixelRect p = screenRectOf(*w.find("Canvas/P"));
    EXPECT_FLOAT_EQ(p.w, 200);
    EXPECT_FLOAT_EQ(p.x, 440);
    PixelRect c = screenRectOf(*w.find("Canvas/P/C"));
    EXPECT_FLOAT_EQ(c.w, 20);
    EXPECT_FLOAT_EQ(c.center().x, 540 + 50);
    Input::setScreenSize({540, 960}); // half the reference: everything halves
    // The rect is a value computed for the screen size at the time of the call, so it must be
    // asked for again after the resize.
    c = screenRectOf(*w.find("Canvas/P/C"));
    EXPECT_FLOAT_EQ(c.w, 10);
    // The offset of 25 passes through both scales: 25 * 2 * 0.5 = 25 px from the new centre at
    // 270.
    EXPECT_FLOAT_EQ(c.center().x, 270 + 25);
}

TEST_F(UiFixture, PointerGoesToTheTopmostActiveTarget) {
    w.load(kScene);
    const glm::vec2 overlap(540, 960); // inside both A (x 190..590) and B (x 440..840)
    EXPECT_EQ(UiInput::hitTest(overlap), w.find("Canvas/B"));
    UiInput::pointerDown(overlap);
    UiInput::pointerUp(overlap);
    // Comparing the whole list also proves that A, which lies under the same point, heard nothing.
    EXPECT_EQ(probe().calls, std::vector<std::string>{"B"});

    // Hidden objects neither catch nor block the finger; the label bubbles to its button.
    w.find("Canvas/B")->SetActive(false);
    // The label is stretched over all of A and is a raycast target itself, yet hitTest reports the
    // object that handles the press, not the graphic that was struck.
    EXPECT_EQ(UiInput::hitTest(overlap), w.find("Canvas/A"));
    // Without a raycast target B would let the finger through even when shown.
    w.find("Canvas/B")->SetActive(true);
    // The Button component stays in place and interactable; clearing the flag on its graphic is
    // enough to take B out of routing.
    w.get<Image>("Canvas/B")->raycastTarget = false;
    EXPECT_EQ(UiInput::hitTest(overlap), w.find("Canvas/A"));
    // Nothing under the finger: nobody gets it.
    EXPECT_EQ(UiInput::hitTest({10, 10}), nullptr);
}

TEST_F(UiFixture, ButtonClicksOnlyWhenReleasedOverItselfAndWhenInteractable) {
    w.load(kScene);
    // With A at x 190..590 and B at 440..840, x = 300 lies in A alone and x = 800 in B alone. The
    // drag therefore clicks neither: A was not released over itself, and B did not receive the
    // press.
    const glm::vec2 a(300, 960), b(800, 960);
    UiInput::pointerDown(a);
    UiInput::pointerUp(b); // dragged off
    EXPECT_TRUE(probe().calls.empty());
    w.get<Button>("Canvas/A")->interactable = false;
    UiInput::pointerDown(a);
    UiInput::pointerUp(a);
    EXPECT_TRUE(probe().calls.empty());
}

TEST_F(UiFixture, HoldControlGetsDownAndUpWhereverTheFingerIsLifted) {
    w.load(kScene);
    // Real input through the frame: down, held, up far away.
    Input::beginFrame();
    // The hold control covers the left half of the bottom 300 px (x 0..540, y 1620..1920), so this
    // point is inside it. The pointer set here reaches the probe once w.frame() has run.
    Input::setPointer(true, {100, 1800});
    w.frame();
    EXPECT_EQ(probe().calls, std::vector<std::string>{"down"});
    Input::beginFrame();
    // Sliding off while pressed must add no call: the final list holds one "down" and one "up".
    Input::setPointer(true, {900, 100});
    w.frame();
    Input::beginFrame();
    // Nothing lies under this point, so "up" can only arrive because the control that took the
    // press is remembered until the release.
    Input::setPointer(false, {900, 100});
    w.frame();
    EXPECT_EQ(probe().calls, (std::vector<std::string>{"down", "up"}));
}

// A slow frame can hold whole taps: each press and release of the frame reaches its control,
// in order. Taking only the frame's press left a hold control held and lost a button's click.
TEST_F(UiFixture, EveryPressAndReleaseOfAFrameReachesItsControlInOrder) {
    w.load(kScene);
    const glm::vec2 hold{100, 1800}, b = *UiInput::centerOf("Canvas/B");
    Input::beginFrame();
    Input::setPointer(true, hold);
    Input::setPointer(false, hold);
    Input::setPointer(true, b);
    Input::setPointer(false, b);
    w.frame();
    EXPECT_EQ(probe().calls, (std::vector<std::string>{"down", "up", "B"}));
    // Nothing is left pressed for the next frame.
    Input::beginFrame();
    w.frame();
    EXPECT_EQ(probe().calls.size(), 3u);
}

// The control under the finger (or held by its key) is drawn darker and a little smaller until
// it is let go.
TEST_F(UiFixture, APressedControlShowsItIsPressed) {
    w.load(kScene);
    auto item = [](const char* name) {
        std::vector<UiDrawItem> items;
        collectUiDraw(items);
        for (const UiDrawItem& d : items)
            if (d.object && d.object->name() == name && d.kind == UiDrawItem::Kind::Image) return d;
        return UiDrawItem{};
    };
    const UiDrawItem idle = item("Hold");
    UiInput::pointerDown({100, 1800});
    const UiDrawItem pressed = item("Hold");
    EXPECT_LT(pressed.color.g, idle.color.g);
    EXPECT_EQ(pressed.color.a, idle.color.a);
    EXPECT_LT(pressed.rect.w, idle.rect.w);
    EXPECT_EQ(item("B").color, glm::vec4(1)) << "only the pressed one";
    UiInput::pointerUp({100, 1800});
    EXPECT_EQ(item("Hold").color, idle.color);
    UiInput::showHeld(w.find("Canvas/B"), true); // held by a key
    EXPECT_LT(item("B").color.r, 1);
    UiInput::showHeld(w.find("Canvas/B"), false);
    EXPECT_EQ(item("B").color, glm::vec4(1));
}

// One pointer: a tap elsewhere while the hold control is pressed (a second finger, or a hand that
// reaches for a panel without lifting) ends the hold, or the walker would never hear it stop.
TEST_F(UiFixture, ANewPressEndsTheHoldItInterrupts) {
    w.load(kScene);
    UiInput::pointerDown({100, 1800});
    // The tap presses while the first press has not been lifted. Order matters in the next line:
    // "up" for the old control has to come before B's click.
    EXPECT_TRUE(UiInput::tap("Canvas/B"));
    EXPECT_EQ(probe().calls, (std::vector<std::string>{"down", "up", "B"}));
    UiInput::release(); // nothing is held any more
    EXPECT_EQ(probe().calls.size(), 3u);
}

// The deflection is the drag divided by half the stick's width: 75 / 150 = 0.5. A drag of 600 is
// clamped to 1, and the knob then rests at 150 units instead of following the finger.
TEST_F(UiFixture, JoystickReadsTheDragWithinItsRadiusAndZeroWhenReleased) {
    w.load(kScene);
    Joystick* j = w.get<Joystick>("Canvas/Stick");
    const glm::vec2 c = *UiInput::centerOf("Canvas/Stick"); // radius 150 px
    struct Case {
        float dx, h;
    } cases[] = {{75, 0.5f}, {-150, -1}, {600, 1}, {0, 0}};
    for (const Case& k : cases) {
        UiInput::pointerDown(c);
        UiInput::pointerMove(c + glm::vec2(k.dx, 0));
        EXPECT_NEAR(j->Horizontal(), k.h, 1e-5f) << k.dx;
        EXPECT_NEAR(w.find("Canvas/Stick/Knob")->transform().localPosition().x, k.h * 150, 1e-3f);
        UiInput::pointerUp(c + glm::vec2(k.dx, 0));
        // Exactly zero is required, not merely near it, so a released stick leaves no residual
        // movement.
        EXPECT_EQ(j->Horizontal(), 0);
    }
    // A diagonal drag stays inside the unit circle.
    UiInput::pointerDown(c);
    // Screen y grows downward, so -300 is a push up and Vertical() comes out positive. The drag is
    // about 424 px long and is shortened along its direction to the radius, giving 0.707 on both
    // axes; clamping the axes separately would give 1 and 1.
    UiInput::pointerMove(c + glm::vec2(300, -300));
    EXPECT_NEAR(j->Horizontal(), 0.70710678f, 1e-5f);
    EXPECT_NEAR(j->Vertical(), 0.70710678f, 1e-5f);
}

TEST_F(UiFixture, SliderAndFillAmountStayInRange) {
    w.load(R"({"objects":[{"id":1,"name":"Canvas","components":[{"type":"Canvas"}],"children":[
        {"id":2,"name":"Fill","components":[{"type":"RectTransform"},{"type":"Image","imageType":"Filled"}]},
        {"id":3,"name":"S","components":[{"type":"RectTransform"},{"type":"Slider","value":250,"minValue":0,"maxValue":100,"fillImage":{"ref":2,"component":"Image"}}]}]}]})");
    Slider* s = w.get<Slider>("Canvas/S");
    Image* fill = w.get<Image>("Canvas/Fill");
    // The JSON lists value 250 ahead of maxValue 100, so the clamp has to hold once the whole
    // component is loaded, whatever the order of the fields.
    EXPECT_EQ(s->value(), 100); // the file's value came before its range
    struct Case {
        float set, value, fill;
    } cases[] = {{-5, 0, 0}, {25, 25, 0.25f}, {100, 100, 1}, {1e9f, 100, 1}};
    for (const Case& k : cases) {
        // Setting the value also updates the bound image at once, without a frame. The fill is the
        // position within the range: 25 of 0..100 gives 0.25.
        s->setValue(k.set);
        EXPECT_EQ(s->value(), k.value);
        EXPECT_FLOAT_EQ(fill->fillAmount(), k.fill);
    }
    // The image keeps its fill within 0..1 by itself too, so code that sets it without a slider
    // gets the same limits.
    fill->setFillAmount(1.05f);
    EXPECT_EQ(fill->fillAmount(), 1);
    fill->setFillAmount(-0.5f);
    EXPECT_EQ(fill->fillAmount(), 0);
}

TEST_F(UiFixture, TapGoesThroughRoutingAndClickCallsBindingsDirectly) {
    w.load(kScene);
    // A lies partly under B; its centre (390) is outside B (440..840), so the tap reaches A.
    EXPECT_TRUE(UiInput::tap("Canvas/A"));
    EXPECT_TRUE(UiInput::tap("Canvas/B"));
    // Unlike tap, click fires both the down and up bindings of the hold control in one call, in
    // that order.
    EXPECT_TRUE(UiInput::click("Canvas/Hold"));
    EXPECT_EQ(probe().calls, (std::vector<std::string>{"A", "B", "down", "up"}));
    w.find("Canvas/A")->SetActive(false);
    // An inactive target and an unknown path both give false, so a caller can tell that no tap
    // took place.
    EXPECT_FALSE(UiInput::tap("Canvas/A"));
    EXPECT_FALSE(UiInput::tap("Canvas/Nowhere"));
    // A tap on an object covered by another lands on the cover, like a finger.
    w.find("Canvas/A")->SetActive(true);
    // This gives A the same position and size as B, which is later in the hierarchy and so covers
    // it completely.
    w.find("Canvas/A")->transform().setLocalPosition({100, 0, 0});
    probe().calls.clear();
    // The result is true although B received the tap: it says that the tap was made, not that the
    // named object heard it.
    EXPECT_TRUE(UiInput::tap("Canvas/A"));
    EXPECT_EQ(probe().calls, std::vector<std::string>{"B"});
}

TEST_F(UiFixture, DrawListFollowsHierarchyOrderAndTweenedTransforms) {
    w.load(kScene);
    std::vector<UiDrawItem> items;
    collectUiDraw(items);
    std::vector<std::string> names;
    // The suffix tells a text item from an image item. The expected order is parent, then its
    // children, then the next sibling, so Label comes between A and B. Knob is listed although it
    // is no raycast target.
    for (const auto& d : items) names.push_back(d.object->name() + (d.kind == UiDrawItem::Kind::Text ? ":text" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Label:text", "B", "Hold", "Stick", "Knob"}));
    EXPECT_EQ(items[1].text, "Play");

    // A position tween of the transform moves the widget's rect; a scale tween grows it.
    Tweens::LocalMove(w.find("Canvas/B")->transform(), {100, 500, 0}, 0.5f);
    Tweens::Scale(w.find("Canvas/B")->transform(), 2.0f, 0.5f);
    // Both tweens last 0.5 s, so 0.6 s lets them finish. B's centre ends at x 540 + 100 = 640 and
    // y 960 - 500 = 460, and its width at 400 * 2 = 800; the central pivot keeps growth from
    // shifting the centre.
    w.seconds(0.6);
    const PixelRect r = screenRectOf(*w.find("Canvas/B"));
    EXPECT_NEAR(r.center().x, 640, 1e-3f);
    EXPECT_NEAR(r.center().y, 460, 1e-3f);
    EXPECT_NEAR(r.w, 800, 1e-3f);

    w.find("Canvas/B")->SetActive(false);
    // The vector still holds the items of the first call, B among them, so this also checks that
    // collecting replaces the old contents instead of appending.
    collectUiDraw(items);
    for (const auto& d : items) EXPECT_NE(d.object->name(), "B");
}

} // namespace jw::test
