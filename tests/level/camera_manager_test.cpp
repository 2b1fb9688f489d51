// CameraManager on the test ground: numbered views, the camera button, unavailable views,
// and the driving camera's music.

#include <gtest/gtest.h>

#include "level/bus_controller.h"
#include "level/camera_manager.h"
#include "level/level_builder.h"
#include "level/level_names.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"
#include "scenes/game_setup.h"

namespace mr::game {
namespace {

namespace names = level_names;

// Boots the test ground with bus 1 for each test and runs three frames before looking up the
// CameraManager. Tests then choose a view by mode number, button or key, and compare cameraMode,
// the mode written, with shownView() and drawn(), the view on screen; the two can differ.
class TestGround : public ::testing::Test {
protected:
    // Both values are stored before boot, so the scene finds them when it starts. MusicOn works
    // the other way round from its name: with 0 the level music plays, with 1 it stops.
    explicit TestGround(int music_on = 0) : game(config()) {
        register_game(game);
        game.prefs().set_int("SelectedBusNo", 1);
        game.prefs().set_int("MusicOn", music_on);
        game.boot(kTestGroundScene);
        for (int i = 0; i < 3; ++i) game.frame(1.0 / 60);
        manager = CameraManager::find(game);
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    GameObject& obj(std::string_view name) { return *game.find_any(name); }
    // The object whose Camera is drawn (the only enabled one).
    GameObject* drawn() {
        // Stays null when no camera is enabled. With two enabled the test fails below, but the
        // scan goes on and returns the last one found.
        GameObject* out = nullptr;
        for (Camera* c : game.find_objects_of_type<Camera>())
            if (c->enabled()) {
                EXPECT_EQ(out, nullptr) << "two cameras are drawn";
                out = &c->game_object();
            }
        return out;
    }
    void press_camera_button() {
        ASSERT_NE(manager, nullptr);
        manager->CameraButton();
    }

    Game game;
    CameraManager* manager = nullptr;
};

TEST_F(TestGround, StartsInTheChaseViewBehindTheBus) {
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->cameraMode, 0);
    EXPECT_EQ(manager->shownView(), 0);
    EXPECT_EQ(drawn(), &obj(names::kDrivingCamera));
    EXPECT_EQ(obj(names::kDrivingCamera).parent(), nullptr);
    // Bus 1 faces +X at the start: the chase camera is behind it, that is, at lower x.
    const Vec3 bus = obj("Bus1").transform().position();
    EXPECT_LT(obj(names::kDrivingCamera).transform().position().x, bus.x - 5.0f);
}

TEST_F(TestGround, CameraButtonCyclesChaseOrbitCockpit) {
    // The mode expected after each press, starting from 0. Modes 3 to 5 are not part of the
    // button's round.
    const int after[] = {1, 2, 0};
    const char* view[] = {names::kOrbitCamera.data(), names::kCockpitCamera.data(),
                          names::kDrivingCamera.data()};
    for (int i = 0; i < 3; ++i) {
        press_camera_button();
        game.frame(1.0 / 60);
        EXPECT_EQ(manager->cameraMode, after[i]);
        EXPECT_EQ(drawn(), &obj(view[i]));
    }
    // The cockpit camera rides in the driver's seat of the bus.
    EXPECT_TRUE(obj(names::kCockpitCamera).is_child_of(&obj("Bus1")));
}

TEST_F(TestGround, ApplyingModesByNumber) {
    struct Case {
        int written, mode_after, view;
        const char* parent;  // marker the driving camera sits on, or null
    };
    // 6 and 9 lie above the last mode and fall back to 0 rather than wrapping: 9 modulo 6 would
    // give 3. The cases share one manager, so the 6 after the 5 also checks that the camera comes
    // off DropCamPos.
    const Case cases[] = {
        {3, 3, 3, "WheelCamPos"}, {4, 4, 4, "PickUpCamPos"}, {5, 5, 5, "DropCamPos"},
        {6, 0, 0, nullptr},       {9, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        manager->SetCameraMode(c.written);
        SCOPED_TRACE(c.written);
        EXPECT_EQ(manager->cameraMode, c.mode_after);
        EXPECT_EQ(manager->shownView(), c.view);
        EXPECT_EQ(drawn(), &obj(names::kDrivingCamera));
        GameObject* parent = obj(names::kDrivingCamera).parent();
        if (c.parent) {
            ASSERT_NE(parent, nullptr);
            EXPECT_EQ(parent->name(), c.parent);
            EXPECT_TRUE(parent->is_child_of(&obj("Bus1")));
        } else {
            EXPECT_EQ(parent, nullptr);
        }
    }
}

TEST_F(TestGround, NegativeModeChangesNothingAndOnePressFromPickUpGivesChase) {
    manager->SetCameraMode(4);
    // -1 is stored in cameraMode but moves no camera: the pick-up view set just before stays on
    // screen.
    manager->SetCameraMode(-1);
    EXPECT_EQ(manager->cameraMode, -1);
    EXPECT_EQ(manager->shownView(), 4);
    EXPECT_EQ(obj(names::kDrivingCamera).parent()->name(), "PickUpCamPos");

    // The button counts from cameraMode, which still holds -1, so 4 is put back first. From 4 a
    // press gives 0, not 5.
    manager->cameraMode = 4;
    press_camera_button();
    EXPECT_EQ(manager->cameraMode, 0);
    EXPECT_EQ(manager->shownView(), 0);
    EXPECT_EQ(obj(names::kDrivingCamera).parent(), nullptr);
}

TEST_F(TestGround, ACameraRidingOnABusThatIsSwitchedOffComesOffIt) {
    // The modes whose camera is a child of the bus, and so would be switched off with it.
    for (int mode : {2, 3, 4, 5}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        GameObject& bus = obj("Bus1");
        bus.set_active(true);
        game.frame(1.0 / 60);
        manager->SetCameraMode(mode);
        bus.set_active(false);
        game.frame(1.0 / 60);
        // Something is still drawn, from a camera that is not inside the switched-off bus.
        GameObject* shown = drawn();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->active_in_hierarchy());
        EXPECT_EQ(obj(names::kDrivingCamera).parent(), nullptr);
        EXPECT_EQ(manager->shownView(), 0);
        EXPECT_TRUE(game.log().contains("the bus it rides on was switched off"));
    }
}

TEST_F(TestGround, KeyCAppliesTheCurrentMode) {
    manager->cameraMode = 2;  // written, not applied yet
    // Assigning the field alone moves no camera. Key C then applies the stored mode without
    // counting on, so it stays 2 where a button press would have made it 0.
    EXPECT_EQ(manager->shownView(), 0);
    game.input().feed_key_down("c");
    game.frame(1.0 / 60);
    EXPECT_EQ(manager->cameraMode, 2);
    EXPECT_EQ(manager->shownView(), 2);
}

TEST_F(TestGround, UnavailableViewsShowTheChaseViewAndTheGameGoesOn) {
    manager->useOrbitCamera = false;
    press_camera_button();
    // Mode 1 is kept although the chase view stands in for it. That is why the next press reaches
    // 2; counting from the shown view 0 would give 1 again.
    EXPECT_EQ(manager->cameraMode, 1);
    EXPECT_EQ(manager->shownView(), 0);
    EXPECT_TRUE(
        game.log().contains("Camera mode 1 cannot be shown (the orbit camera is switched off)"));
    press_camera_button();
    EXPECT_EQ(manager->shownView(), 2);  // counting goes on from the written mode

    game.destroy(obj("DropCamPos"));
    game.frame(1.0 / 60);
    manager->SetCameraMode(5);
    EXPECT_EQ(manager->shownView(), 0);
    EXPECT_EQ(drawn(), &obj(names::kDrivingCamera));
    for (int i = 0; i < 30; ++i) game.frame(1.0 / 60);
    EXPECT_NE(game.find("Bus1"), nullptr);
}

TEST_F(TestGround, TheScreenCameraButtonIsWiredToTheManager) {
    auto target = game.ui().find_pressable(names::kCameraButton);
    ASSERT_TRUE(target.has_value());
    game.input().feed_pointer_down(target->rect.center());
    // Press and release are fed in separate frames, as a real tap would arrive. A final mode of 1
    // means the tap counted once; twice would give 2.
    game.frame(1.0 / 60);
    game.input().feed_pointer_up();
    game.frame(1.0 / 60);
    EXPECT_EQ(manager->cameraMode, 1);
}

// --- the driving camera's music -----------------------------------------------------------

class MusicOff : public TestGround {
protected:
    MusicOff() : TestGround(1) {}
};

TEST_F(TestGround, DrivingCameraPlaysTheLevelMusicWhileMusicIsOn) {
    auto* audio = obj(names::kDrivingCamera).get_component<AudioSource>();
    EXPECT_TRUE(game.log().contains("Playing the sound"));
    // The message for stopped music contains the one for playing music, so the check above would
    // pass either way; this one tells them apart.
    EXPECT_FALSE(game.log().contains("Not Playing the sound"));
    EXPECT_EQ(audio->clip, "music_level");
    EXPECT_TRUE(audio->is_playing());
}

TEST_F(MusicOff, DrivingCameraStopsTheMusicWhileMusicIsOff) {
    auto* audio = obj(names::kDrivingCamera).get_component<AudioSource>();
    EXPECT_TRUE(game.log().contains("Not Playing the sound"));
    EXPECT_EQ(audio->clip, "music_level");
    EXPECT_FALSE(audio->is_playing());
}

}  // namespace
}  // namespace mr::game
