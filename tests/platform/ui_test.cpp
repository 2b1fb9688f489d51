// The interface model: layout, presses, drop-downs, screen textures, tweens, input edges,
// sound sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"

namespace mr {
namespace {

// Drives a complete Game step by step and checks what its interface, tweens, input and sound
// sources report back. All but the easing-curve test share one fixture: a test builds objects,
// usually under a canvas, feeds input, lets game.frame() advance a sixtieth of a second, then
// reads the handler's list of pressed names or the components themselves. Fed input is taken up
// when the next frame begins, so feeding alone changes nothing yet. Local positions count from the
// centre of a 1280 by 800 reference screen with y upwards, screen rectangles from the top left
// with y downwards, so local (0, 0) is screen (640, 400).
constexpr double kFrame = 1.0 / 60.0;

// Keeps the argument of each call in order, repeats included, so a test can compare the whole list
// and catch a press that fired twice or in the wrong order. The operation is bound in the
// constructor, so it is there as soon as a button names it.
struct Handler : Component {
    std::vector<std::string> pressed;
    Handler() {
        bind("MenuMethod", [this](const Value& v) { pressed.push_back(value_text(v)); });
    }
};

// Counts the two callbacks apart, so a test can tell a press that merely went down on the texture
// from one that was also released over it.
struct TextureClicks : Component {
    int downs = 0, ups = 0;
    void on_pointer_down() override { ++downs; }
    void on_pointer_up_as_button() override { ++ups; }
};

class UiTest : public ::testing::Test {
protected:
    // The scene is booted before the objects are made, because objects made earlier would go with
    // the scene change. The handler has to exist before button() is first called, since that takes
    // the address of its object.
    UiTest() : game(config()) {
        game.scenes().registry().add("Empty", [](Game&) {});
        game.boot("Empty");
        canvas = &game.create_object("Canvas");
        canvas->add_component<Canvas>();
        handler = &game.create_object("Menu").add_component<Handler>();
    }
    // Static because it runs in the constructor's initialiser list, before any member of the
    // fixture has been built.
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    // The position is an offset from the parent, or from the shared canvas when no parent is
    // given. The order of calls matters: of two overlapping siblings the one made later lies on
    // top and takes the press. The handler receives the object's name as its argument, which is
    // why tests compare names.
    GameObject& button(const std::string& name, Vec2 pos, Vec2 size, GameObject* parent = nullptr) {
        GameObject& b = game.create_object(name, parent ? parent : canvas);
        b.transform().set_local_position({pos.x, pos.y, 0});
        b.add_component<Image>().size = size;
        auto& btn = b.add_component<Button>();
        btn.target_object = &handler->game_object();
        btn.operation = "MenuMethod";
        return b;
    }
    // Puts the press and the release into separate frames, as a slow click would arrive. No move
    // is fed between them, so the release happens at the same point. Tests about both edges
    // falling in one frame feed the input by hand instead.
    void tap(Vec2 p) {
        game.input().feed_pointer_down(p);
        game.frame(kFrame);
        game.input().feed_pointer_up();
        game.frame(kFrame);
    }
    // Leaves the caption unset, so it suits tests that look at the open state and the value rather
    // than at the text shown. The three entries give valid indices 0 to 2.
    Dropdown& dropdown(const std::string& name, Vec2 pos) {
        GameObject& o = game.create_object(name, canvas);
        o.transform().set_local_position({pos.x, pos.y, 0});
        auto& d = o.add_component<Dropdown>();
        d.size = {200, 40};
        d.options = {"ENGLISH", "GERMAN", "FRENCH"};
        return d;
    }
    // Centre of an element in reference-screen coordinates.
    static Vec2 at(const GameObject& o) {
        // The object must carry some interface element, as the result is used without a null
        // check. The rectangle comes from the transforms as they stand, so this also works before
        // the first frame has run.
        return o.get_component<UiElement>()->screen_rect().center();
    }
    Game game;
    // Both point at things that live inside the game; the fixture never deletes them. They stay
    // null until the constructor body has booted the scene.
    GameObject* canvas = nullptr;
    Handler* handler = nullptr;
};

// A parent's scale acts on its child's offset and size, but not on the parent's own offset, which
// stays at 100 and 50.
TEST_F(UiTest, LayoutAddsParentOffsetsAndScalesFromTheScreenCentre) {
    GameObject& panel = game.create_object("Panel", canvas);
    panel.transform().set_local_position({100, 50, 0});
    panel.transform().set_local_scale({2, 2, 1});
    GameObject& b = button("Play", {10, -10}, {50, 20}, &panel);
    const Rect r = b.get_component<Image>()->screen_rect();
    // Centre at (640 + 100 + 2*10, 400 - 50 - 2*(-10)) = (760, 370), size doubled.
    EXPECT_FLOAT_EQ(r.center().x, 760);
    EXPECT_FLOAT_EQ(r.center().y, 370);
    EXPECT_FLOAT_EQ(r.w, 100);
    EXPECT_FLOAT_EQ(r.h, 40);
}

TEST_F(UiTest, TurnedPanelTurnsItsChildrenAndCarriesThemRound) {
    GameObject& panel = game.create_object("Panel", canvas);
    panel.transform().set_local_position({100, 0, 0});
    panel.transform().set_local_euler_angles({0, 0, 90});  // a quarter turn anticlockwise
    GameObject& b = button("Knob", {50, 0}, {20, 10}, &panel);
    // Turns add up along the parents: 90 from the panel and -120 from the child give the -30
    // expected below. The child's own turn leaves its centre where the panel put it.
    b.transform().set_local_euler_angles({0, 0, -120});
    const auto* image = b.get_component<Image>();
    // The child's offset along the panel's x now points up the screen.
    EXPECT_NEAR(image->screen_rect().center().x, 740, 1e-3f);
    EXPECT_NEAR(image->screen_rect().center().y, 350, 1e-3f);
    EXPECT_NEAR(image->screen_rect().w, 20, 1e-3f);  // the rectangle itself stays unturned
    EXPECT_NEAR(image->screen_rotation(), -30, 1e-3f);
    EXPECT_NEAR(panel.add_component<Image>().screen_rotation(), 90, 1e-3f);
    // Screen rotation is reported in the half-turn range either side of zero, so 200 reads back as
    // 200 - 360 = -160.
    panel.transform().set_local_euler_angles({0, 0, 200});
    EXPECT_NEAR(panel.get_component<Image>()->screen_rotation(), -160, 1e-3f);
}

TEST_F(UiTest, PressCallsTheBoundHandlerWithTheButtonsName) {
    button("Play", {0, 0}, {200, 80});
    game.frame(kFrame);
    tap({640, 400});
    EXPECT_EQ(handler->pressed, std::vector<std::string>{"Play"});
    auto target = game.ui().find_pressable("Play");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->rect.center(), Vec2(640, 400));
}

// Three refusals run one after another against the same list, which is checked once at the end: a
// button switched off, a release far from where the press began, and a hidden object. Interactable
// is set back before the second case so that only the release position can be what refuses it.
TEST_F(UiTest, PressIsRefusedWhenNotInteractableInactiveOrReleasedElsewhere) {
    GameObject& b = button("Play", {0, 0}, {200, 80});
    game.frame(kFrame);
    b.get_component<Button>()->interactable = false;
    tap({640, 400});
    b.get_component<Button>()->interactable = true;
    game.input().feed_pointer_down({640, 400});
    game.frame(kFrame);
    game.input().feed_pointer_move({10, 10});
    game.input().feed_pointer_up();
    game.frame(kFrame);
    b.set_active(false);
    tap({640, 400});
    EXPECT_TRUE(handler->pressed.empty());
    // A hidden button cannot be looked up either, so a caller must test the result before using
    // its rectangle.
    EXPECT_FALSE(game.ui().find_pressable("Play"));
}

TEST_F(UiTest, TopmostElementTakesThePressAndLabelsLetItThrough) {
    button("Below", {0, 0}, {200, 80});
    GameObject& label = game.create_object("Caption", canvas);
    label.add_component<Label>().size = {400, 200};
    // Made last, so it lies over both the label and the first button. It spans x 590 to 690, while
    // the first button spans 540 to 740.
    button("Above", {0, 0}, {100, 40});
    game.frame(kFrame);
    tap({640, 400});
    // x = 720 lies beyond the upper button but still within the lower one. The label, 400 wide,
    // covers this point too and lies over the lower button, so the press arrives only if labels
    // are passed over.
    tap({640 + 80, 400});
    EXPECT_EQ(handler->pressed, (std::vector<std::string>{"Above", "Below"}));
}

TEST_F(UiTest, ScreenTexturesLieOverCanvasesAndGetPointerCallbacks) {
    button("Play", {0, 0}, {200, 80});
    GameObject& ok = game.create_object("OkBtn");
    auto& tex = ok.add_component<ScreenTexture>();
    // The inset counts y from the bottom, the resulting rectangle from the top: 800 - 350 - 100 =
    // 350. The square is centred vertically, so both ways give the same numbers, and the
    // find_pressable check below compares equal.
    tex.pixel_inset = {590, 350, 100, 100};  // from the bottom-left: centre (640, 400)
    auto& clicks = ok.add_component<TextureClicks>();
    game.frame(kFrame);
    tap({640, 400});
    EXPECT_EQ(clicks.downs, 1);
    EXPECT_EQ(clicks.ups, 1);
    // The canvas button lies at the same point, so an empty list proves that the texture kept the
    // press to itself.
    EXPECT_TRUE(handler->pressed.empty());
    EXPECT_EQ(game.ui().find_pressable("OkBtn")->rect, (Rect{590, 350, 100, 100}));
}

TEST_F(UiTest, DropdownOpensAndPicksAnEntry) {
    GameObject& d = game.create_object("Languages", canvas);
    auto& dd = d.add_component<Dropdown>();
    dd.size = {200, 40};
    dd.options = {"ENGLISH", "GERMAN", "FRENCH"};
    GameObject& cap = game.create_object("Caption", &d);
    dd.caption = &cap.add_component<Label>();
    int changed = -1;
    dd.on_value_changed = [&](int v) { changed = v; };
    // Three entries give 2 as the highest index, so 7 becomes 2 and the caption follows at once,
    // without a frame.
    dd.set_value(7);  // clamped to the entries
    EXPECT_EQ(dd.value(), 2);
    EXPECT_EQ(dd.caption->text, "FRENCH");
    game.frame(kFrame);
    tap({640, 400});
    EXPECT_TRUE(dd.expanded);
    // The entry's rectangle is asked from the drop-down itself, so the test does not depend on how
    // the list is laid out.
    tap(dd.option_rect(1).center());
    EXPECT_FALSE(dd.expanded);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(dd.shown_text(), "GERMAN");
}

// When down, move and up all arrive before one frame, the release must be judged by where the
// pointer was at that moment, not by its position when the frame starts. Judging by the last
// position would press B or nothing in the second case.
TEST_F(UiTest, AReleaseCountsWhereThePointerWentUpWhenAllComesInOneFrame) {
    struct Case {
        const char* name;
        std::function<void(Input&, Vec2 a, Vec2 b)> feed;
        std::vector<std::string> pressed;
    };
    const Case cases[] = {
        {"down on A, dragged to B and released there",
         [](Input& in, Vec2 a, Vec2 b) {
             in.feed_pointer_down(a);
             in.feed_pointer_move(b);
             in.feed_pointer_move(b);  // the window sends a release as move then up
             in.feed_pointer_up();
         },
         {}},
        {"clicked on A, then moved away",
         [](Input& in, Vec2 a, Vec2 b) {
             in.feed_pointer_down(a);
             in.feed_pointer_move(a);
             in.feed_pointer_up();
             in.feed_pointer_move(b);
         },
         {"A"}},
    };
    const Vec2 a = at(button("A", {-300, 0}, {200, 80}));
    const Vec2 b = at(button("B", {300, 0}, {200, 80}));
    game.frame(kFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler->pressed.clear();
        c.feed(game.input(), a, b);
        // Runs more frames than a click needs, so that a press delivered late, or a second one,
        // would also show up in the list.
        for (int i = 0; i < 4; ++i) game.frame(kFrame);
        EXPECT_EQ(handler->pressed, c.pressed);
    }
}

// An element without area must not catch presses, although its centre is exactly where the pointer
// is. A negative scale still covers an area: -1 on a width of 200 spans the same 200 units, so the
// test must not simply look for a positive size.
TEST_F(UiTest, AButtonScaledToNothingLetsPressesThroughAndAMirroredOneTakesThem) {
    struct Case {
        Vec3 scale;
        const char* pressed;
    };
    const Case cases[] = {
        {{0, 0, 1}, "Below"},   // before a pop-in
        {{0, 1, 1}, "Below"},   // flat
        {{-1, 1, 1}, "Above"},  // mirrored
        {{-1, -1, 1}, "Above"},
    };
    button("Below", {0, 0}, {400, 200});
    GameObject& above = button("Above", {0, 0}, {200, 80});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed + std::string(" at scale x ") + std::to_string(c.scale.x));
        above.transform().set_local_scale(c.scale);
        handler->pressed.clear();
        // A frame runs between the change of scale and the tap, so the press is judged against the
        // new scale.
        game.frame(kFrame);
        tap({640, 400});
        EXPECT_EQ(handler->pressed, std::vector<std::string>{c.pressed});
    }
}

