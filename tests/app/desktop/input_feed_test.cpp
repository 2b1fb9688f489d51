// The window's input handed to the game after a script: what the script holds stays held
// through the drawn frames, and the window's own presses and drags still arrive.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/desktop/input_feed.h"
#include "app/desktop/scene_frame.h"
#include "app/headless/runner.h"
#include "level/bus_controller.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace mr::desktop {
namespace {

struct HoldCase {
    const char* name;
    const char* script;  // holds the accelerator after the test ground has loaded
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

class InputFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::filesystem::temp_directory_path() /
                ("mr-input-feed-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(data_);
        headless::RunOptions o;
        o.data_dir = data_;
        o.echo_log = false;
        runner_ = std::make_unique<headless::Runner>(o, [](Game& g) { game::register_game(g); });
    }
    void TearDown() override {
        runner_.reset();
        std::filesystem::remove_all(data_);
    }
    void play(const std::string& script) {
        std::ostringstream out, err;
        ASSERT_EQ(runner_->run_script(script, out, err), 0) << err.str();
    }
    // Draws `frames` window frames as the window loop does, each with `in`'s events.
    void window_frames(InputFeed& feed, const InputFrame& in, int frames) {
        for (int i = 0; i < frames; ++i) {
            feed.feed(runner_->game(), i == 0 ? in : InputFrame{});
            runner_->game().frame(headless::Runner::kFrameTime);
        }
    }
    bool accelerator_pressed() {
        auto* bus = game::BusController::active(runner_->game());
        return bus && bus->on_screen().accelerator().pressed;
    }
    // Whether the drawn frame shows the accelerator pedal pressed in (darker).
    bool pedal_drawn_pressed() {
        for (const UiItem& item : SceneFrameBuilder().build(runner_->game()).ui) {
            if (const auto* q = std::get_if<UiQuad>(&item);
                q && q->texture == "ui/pedal_accelerator.png")
                return q->colour.r < 0.8f;
        }
        ADD_FAILURE() << "no accelerator pedal drawn";
        return false;
    }

    std::filesystem::path data_;
    std::unique_ptr<headless::Runner> runner_;
};

class HeldByScript : public InputFeedTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HeldByScript, ThePedalStaysPressedThroughTheDrawnFrames) {
    play(std::string("set SelectedBusNo 1\nload TestGround\nframes 10\n") + GetParam().script +
         "frames 5\n");
    ASSERT_TRUE(accelerator_pressed());
    // A new window on a virtual display: the display's pointer arrives over its centre,
    // without a button held, and a key unrelated to driving goes by.
    InputFrame first;
    first.pointer.push_back({PointerPhase::move, {640, 400}, false});
    first.keys.push_back({"x", true, false});
    first.keys.push_back({"x", false, false});
    InputFeed feed;
    window_frames(feed, first, 30);
    EXPECT_TRUE(accelerator_pressed());
    EXPECT_TRUE(pedal_drawn_pressed());
}

// The accelerator pedal's centre is at (1200, 650) on the reference screen.
INSTANTIATE_TEST_SUITE_P(Holds, HeldByScript,
                         ::testing::Values(HoldCase{"Pointer", "pointer-down 1200 650\n"},
                                           HoldCase{"ExtraFinger", "touch-down 4 1200 650\n"},
                                           HoldCase{"Key", "hold up\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputFeedTest, TheWindowsOwnPressAndDragStillArrive) {
    play("set SelectedBusNo 1\nload TestGround\nframes 10\n");
    EXPECT_FALSE(pedal_drawn_pressed());
    InputFeed feed;
    InputFrame down;
    down.pointer.push_back({PointerPhase::down, {1200, 650}, false});
    window_frames(feed, down, 5);
    EXPECT_TRUE(accelerator_pressed());
    EXPECT_TRUE(pedal_drawn_pressed());
    InputFrame drag_off;  // dragged off the pedal with the button still held
    drag_off.pointer.push_back({PointerPhase::move, {900, 300}, false});
    window_frames(feed, drag_off, 5);
    EXPECT_FALSE(accelerator_pressed());
    InputFrame back;
    back.pointer.push_back({PointerPhase::move, {1200, 640}, false});
    window_frames(feed, back, 5);
    EXPECT_TRUE(accelerator_pressed());
    InputFrame up;
    up.pointer.push_back({PointerPhase::up, {1200, 640}, false});
    window_frames(feed, up, 5);
    EXPECT_FALSE(accelerator_pressed());
    EXPECT_FALSE(pedal_drawn_pressed());
    EXPECT_FALSE(runner_->game().input().pointer_held());
}

}  // namespace
}  // namespace mr::desktop

namespace mr::desktop {
namespace {

// The controller's left stick walks the driver in the driver walk-in: its Y reaches the
// game, and a controller that goes away leaves nothing held.
TEST(InputFeedStick, TheLeftStickWalksTheDriver) {
    GameConfig config;
    config.echo_log = false;
    Game game(std::move(config));
    game::register_game(game);
    game.prefs().set_int("IntroLevelIsDone", 1);
    ASSERT_TRUE(game.boot("DriverScene"));
    for (int i = 0; i < 15; ++i) game.frame(1.0 / 60);
    GameObject* driver = game.find("driver");
    ASSERT_NE(driver, nullptr);
    const Vec3 before = driver->transform().position();

    InputFeed feed;
    InputFrame in;
    in.controller = controller_axes(0.0f, 0.0f, 0.0f);
    in.controller.stick_y = 1.0f;  // pushed down: the driver walks along +X
    for (int i = 0; i < 20; ++i) {
        feed.feed(game, in);
        game.frame(1.0 / 60);
    }
    EXPECT_FLOAT_EQ(game.input().axis("stick_y"), 1.0f);
    const Vec3 walked = driver->transform().position() - before;
    EXPECT_GT(walked.x, 0.5f);
    EXPECT_NEAR(walked.z, 0.0f, 0.05f);

    feed.feed(game, InputFrame{});
    game.frame(1.0 / 60);
    EXPECT_EQ(game.input().axis("stick_y"), 0.0f);
}

}  // namespace
}  // namespace mr::desktop
