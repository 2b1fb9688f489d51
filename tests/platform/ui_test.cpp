// The interface model: layout, presses, drop-downs, screen textures, tweens, input edges.

#include <gtest/gtest.h>

#include "platform/game.h"

namespace mr {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Handler : Component {
    std::vector<std::string> pressed;
    Handler() {
        bind("MenuMethod", [this](const Value& v) { pressed.push_back(value_text(v)); });
    }
};

struct TextureClicks : Component {
    int downs = 0, ups = 0;
    void on_pointer_down() override { ++downs; }
    void on_pointer_up_as_button() override { ++ups; }
};

class UiTest : public ::testing::Test {
protected:
    UiTest() : game(config()) {
        game.scenes().registry().add("Empty", [](Game&) {});
        game.boot("Empty");
        canvas = &game.create_object("Canvas");
        canvas->add_component<Canvas>();
        handler = &game.create_object("Menu").add_component<Handler>();
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    GameObject& button(const std::string& name, Vec2 pos, Vec2 size, GameObject* parent = nullptr) {
        GameObject& b = game.create_object(name, parent ? parent : canvas);
        b.transform().set_local_position({pos.x, pos.y, 0});
        b.add_component<Image>().size = size;
        auto& btn = b.add_component<Button>();
        btn.target_object = &handler->game_object();
        btn.operation = "MenuMethod";
        return b;
    }
    void tap(Vec2 p) {
        game.input().feed_pointer_down(p);
        game.frame(kFrame);
        game.input().feed_pointer_up();
        game.frame(kFrame);
    }
    Game game;
    GameObject* canvas = nullptr;
    Handler* handler = nullptr;
};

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

TEST_F(UiTest, PressCallsTheBoundHandlerWithTheButtonsName) {
    button("Play", {0, 0}, {200, 80});
    game.frame(kFrame);
    tap({640, 400});
    EXPECT_EQ(handler->pressed, std::vector<std::string>{"Play"});
    auto target = game.ui().find_pressable("Play");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->rect.center(), Vec2(640, 400));
}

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
    EXPECT_FALSE(game.ui().find_pressable("Play"));
}

TEST_F(UiTest, TopmostElementTakesThePressAndLabelsLetItThrough) {
    button("Below", {0, 0}, {200, 80});
    GameObject& label = game.create_object("Caption", canvas);
    label.add_component<Label>().size = {400, 200};
    button("Above", {0, 0}, {100, 40});
    game.frame(kFrame);
    tap({640, 400});
    tap({640 + 80, 400});
    EXPECT_EQ(handler->pressed, (std::vector<std::string>{"Above", "Below"}));
}

TEST_F(UiTest, ScreenTexturesLieOverCanvasesAndGetPointerCallbacks) {
    button("Play", {0, 0}, {200, 80});
    GameObject& ok = game.create_object("OkBtn");
    auto& tex = ok.add_component<ScreenTexture>();
    tex.pixel_inset = {590, 350, 100, 100};  // from the bottom-left: centre (640, 400)
    auto& clicks = ok.add_component<TextureClicks>();
    game.frame(kFrame);
    tap({640, 400});
    EXPECT_EQ(clicks.downs, 1);
    EXPECT_EQ(clicks.ups, 1);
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
    dd.set_value(7);  // clamped to the entries
    EXPECT_EQ(dd.value(), 2);
    EXPECT_EQ(dd.caption->text, "FRENCH");
    game.frame(kFrame);
    tap({640, 400});
    EXPECT_TRUE(dd.expanded);
    tap(dd.option_rect(1).center());
    EXPECT_FALSE(dd.expanded);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(dd.shown_text(), "GERMAN");
}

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
    EXPECT_FLOAT_EQ(ease(Ease::in_quart, 0.5f), 0.0625f);
    EXPECT_GT(ease(Ease::out_elastic, 0.2f), 1.0f);  // overshoots before settling
}

TEST_F(UiTest, TweensRunOnScaledTimeAndCanBeStopped) {
    GameObject& o = game.create_object("Zoom", canvas);
    auto& img = o.add_component<Image>();
    game.tweens().scale_to(o, {2, 2, 2}, 1.0f);
    game.tweens().fade_to(o, 0.0f, 1.0f);
    for (int i = 0; i < 30; ++i) game.frame(kFrame);
    EXPECT_NEAR(o.transform().local_scale().x, 1.5f, 0.02f);
    game.time().set_time_scale(0);
    for (int i = 0; i < 60; ++i) game.frame(kFrame);
    EXPECT_NEAR(o.transform().local_scale().x, 1.5f, 0.02f);
    EXPECT_NEAR(img.color.a, 0.5f, 0.02f);
    game.time().set_time_scale(1);
    game.tweens().stop_all(o);
    for (int i = 0; i < 60; ++i) game.frame(kFrame);
    EXPECT_NEAR(o.transform().local_scale().x, 1.5f, 0.02f);
    EXPECT_EQ(game.tweens().count(o), 0u);
}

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
    EXPECT_GT(c.transform().local_position().x, 0.1f);
    EXPECT_FLOAT_EQ(a.transform().local_position().x, 1.0f);
    EXPECT_EQ(game.tweens().count(b), 0u);
    const float b_at = b.transform().local_position().x;
    game.frame(kFrame);
    EXPECT_FLOAT_EQ(b.transform().local_position().x, b_at);
    EXPECT_LT(a.transform().local_position().x, 1.0f);
}

TEST_F(UiTest, PunchReturnsToItsStart) {
    GameObject& o = game.create_object("Punch", canvas);
    game.tweens().punch_scale(o, {0.3f, 0.3f, 0}, 0.5f);
    for (int i = 0; i < 10; ++i) game.frame(kFrame);
    EXPECT_NE(o.transform().local_scale().x, 1.0f);
    for (int i = 0; i < 30; ++i) game.frame(kFrame);
    EXPECT_NEAR(o.transform().local_scale().x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace mr