TEST_F(UiTest, AnOpenListClosesWhenHiddenDisabledPressedOutsideOrAnotherOpens) {
    Dropdown& languages = dropdown("Languages", {-300, 0});
    Dropdown& controls = dropdown("Controls", {300, 0});
    button("Play", {0, -300}, {200, 80});
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // Each case starts with the first list open and must leave it closed. The hiding and disabling
    // cases switch it back on before the check, so a list that merely went out of sight and came
    // back open would fail.
    const Case cases[] = {
        {"hidden and shown again",
         [&] {
             languages.game_object().set_active(false);
             game.frame(kFrame);
             languages.game_object().set_active(true);
             game.frame(kFrame);
         }},
        {"disabled and enabled again",
         [&] {
             languages.set_enabled(false);
             game.frame(kFrame);
             languages.set_enabled(true);
             game.frame(kFrame);
         }},
        {"a press on a button elsewhere", [&] { tap(at(*game.find("Play"))); }},
        {"a press on nothing",
         [&] {
             tap({1270, 10});
         }},
        {"another list opens", [&] { tap(at(controls.game_object())); }},
    };
    game.frame(kFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the second list so that the last case really opens it rather than finding it
        // open. That case comes last on purpose: the checks after the loop need this list to be
        // open still.
        controls.expanded = false;
        tap(at(languages.game_object()));
        ASSERT_TRUE(languages.expanded);
        c.act();
        EXPECT_FALSE(languages.expanded);
    }
    EXPECT_TRUE(controls.expanded);
    // A press on the open list's own entry still picks it.
    tap(controls.option_rect(2).center());
    EXPECT_EQ(controls.value(), 2);
}

