// The HUD of the test level: drive and reverse, indicators blinking on the shared counter,
// the headlights of the bus in use, the pause panel (resume, home, retry), the back key
// gated by "CanClickPause", the window's keys, and the drag pad.

#include <gtest/gtest.h>

#include <string>

#include "level/in_game_ui_controller.h"
#include "level/new_touch.h"
#include "level_frame_fixture.h"
#include "platform/media.h"
#include "platform/render_components.h"

namespace mr::game {
namespace {

using testing::FrameTest;

// The test level with the objective dismissed: the level runs, the HUD shows.
class Hud : public FrameTest {
protected:
    void SetUp() override { start_level(); }
    void start_level() {
        boot("TestLevel");
        press("Okbtn2");
        ASSERT_TRUE(shown("Buttons2"));
    }
    InGameUiController& hud() { return *game.find("HUD")->get_component<InGameUiController>(); }
    float intensity(const std::string& light) {
        return game.find(light)->get_component<Light>()->intensity;
    }
};

TEST_F(Hud, DriveAndReverseButtonsSetTheDirectionAndItsIcons) {
    EXPECT_EQ(pref(keys::kDriveMode), drive_mode::kDrive);
    EXPECT_TRUE(shown("GreenDrive") && shown("RedRev"));
    press("RevActiv");
    EXPECT_EQ(pref(keys::kDriveMode), drive_mode::kReverse);
    EXPECT_TRUE(shown("RedDrive") && shown("GreenRev"));
    EXPECT_FALSE(shown("GreenDrive") || shown("RedRev"));
    press("DriveActiv");
    EXPECT_EQ(pref(keys::kDriveMode), drive_mode::kDrive);
    EXPECT_TRUE(shown("GreenDrive"));
}

TEST_F(Hud, IndicatorsBlinkEverySecondOnTheSharedCounterAndSwitchEachOtherOff) {
    press("Lefti");
    EXPECT_TRUE(shown("LeftIndicatorOn"));
    EXPECT_FALSE(shown("LeftIndicatorOff"));
    // The first tick used count 0 (even: off); each second the light changes.
    EXPECT_EQ(intensity("IndicatorLeftBus1"), 0);
    run_for(1.02);  // just past each tick
    EXPECT_EQ(intensity("IndicatorLeftBus1"), 1);
    run_for(1.0);
    EXPECT_EQ(intensity("IndicatorLeftBus1"), 0);
    run_for(1.02);  // just past each tick
    EXPECT_EQ(intensity("IndicatorLeftBus1"), 1);
    // The right one stops the left and starts on the counter where the left left it.
    const int count = hud().CountForIndi;
    press("Righti");
    EXPECT_EQ(intensity("IndicatorLeftBus1"), 0);
    EXPECT_FALSE(shown("LeftIndicatorOn"));
    EXPECT_TRUE(shown("RightIndicatorOn"));
    EXPECT_EQ(hud().CountForIndi, count + 1);
    EXPECT_EQ(intensity("IndicatorRightBus1"), count % 2 != 0 ? 1 : 0);
    run_for(3.0);
    EXPECT_EQ(intensity("IndicatorLeftBus1"), 0) << "the left one stays off";
    // Two presses in a row: the second stops it.
    press("Righti");
    EXPECT_FALSE(shown("RightIndicatorOn"));
    EXPECT_EQ(intensity("IndicatorRightBus1"), 0);
    const int stopped = hud().CountForIndi;
    run_for(2.0);
    EXPECT_EQ(hud().CountForIndi, stopped);
}

TEST_F(Hud, AnIndicatorSwitchedOffByTheOtherNeedsTwoPressesToBlinkAgain) {
    press("Lefti");
    press("Righti");  // the left flag stays set
    press("Lefti");   // toggles it off: the left stays dark
    EXPECT_FALSE(shown("LeftIndicatorOn"));
    press("Lefti");
    EXPECT_TRUE(shown("LeftIndicatorOn"));
}

TEST_F(Hud, TheBlinkStopsWhileTheGameIsFrozen) {
    press("Lefti");
    run_for(1.0);
    const int count = hud().CountForIndi;
    press("Pause");
    frames(300);
    EXPECT_EQ(hud().CountForIndi, count);
}

TEST(HudLights, EachBusUsesItsOwnHeadlightProjectorAndIndicators) {
    for (int bus = kFirstBus; bus <= kBusCount; ++bus) {
        SCOPED_TRACE(bus);
        Game g(FrameTest::config());
        register_game(g);
        g.prefs().set_int(keys::kSelectedBusNo, bus);
        g.prefs().set_int(keys::kSelectedLevel, 2);
        ASSERT_TRUE(g.boot("TestLevel"));
        for (int i = 0; i < 3; ++i) g.frame(FrameTest::kFrame);
        const std::string projector = "BlobLightProjectorBus" + std::to_string(bus);
        // Found and switched off once the bus is there.
        ASSERT_NE(g.find_any(projector), nullptr);
        EXPECT_FALSE(g.find_any(projector)->active_self());
        auto& hud = *g.find("HUD")->get_component<InGameUiController>();
        hud.NewBtnActions("Light");
        EXPECT_TRUE(g.find_any(projector)->active_self());
        EXPECT_TRUE(g.find_any("LightOn")->active_self());
        hud.NewBtnActions("Lefti");  // first tick: count 0, dark
        hud.LeftIndicator();         // count 1: lit
        for (int other = kFirstBus; other <= kBusCount; ++other) {
            const auto* light =
                g.find_any("IndicatorLeftBus" + std::to_string(other))->get_component<Light>();
            EXPECT_EQ(light->intensity, other == bus ? 1 : 0) << other;
        }
        hud.NewBtnActions("Light");
        EXPECT_FALSE(g.find_any(projector)->active_self());
    }
}

TEST_F(Hud, ThePauseButtonFreezesAndResumeGivesBackTheTimeScaleItFound) {
    press("Pause");
    EXPECT_TRUE(shown("PauseObj"));
    EXPECT_EQ(time_scale(), 0);
    press("Resume");
    EXPECT_FALSE(shown("PauseObj"));
    EXPECT_EQ(time_scale(), 1);

    // Opened over a pop-up that froze the game (the time pop-up leaves the controls
    // shown), Resume leaves the pop-up frozen.
    game.prefs().set_int(keys::kTimePopup, popup_state::kRequested);
    frames(1);
    ASSERT_TRUE(shown("Level1Obj3") && shown("Pause"));
    hud().NewBtnActions("Pause");
    hud().NewBtnActions("Resume");
    EXPECT_EQ(time_scale(), 0);
    const double t = game.time().time();
    frames(60);
    EXPECT_EQ(game.time().time(), t) << "the countdown stood still under the pop-up";
}

TEST_F(Hud, TheBackKeyPausesOnlyOnceTheLevelAllowsIt) {
    // Level 2: allowed one second after the objective was dismissed.
    ASSERT_EQ(pref(keys::kCanClickPause), flag::kNo);
    back_key();
    EXPECT_FALSE(shown("PauseObj"));
    run_for(1.1);
    back_key();
    EXPECT_TRUE(shown("PauseObj"));
    back_key();
    EXPECT_FALSE(shown("PauseObj"));
    EXPECT_EQ(time_scale(), 1);
    hud().CheckPuase();
    back_key();
    EXPECT_FALSE(shown("PauseObj"));
}

TEST_F(Hud, RetryReloadsTheLevelHalfASecondAfterThePressWithTimeRunning) {
    press("Pause");
    // Each build of the scene makes a new HUD object.
    const ObjectId before = game.find("HUD")->id();
    press("Retry");
    EXPECT_EQ(time_scale(), 1);
    EXPECT_TRUE(logged("Retry"));
    run_for(0.45);
    EXPECT_EQ(game.find("HUD")->id(), before);
    run_for(0.1);
    frames(1);
    EXPECT_EQ(scene(), "TestLevel");
    ASSERT_NE(game.find("HUD"), nullptr);
    EXPECT_NE(game.find("HUD")->id(), before);
    // The reloaded level opens frozen on its objective again.
    frames(2);
    EXPECT_TRUE(shown("Level1Obj"));
}

TEST_F(Hud, HomeLeadsToTheMenuWithTimeRunning) {
    press("Pause");
    press("Home");
    frames(1);
    EXPECT_EQ(scene(), "Menu");
    EXPECT_EQ(time_scale(), 1);
}

TEST_F(Hud, HornPlaysTheDrivingCamerasHorn) {
    press("Horn");
    const auto& shots = game.find("MainCamera")->get_component<AudioSource>()->one_shots();
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots.back().clip, "horn");
}

TEST_F(Hud, WindowKeysPressTheHudButtonsWhileTheLevelRuns) {
    key("r");
    EXPECT_EQ(pref(keys::kDriveMode), drive_mode::kReverse);
    key("r");
    EXPECT_EQ(pref(keys::kDriveMode), drive_mode::kDrive);
    key("l");
    EXPECT_TRUE(shown("LightOn"));
    key("q");
    EXPECT_TRUE(shown("LeftIndicatorOn"));
    key("e");
    EXPECT_TRUE(shown("RightIndicatorOn"));
    EXPECT_FALSE(shown("LeftIndicatorOn"));
    key("pause");  // a controller's Start
    EXPECT_TRUE(shown("PauseObj"));
    key("r");  // nothing while paused
    EXPECT_EQ(pref(keys::kDriveMode), drive_mode::kDrive);
    key("pause");
    EXPECT_FALSE(shown("PauseObj"));
    EXPECT_EQ(time_scale(), 1);
}

TEST(NewTouchPad, TheFingerGivesAVectorFromTheCentreCutToLengthOne) {
    const Rect pad{100, 100, 200, 100};  // centre (200, 150)
    struct Case {
        Vec2 at;
        Vec3 expected;
    };
    const Case cases[] = {{{200, 150}, {0, 0, 0}},        {{300, 150}, {1, 0, 0}},
                          {{100, 150}, {-1, 0, 0}},       {{200, 100}, {0, 0, 1}},
                          {{250, 175}, {0.5f, 0, -0.5f}}, {{300, 100}, {0.7071f, 0, 0.7071f}}};
    for (const Case& c : cases) {
        const Vec3 v = NewTouch::input_for(pad, c.at);
        EXPECT_NEAR(v.x, c.expected.x, 1e-3) << c.at.x << "," << c.at.y;
        EXPECT_FLOAT_EQ(v.y, 0);
        EXPECT_NEAR(v.z, c.expected.z, 1e-3) << c.at.x << "," << c.at.y;
    }
}

TEST(NewTouchPad, TheKnobFollowsADragAndReturnsWhenTheFingerLifts) {
    Game g(FrameTest::config());
    g.scenes().registry().add("Pad", [](Game& game) {
        GameObject& canvas = game.create_object("Canvas");
        canvas.add_component<Canvas>();
        GameObject& pad = game.create_object("Pad", &canvas);
        pad.add_component<Image>().size = {200, 200};
        pad.add_component<NewTouch>();
        GameObject& knob = game.create_object("Knob", &pad);
        knob.add_component<Image>().size = {60, 60};
        knob.get_component<Image>()->raycast_target = false;
    });
    ASSERT_TRUE(g.boot("Pad"));
    g.frame(FrameTest::kFrame);
    // The pad is centred on the screen (640, 400): press on its right edge, drag up.
    g.input().feed_pointer_down({740, 400});
    g.frame(FrameTest::kFrame);
    auto& shared = g.shared<NewTouchShared>();
    EXPECT_TRUE(shared.ClickingPlayerJoystick);
    EXPECT_NEAR(shared.InputVector.x, 1, 1e-3);
    g.input().feed_pointer_move({640, 350});
    g.frame(FrameTest::kFrame);
    EXPECT_NEAR(shared.InputVector.z, 0.5f, 1e-3);
    EXPECT_NEAR(g.find("Knob")->transform().local_position().y, 50, 1e-2);
    g.input().feed_pointer_up();
    g.frame(FrameTest::kFrame);
    EXPECT_EQ(shared.InputVector, Vec3(0, 0, 0));
    EXPECT_EQ(g.find("Knob")->transform().local_position(), Vec3(0, 0, 0));
    EXPECT_TRUE(shared.ClickingPlayerJoystick);
}

}  // namespace
}  // namespace mr::game