TEST_F(UiTest, ANestedCanvasOwnsItsElementsAndHidesThemWhenDisabled) {
    button("Below", {0, 0}, {400, 200});
    GameObject& popup = game.create_object("Popup", canvas);
    auto& inner_canvas = popup.add_component<Canvas>();
    GameObject& inner = button("Inner", {0, 0}, {200, 80}, &popup);
    // Counts rather than searches, because an element below two canvases could be listed once for
    // each of them. One is right while both canvases are on, none as soon as either is off.
    const auto listed = [&] {
        const auto all = game.ui().canvas_elements();
        return std::count(all.begin(), all.end(), inner.get_component<UiElement>());
    };
    game.frame(kFrame);
    EXPECT_EQ(listed(), 1);
    tap({640, 400});
    EXPECT_EQ(handler->pressed, std::vector<std::string>{"Inner"});

    // First the inner canvas is switched off, then the outer one, each alone. The outer case shows
    // that a nested canvas depends on its parents and not just on its own switch.
    for (Canvas* off : {&inner_canvas, canvas->get_component<Canvas>()}) {
        handler->pressed.clear();
        off->set_enabled(false);
        game.frame(kFrame);
        EXPECT_EQ(listed(), 0);
        tap({640, 400});
        // Only the inner button's absence is checked, since with the inner canvas off the button
        // beneath may rightly take the tap.
        EXPECT_TRUE(std::find(handler->pressed.begin(), handler->pressed.end(), "Inner") ==
                    handler->pressed.end());
        // Switched back on so that the next round tests the other canvas by itself.
        off->set_enabled(true);
    }
}

// The inner button is a child of one that fills the screen and would log its own name. An empty
// list therefore means that the blocked button stopped the press instead of passing it on to its
// parent.
TEST_F(UiTest, AButtonThatCannotBePressedSwallowsThePress) {
    GameObject& dimmer = button("Dimmer", {0, 0}, {1280, 800});  // catches stray presses
    Button& yes = *button("Yes", {0, 0}, {200, 80}, &dimmer).get_component<Button>();
    const std::function<void(bool)> blockers[] = {
        [&](bool off) { yes.interactable = !off; },
        [&](bool off) { yes.set_enabled(!off); },
    };
    for (const auto& block : blockers) {
        block(true);
        game.frame(kFrame);
        tap({640, 400});
        EXPECT_TRUE(handler->pressed.empty());
        block(false);
    }
    // With both blocks lifted the same tap must work again, which shows that the blocks left
    // nothing behind.
    game.frame(kFrame);
    tap({640, 400});
    EXPECT_EQ(handler->pressed, std::vector<std::string>{"Yes"});
}

// The icon has an image but no button, so a press on it belongs to the nearest button above it in
// the tree. Down and up are compared by that button, not by the element hit, which is why either
// order of icon and background counts.
TEST_F(UiTest, APressMayGoDownAndUpOnDifferentPartsOfOneButton) {
    GameObject& play = button("Play", {0, 0}, {300, 80});
    GameObject& icon = game.create_object("Icon", &play);
    icon.transform().set_local_position({-100, 0, 0});
    icon.add_component<Image>().size = {60, 60};
    button("Other", {0, -200}, {300, 80});
    // The icon's centre is at x = 540 and spans 510 to 570; x = 740 is clear of it but still
    // inside the button, which spans 490 to 790.
    const Vec2 on_icon = at(icon), on_play = {740, 400}, on_other = at(*game.find("Other"));
    struct Case {
        Vec2 down, up;
        std::vector<std::string> pressed;
    };
    const Case cases[] = {
        {on_icon, on_play, {"Play"}},
        {on_play, on_icon, {"Play"}},
        {on_icon, on_other, {}},
    };
    game.frame(kFrame);
    for (const Case& c : cases) {
        handler->pressed.clear();
        game.input().feed_pointer_down(c.down);
        game.frame(kFrame);
        game.input().feed_pointer_move(c.up);
        game.frame(kFrame);
        game.input().feed_pointer_up();
        game.frame(kFrame);
        EXPECT_EQ(handler->pressed, c.pressed);
    }
}

// Calls begin_frame() directly to look at the state between two frames. A key that goes down and
// up before one frame is spread over two: the first reports the press and the key as held, the
// second the release. Taking up both at once would hide a quick tap from code that asks whether
// the key is held.
TEST_F(UiTest, InputEdgesNeverGetLostWithinOneFrame) {
    Input& in = game.input();
    in.feed_key_down("back");
    in.feed_key_up("back");
    in.begin_frame();
    EXPECT_TRUE(in.back_pressed());
    EXPECT_TRUE(in.key("back"));
    in.begin_frame();
    EXPECT_FALSE(in.back_pressed());
    EXPECT_TRUE(in.key_up("back"));
    EXPECT_FALSE(in.key("back"));
}

TEST(Ease, CurvesStartAndEndAtTheirEnds) {
    for (Ease e : {Ease::linear, Ease::out_elastic, Ease::in_quart}) {
        EXPECT_FLOAT_EQ(ease(e, 0), 0);
        EXPECT_FLOAT_EQ(ease(e, 1), 1);
    }
    // The fourth power of one half: 0.5 * 0.5 * 0.5 * 0.5 = 0.0625.
    EXPECT_FLOAT_EQ(ease(Ease::in_quart, 0.5f), 0.0625f);
    EXPECT_GT(ease(Ease::out_elastic, 0.2f), 1.0f);  // overshoots before settling
}

TEST_F(UiTest, TweensRunOnScaledTimeAndCanBeStopped) {
    GameObject& o = game.create_object("Zoom", canvas);
    auto& img = o.add_component<Image>();
    game.tweens().scale_to(o, {2, 2, 2}, 1.0f);
    game.tweens().fade_to(o, 0.0f, 1.0f);
    // Thirty frames are half of the one-second tween, so a scale going from 1 to 2 stands near 1.5
    // and an alpha going from 1 to 0 near 0.5. The tolerance of 0.02 leaves room for one frame's
    // step of about 0.0167.
    for (int i = 0; i < 30; ++i) game.frame(kFrame);
    EXPECT_NEAR(o.transform().local_scale().x, 1.5f, 0.02f);
    // Frames keep running while scaled time stands still, so the tweens must hold their values for
    // that whole second.
    game.time().set_time_scale(0);
    for (int i = 0; i < 60; ++i) game.frame(kFrame);
    EXPECT_NEAR(o.transform().local_scale().x, 1.5f, 0.02f);
    EXPECT_NEAR(img.color.a, 0.5f, 0.02f);
    game.time().set_time_scale(1);
    // Stopping leaves the object where the tween had brought it; it neither jumps to the end nor
    // goes back to the start.
    game.tweens().stop_all(o);
    for (int i = 0; i < 60; ++i) game.frame(kFrame);
    EXPECT_NEAR(o.transform().local_scale().x, 1.5f, 0.02f);
    EXPECT_EQ(game.tweens().count(o), 0u);
}

// The tweens are started in the order b, a, c. The middle one lasts 0.01 s, less than a frame of
// about 0.0167 s, so it ends in the first frame, and its callback removes an earlier tween and
// adds a new one while the tweens are still being stepped. The last one must be stepped in that
// frame all the same.
TEST_F(UiTest, ATweenEndingMayStopOthersWithoutSkippingTheRest) {
    GameObject& a = game.create_object("A", canvas);
    GameObject& b = game.create_object("B", canvas);
    GameObject& c = game.create_object("C", canvas);
    game.tweens().move_local_to(b, {10, 0, 0}, 10.0f);
    game.tweens().move_local_to(a, {1, 0, 0}, 0.01f).on_complete = [&] {
        game.tweens().stop_all(b);
        game.tweens().move_local_to(a, {0, 0, 0}, 1.0f);  // starts on the next frame
    };
    game.tweens().move_local_to(c, {10, 0, 0}, 1.0f);
    game.frame(kFrame);
    // One frame of a one-second move over 10 units covers about 0.167, so a value above 0.1 shows
    // that this tween was not skipped.
    EXPECT_GT(c.transform().local_position().x, 0.1f);
    EXPECT_FLOAT_EQ(a.transform().local_position().x, 1.0f);
    EXPECT_EQ(game.tweens().count(b), 0u);
    // The stopped tween may already have moved its object in the first frame, so its position is
    // noted here and must then stay put.
    const float b_at = b.transform().local_position().x;
    game.frame(kFrame);
    EXPECT_FLOAT_EQ(b.transform().local_position().x, b_at);
    EXPECT_LT(a.transform().local_position().x, 1.0f);
}

// One fade drives five kinds of element on a single object. Each must start from its own alpha, so
// after half the time each stands at half of its own value, for example 0.8 at 0.4, rather than
// all at one shared value.
TEST_F(UiTest, AFadeTakesEveryElementFromItsOwnAlpha) {
    GameObject& o = game.create_object("Banner", canvas);
    o.add_component<Image>().color.a = 1.0f;
    o.add_component<Label>().color.a = 0.5f;
    o.add_component<ScreenTexture>().color.a = 0.8f;
    o.add_component<ScreenText>().color.a = 0.4f;
    o.add_component<MeshRenderer>().color.a = 0.6f;
    const auto alphas = [&] {
        return std::vector<float>{
            o.get_component<Image>()->color.a, o.get_component<Label>()->color.a,
            o.get_component<ScreenTexture>()->color.a, o.get_component<ScreenText>()->color.a,
            o.get_component<MeshRenderer>()->color.a};
    };
    game.tweens().fade_to(o, 0.0f, 1.0f);
    for (int i = 0; i < 30; ++i) game.frame(kFrame);
    const std::vector<float> halves = {0.5f, 0.25f, 0.4f, 0.2f, 0.3f};
    const auto half = alphas();
    for (std::size_t i = 0; i < halves.size(); ++i) EXPECT_NEAR(half[i], halves[i], 0.01f) << i;
    // Seventy frames in all go past the end of the fade. The final value must be exactly zero, so
    // the last step has to land on the target rather than near it.
    for (int i = 0; i < 40; ++i) game.frame(kFrame);
    EXPECT_EQ(alphas(), std::vector<float>(5, 0.0f));
}

// The reference to a running tween must stay valid while others are added and removed. Storage
// that moved its tweens as it grew or shrank would leave the reference dangling, and the new
// duration would be written elsewhere.
TEST_F(UiTest, ATweenCanBeAdjustedAfterOthersStartAndStop) {
    GameObject& a = game.create_object("A", canvas);
    GameObject& b = game.create_object("B", canvas);
    game.tweens().move_local_to(b, {10, 0, 0}, 1.0f);
    Tween& slow = game.tweens().move_local_to(a, {10, 0, 0}, 1.0f);
    for (int i = 0; i < 64; ++i) game.tweens().fade_to(b, 0.0f, 1.0f);
    game.tweens().stop_all(b);
    slow.duration = 2.0f;
    EXPECT_EQ(game.tweens().size(), 1u);
    for (int i = 0; i < 30; ++i) game.frame(kFrame);
    // With the duration doubled to 2 s, half a second is a quarter of the way: 10 * 0.25 = 2.5.
    // The other object never moved, because its tweens were stopped before any frame ran.
    EXPECT_NEAR(a.transform().local_position().x, 2.5f, 0.05f);
    EXPECT_FLOAT_EQ(b.transform().local_position().x, 0.0f);
}

TEST_F(UiTest, ASoundSourceFallsSilentWhenHiddenOrDisabled) {
    GameObject& o = game.create_object("Engine");
    auto& source = o.add_component<AudioSource>();
    source.clip = "engine";
    // Looping keeps the clip from ending by itself, so silence below can be put down to the
    // switch.
    source.loop = true;
    struct Case {
        const char* name;
        std::function<void(bool)> set_off;
    };
    const Case cases[] = {
        {"object hidden", [&](bool off) { o.set_active(!off); }},
        {"source disabled", [&](bool off) { source.set_enabled(!off); }},
    };
    game.frame(kFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.play();
        ASSERT_TRUE(source.is_playing());
        c.set_off(true);
        // Checked before the next frame, since the sound must stop with the switch itself and not
        // at the following update.
        EXPECT_FALSE(source.is_playing());
        game.frame(kFrame);
        source.play();  // a silent source stays silent
        c.set_off(false);
        game.frame(kFrame);
        EXPECT_FALSE(source.is_playing());  // stopped, not paused
    }
}

// Listeners hear of changes in what is audible, not of calls. A one-shot tells its start, marked
// as such, and no stop follows it here, not even when its object is hidden.
TEST_F(UiTest, SoundEventsTellAudibleStartsAndStopsOnly) {
    GameObject& o = game.create_object("Horn");
    auto& source = o.add_component<AudioSource>();
    source.clip = "horn";
    game.frame(kFrame);
    std::vector<std::string> heard;
    game.sound_events().add_listener([&](const SoundEvent& e) {
        heard.push_back(std::string(e.kind == SoundEvent::Kind::started ? "start " : "stop ") +
                        e.clip + (e.one_shot ? " once" : "") + " on " + e.object->name());
        EXPECT_EQ(e.source, &source);
    });
    source.play();
    source.stop();
    source.stop();  // already silent: nothing to tell
    source.play_one_shot("coin");
    source.clip = "";
    source.play();  // no clip: nothing plays
    source.clip = "horn";
    o.set_active(false);
    source.play();  // a hidden source stays silent
    const std::vector<std::string> want = {"start horn on Horn", "stop horn on Horn",
                                           "start coin once on Horn"};
    EXPECT_EQ(heard, want);
}

TEST_F(UiTest, PunchReturnsToItsStart) {
    GameObject& o = game.create_object("Punch", canvas);
    game.tweens().punch_scale(o, {0.3f, 0.3f, 0}, 0.5f);
    // Ten of the punch's thirty frames are still on the way, so the scale must differ from 1;
    // forty frames in all are past its end. The tolerance allows for rounding on the way back.
    for (int i = 0; i < 10; ++i) game.frame(kFrame);
    EXPECT_NE(o.transform().local_scale().x, 1.0f);
    for (int i = 0; i < 30; ++i) game.frame(kFrame);
    EXPECT_NEAR(o.transform().local_scale().x, 1.0f, 1e-4f);
}

TEST_F(UiTest, AButtonRunsItsFurtherOperationsAfterItsOwnInOrder) {
    // Binds one operation that takes the button's name and one that takes nothing; both kinds can
    // be named by a button.
    struct Popup : Component {
        std::vector<std::string> calls;
        Popup() {
            bind("Click", [this](const Value& v) { calls.push_back("Click " + value_text(v)); });
            bind("Hide", [this] { calls.push_back("Hide"); });
        }
    };
    auto& popup = game.create_object("Popup").add_component<Popup>();
    GameObject& close = button("Close", {0, 0}, {100, 100});
    Button& b = *close.get_component<Button>();
    // Points the button away from the fixture's handler, so its presses arrive at this component
    // instead.
    b.target_object = &popup.game_object();
    b.operation = "Click";
    b.then = {"Hide", "Missing"};
    game.frame(kFrame);
    tap({640, 400});
    EXPECT_EQ(popup.calls, (std::vector<std::string>{"Click Close", "Hide"}));
    // An operation the target lacks is named in the log; the others still ran.
    EXPECT_TRUE(game.log().contains("no operation \"Missing\""));
}

// The scale the object had when the call was made is the target, so it must be right beforehand.
// The tween lasts 18 frames and 21 are run, after which the scale must equal the old one exactly.
TEST_F(UiTest, ScaleFromStartsAtOnceAndEndsOnTheScaleTheObjectHad) {
    GameObject& o = game.create_object("Star", canvas);
    o.transform().set_local_scale({2, 2, 1});
    game.tweens().scale_from(o, {5, 5, 1}, 0.3f);
    // At the given scale before any frame, so it never shows a frame at its own size.
    EXPECT_EQ(o.transform().local_scale(), Vec3(5, 5, 1));
    game.frame(kFrame);
    const float first = o.transform().local_scale().x;
    EXPECT_LT(first, 5.0f);
    EXPECT_GT(first, 2.0f);
    for (int i = 0; i < 20; ++i) game.frame(kFrame);
    EXPECT_EQ(o.transform().local_scale(), Vec3(2, 2, 1));
    EXPECT_EQ(game.tweens().count(o), 0u);
}

TEST_F(UiTest, RotateTweensTurnTheShorterWayRound) {
    struct Case {
        float start, to;
    };
    // Angles read back in [0, 360): a turn from 350 to 10 passes 0, one from 10 to -10
    // passes 0 the other way, and one back from -10 (read as 350) to 0 does not spin.
    const Case cases[] = {{350, 10}, {10, -10}, {-10, 0}, {0, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.to);
        // A new object for each case, so no turn is left over from the one before.
        GameObject& o = game.create_object("Wheel", canvas);
        o.transform().set_local_euler_angles({0, 0, c.start});
        game.tweens().rotate_to(o, {0, 0, c.to}, 1.0f);
        // Tracks the largest angle between the start and the current pose. The end pose alone
        // could not tell the two ways round apart, but the long way from 350 to 10 would pass far
        // more than 20 degrees from the start.
        float widest = 0;
        const Quat from = o.transform().local_rotation();
        for (int i = 0; i < 70; ++i) {
            game.frame(kFrame);
            const float turned = glm::degrees(
                glm::angle(glm::normalize(glm::inverse(from) * o.transform().local_rotation())));
            widest = std::max(widest, turned);
        }
        // The shorter way in degrees: from 350 to 10 the difference is 340, more than 180, so 360
        // - 340 = 20 is expected. From 0 to 90 it stays 90.
        const float want = std::abs(c.to - c.start) > 180 ? 360 - std::abs(c.to - c.start)
                                                          : std::abs(c.to - c.start);
        EXPECT_NEAR(widest, want, 0.5f);
        // Compares the angles as directions: a target of -10 reads back as 350, the difference is
        // 360 and its remainder 0.
        EXPECT_NEAR(std::remainder(o.transform().local_euler_angles().z - c.to, 360.0f), 0.0f,
                    0.01f);
    }
}

}  // namespace
}  // namespace mr
