// The driver walk-in ("DriverScene") as a player meets it: the first-run intro and its two
// pop-ups with their back-key rules, the walking joystick (frozen games walk nobody), the
// door sequence at its times with the doors of the selected bus (once per scene), the
// level it leads to, and the pause panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frontend/frontend_fixture.h"
#include "level/driver_door_open.h"
#include "level/walk_cycle.h"
#include "platform/media.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;

// Centre of the joystick's base and the place of the door's trigger zone.
constexpr float kStickX = 170, kStickY = 630;

class DriverScene : public ::testing::Test {
protected:
    /// Opens the walk-in with the tutorial done or not, on bus `bus`.
    void open(int intro_done, int bus = 1, int level = 1) {
        fe.prefs().set_int(keys::kIntroLevelIsDone, intro_done);
        fe.prefs().set_int(keys::kSelectedBusNo, bus);
        fe.prefs().set_int(keys::kSelectedLevel, level);
        fe.prefs().set_int(keys::kSelectedLanguage, language::kEnglish);
        fe.boot("DriverScene");
        fe.frames(1);
    }
    GameObject& driver() { return *fe.game().find_any("driver"); }
    DriverDoorOpen& door() { return *fe.game().find_object_of_type<DriverDoorOpen>(); }
    /// Puts the driver straight into the door's trigger zone.
    void step_into_door() {
        driver().transform().set_position(
            fe.game().find_any("DoorTrigger")->transform().position() - Vec3(0, 1, 0));
        fe.frames(1);
    }
    void step_away() {
        driver().transform().set_position({-9, 0, -6});
        fe.frames(1);
    }
    int count(std::string_view text) {
        int n = 0;
        for (const LogLine& l : fe.game().log().lines()) n += l.text == text;
        return n;
    }
    bool logged_error_containing(std::string_view text) {
        for (const LogLine& l : fe.game().log().lines())
            if (l.level == LogLevel::error && l.text.find(text) != std::string::npos) return true;
        return false;
    }
    float time_scale() { return fe.game().time().time_scale(); }
    void hold_stick(float dx, float dy) {
        fe.game().input().feed_pointer_down({kStickX, kStickY});
        fe.frames(1);
        fe.game().input().feed_pointer_move({kStickX + dx, kStickY + dy});
        fe.frames(1);
    }
    void lift_stick() {
        fe.game().input().feed_pointer_up();
        fe.frames(1);
    }
    /// Runs the first run's intro shot to its end (the first pop-up then shows).
    void through_intro() { fe.run_for(8.05); }

    FrontEnd fe;
};

TEST_F(DriverScene, BuildsCleanlyAndStartsItsLevelLoadingAtOnce) {
    open(1);
    EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
    ASSERT_NE(door().AsynObj, nullptr);
    EXPECT_EQ(door().AsynObj->scene_name(), "Level1");
    EXPECT_FALSE(door().AsynObj->allow_scene_activation);
    EXPECT_TRUE(fe.shown("Bus1"));
    EXPECT_FALSE(fe.shown("Bus2"));
}

TEST_F(DriverScene, TheDoorLeadsToTheTutorialFirstAndLaterToTheSelectedLevel) {
    struct Case {
        int intro_done, level;
        const char* scene;
        const char* error;  // the error logged, "" for none
    };
    const Case cases[] = {
        {0, 5, "IntroLevel", ""},
        {1, 4, "Level4", ""},
        {1, -3, "Level1", "SelectedLevel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.intro_done) + "/" + std::to_string(c.level));
        FrontEnd fresh;
        fresh.prefs().set_int(keys::kIntroLevelIsDone, c.intro_done);
        fresh.prefs().set_int(keys::kSelectedLevel, c.level);
        fresh.boot("DriverScene");
        fresh.frames(1);
        auto* d = fresh.game().find_object_of_type<DriverDoorOpen>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->levelname(), c.scene);
        if (*c.error) {
            bool found = false;
            for (const LogLine& l : fresh.game().log().lines())
                found = found ||
                        (l.level == LogLevel::error && l.text.find(c.error) != std::string::npos);
            EXPECT_TRUE(found) << fresh.error_lines();
        }
        // The door sequence, then the level.
        fresh.game().time().set_time_scale(1);
        d->on_trigger_enter(*fresh.game().find_any("driver")->get_component<Collider>());
        EXPECT_TRUE(fresh.run_until_scene(c.scene, 5.5)) << fresh.scene();
    }
}

TEST_F(DriverScene, TheDoorSequenceRunsAtItsTimes) {
    open(1, 1);
    step_into_door();
    EXPECT_EQ(count("aaaaaa"), 1);
    EXPECT_FALSE(fe.shown("WalkCam"));
    EXPECT_TRUE(fe.shown("DoorCam"));
    auto* anim = driver().get_component<Animator>();
    auto* controller = driver().get_component<CharacterController>();
    auto* door_anim = fe.component<Animator>("BusDoor1");
    EXPECT_TRUE(anim->get_bool("open"));
    // Seconds since the driver entered; each step may come a frame or two late, as delayed
    // calls run on the first frame at or after their time.
    const double entered = fe.game().time().time();
    auto run_to = [&](double t) {
        while (fe.game().time().time() < entered + t) fe.frames(1);
    };

    run_to(0.97);
    EXPECT_FALSE(door_anim->enabled());
    run_to(1.05);
    EXPECT_TRUE(door_anim->enabled());

    run_to(1.19);
    EXPECT_TRUE(fe.shown("WalkGuides"));
    EXPECT_TRUE(controller->enabled());
    run_to(1.27);
    EXPECT_FALSE(fe.shown("WalkGuides"));
    EXPECT_FALSE(controller->enabled());
    EXPECT_TRUE(anim->get_bool("walk"));
    EXPECT_TRUE(door().CanMove);

    run_to(2.69);
    EXPECT_FALSE(door_anim->get_bool("open"));
    run_to(2.8);
    EXPECT_TRUE(door_anim->get_bool("open"));
    EXPECT_NEAR(driver().transform().euler_angles().y, 90.0f, 0.5f);

    run_to(3.19);
    EXPECT_EQ(count("Truee"), 0);
    run_to(3.3);
    EXPECT_EQ(count("Truee"), 1);

    run_to(5.19);
    EXPECT_EQ(fe.scene(), "DriverScene");
    EXPECT_GT(fe.component<Image>("BlackImage")->color.a, 0.7f);
    // The driver has been drawn most of the way to the boarding point.
    EXPECT_LT(glm::length(driver().transform().position() -
                          fe.game().find_any("BoardingPoint")->transform().position()),
              0.6f);
    EXPECT_TRUE(fe.run_until_scene("Level1", 0.15));
}

TEST_F(DriverScene, EachBusOpensItsOwnDoors) {
    struct Case {
        int bus;
        std::vector<const char*> doors;
    };
    const Case cases[] = {
        {1, {"BusDoor1"}},
        {2, {"BusM5Door"}},
        {3, {"Bus3Door1", "Bus3Door2"}},
        {4, {"Bus4Door1", "Bus4Door2"}},
        {5, {"Bus5Door1", "Bus5Door2"}},
        {6, {"Bus6Door1"}},
        {7, {"Bus7Door1", "Bus7Door2"}},
        {8, {"Bus8Door1", "Bus8Door2"}},
    };
    const char* all_doors[] = {"BusDoor1",  "BusM5Door", "Bus2Door2", "Bus3Door1", "Bus3Door2",
                               "Bus4Door1", "Bus4Door2", "Bus5Door1", "Bus5Door2", "Bus6Door1",
                               "Bus7Door1", "Bus7Door2", "Bus8Door1", "Bus8Door2"};
    for (const Case& c : cases) {
        SCOPED_TRACE("bus " + std::to_string(c.bus));
        FrontEnd fresh;
        fresh.prefs().set_int(keys::kIntroLevelIsDone, 1);
        fresh.prefs().set_int(keys::kSelectedBusNo, c.bus);
        fresh.boot("DriverScene");
        fresh.frames(1);
        EXPECT_TRUE(fresh.shown("Bus" + std::to_string(c.bus)));
        GameObject* driver = fresh.game().find_any("driver");
        driver->transform().set_position(
            fresh.game().find_any("DoorTrigger")->transform().position() - Vec3(0, 1, 0));
        fresh.run_for(2.8);
        for (const char* name : all_doors) {
            auto* a = fresh.component<Animator>(name);
            ASSERT_NE(a, nullptr) << name;
            const bool mine = std::find_if(c.doors.begin(), c.doors.end(), [&](const char* d) {
                                  return std::string_view(d) == name;
                              }) != c.doors.end();
            const bool opened = c.bus == 1 ? a->get_bool("open") : a->get_integer("OpenDoor") == 1;
            EXPECT_EQ(a->enabled(), mine) << name;
            EXPECT_EQ(opened, mine) << name;
        }
        // The doors that open swing out on their hinges.
        fresh.run_for(1.0);
        for (const char* name : c.doors)
            EXPECT_FLOAT_EQ(fresh.component<DoorSwing>(name)->openness(), 1.0f) << name;
        // And so do the leaves of the bus model: both of a one-door bus, one per door of a
        // two-door bus, each turned out on its hinge.
        const auto* body = fresh.game()
                               .find_any("Bus" + std::to_string(c.bus))
                               ->find_child("Body")
                               ->get_component<MeshRenderer>();
        for (const char* node : {"door_front", "door_front_2"}) {
            const NodePose* p = body->node_pose(node);
            ASSERT_NE(p, nullptr) << node;
            EXPECT_NEAR(glm::degrees(glm::angle(p->rotation)), 95.0f, 0.1f) << node;
            EXPECT_NEAR(std::abs(glm::normalize(glm::axis(p->rotation)).y), 1.0f, 1e-4f) << node;
        }
    }
}

TEST_F(DriverScene, TheDoorSequenceStartsOncePerSceneHoweverOftenTheDriverComesBack) {
    open(1);
    step_into_door();
    fe.run_for(0.3);
    step_away();
    step_into_door();
    fe.run_for(0.3);
    step_away();
    step_into_door();
    EXPECT_EQ(count("aaaaaa"), 1);
    fe.run_for(3.5);
    EXPECT_EQ(count("Truee"), 1);
}

TEST_F(DriverScene, OnlyTheDriverStartsTheDoorSequence) {
    open(1);
    GameObject& other = fe.game().create_object("walker");
    other.add_component<CharacterController>();
    other.transform().set_position(fe.game().find_any("DoorTrigger")->transform().position() -
                                   Vec3(0, 1, 0));
    fe.run_for(2);
    EXPECT_EQ(count("aaaaaa"), 0);
    EXPECT_FALSE(door().door_sequence_started());
}

TEST_F(DriverScene, TheFirstRunShowsTheIntroShotAndThenTheTwoPopUps) {
    open(0);
    EXPECT_TRUE(fe.shown("IntroCam"));
    EXPECT_FALSE(fe.shown("Joystick"));
    EXPECT_FALSE(fe.shown("Popupobj"));
    fe.run_for(5.1);
    EXPECT_TRUE(fe.shown("BlackImage"));
    fe.run_for(2.0);  // dimmed
    EXPECT_NEAR(fe.component<Image>("BlackImage")->color.a, 0.75f, 0.05f);
    fe.run_for(0.85);  // 7.95 s: the brightening has run for a second
    EXPECT_TRUE(fe.shown("IntroCam"));
    fe.run_for(0.1);
    EXPECT_FALSE(fe.shown("IntroCam"));
    EXPECT_TRUE(fe.shown("WalkCam"));
    EXPECT_TRUE(fe.shown("Joystick"));
    EXPECT_TRUE(fe.shown("Popupobj"));
    EXPECT_TRUE(fe.shown("English"));
    EXPECT_FALSE(fe.shown("Arabic"));
    EXPECT_EQ(time_scale(), 0.0f);
    // The intro's letterbox goes with the intro.
    EXPECT_FALSE(fe.shown("IntroBarTop"));
}

TEST_F(DriverScene, PopUpsCloseByBackKeyOrButtonAndOnlyTheBackKeyAllowsPausing) {
    struct Case {
        bool first_by_back, second_by_back;
        int pause_click;  // "PauseClick" once the second is closed and a second has passed
    };
    const Case cases[] = {{true, true, 1}, {false, true, 1}, {true, false, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first_by_back ? "back" : "button") + " then " +
                     (c.second_by_back ? "back" : "button"));
        FrontEnd fresh;
        fresh.prefs().set_int(keys::kIntroLevelIsDone, 0);
        fresh.prefs().set_int(keys::kSelectedLanguage, language::kGerman);
        fresh.boot("DriverScene");
        fresh.frames(1);
        fresh.run_for(8.05);
        ASSERT_TRUE(fresh.shown("Popupobj"));
        EXPECT_TRUE(fresh.shown("German"));
        EXPECT_FALSE(fresh.shown("English"));
        EXPECT_EQ(fresh.text("German"),
                  "Die Kinder warten an ihren Haltestellen. Geh zur Tür "
                  "deines Busses, um die Schulfahrt zu beginnen.");
        if (c.first_by_back)
            fresh.back();
        else
            fresh.press("CloseBtn");
        EXPECT_FALSE(fresh.shown("Popupobj"));
        EXPECT_EQ(fresh.game().time().time_scale(), 1.0f);
        fresh.run_for(1.4);
        EXPECT_FALSE(fresh.shown("Level2Obj"));
        fresh.run_for(0.15);
        ASSERT_TRUE(fresh.shown("Level2Obj"));
        EXPECT_EQ(fresh.game().time().time_scale(), 0.0f);
        if (c.second_by_back)
            fresh.back();
        else
            fresh.press("CloseBtn1");
        EXPECT_FALSE(fresh.shown("Level2Obj"));
        EXPECT_EQ(fresh.game().time().time_scale(), 1.0f);
        EXPECT_FALSE(fresh.shown("PauseObj"));
        fresh.run_for(1.05);
        EXPECT_EQ(fresh.prefs().get_int(keys::kPauseClick), c.pause_click);
    }
}

TEST_F(DriverScene, ABackKeyThatClosesAPopUpIsNoPauseToggle) {
    open(0);
    through_intro();
    ASSERT_TRUE(fe.shown("Popupobj"));
    // Pausing allowed while a pop-up is open (a store left from an earlier scene).
    fe.prefs().set_int(keys::kPauseClick, 1);
    fe.back();
    EXPECT_FALSE(fe.shown("Popupobj"));
    EXPECT_FALSE(fe.shown("PauseObj"));
    EXPECT_EQ(time_scale(), 1.0f);
    // The next back key, with no pop-up left, pauses.
    fe.back();
    EXPECT_TRUE(fe.shown("PauseObj"));
    EXPECT_EQ(time_scale(), 0.0f);
}

TEST_F(DriverScene, NobodyWalksWhileTheGameIsFrozenUnderAPopUp) {
    open(0);
    through_intro();
    fe.back();  // the first pop-up closes; the second follows in 1.5 s
    ASSERT_EQ(time_scale(), 1.0f);
    // The player is walking when the second pop-up freezes the game.
    hold_stick(80, 80);
    fe.run_for(1.45);
    ASSERT_TRUE(fe.shown("Level2Obj"));
    ASSERT_EQ(time_scale(), 0.0f);
    const Vec3 frozen_at = driver().transform().position();
    fe.frames(60);
    EXPECT_EQ(driver().transform().position(), frozen_at);
    // Once the pop-up is closed the held stick walks again.
    fe.game().input().feed_key_down("back");
    fe.frames(1);
    fe.game().input().feed_key_up("back");
    fe.frames(30);
    EXPECT_GT(glm::length(driver().transform().position() - frozen_at), 1.0f);
    lift_stick();
}

TEST_F(DriverScene, TheJoystickWalksTheDriverAlongTheAxesOfItsKnob) {
    struct Case {
        const char* how;  // "pointer DX DY" or a key held
        float dx, dy;
        Vec3 direction;  // where the driver goes
    };
    const Case cases[] = {
        {"pointer", 0, 80, {1, 0, 0}},   {"pointer", 80, 0, {0, 0, 1}},
        {"pointer", -80, 0, {0, 0, -1}}, {"s", 0, 0, {1, 0, 0}},
        {"right", 0, 0, {0, 0, 1}},      {"w", 0, 0, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
        FrontEnd fresh;
        fresh.prefs().set_int(keys::kIntroLevelIsDone, 1);
        fresh.boot("DriverScene");
        fresh.frames(1);
        fresh.run_for(0.2);
        GameObject* d = fresh.game().find_any("driver");
        const Vec3 before = d->transform().position();
        const bool pointer = std::string_view(c.how) == "pointer";
        if (pointer) {
            fresh.game().input().feed_pointer_down({kStickX, kStickY});
            fresh.frames(1);
            fresh.game().input().feed_pointer_move({kStickX + c.dx, kStickY + c.dy});
        } else {
            fresh.game().input().feed_key_down(c.how);
        }
        fresh.frames(20);
        auto* anim = d->get_component<Animator>();
        EXPECT_EQ(anim->get_integer("Present"), 1);
        EXPECT_GT(std::abs(fresh.component<WalkCycle>("driver")->phase()), 0.0f);
        // The driver's model swings its legs to opposite sides as it walks.
        const auto* model = d->get_component<MeshRenderer>();
        const NodePose* left = model->node_pose("leg_left");
        const NodePose* right = model->node_pose("leg_right");
        ASSERT_TRUE(left && right);
        EXPECT_GT(glm::angle(left->rotation), glm::radians(1.0f));
        EXPECT_NEAR(glm::dot(left->rotation, glm::inverse(right->rotation)), 1.0f, 1e-4f)
            << "opposite swings";
        const Vec3 moved = d->transform().position() - before;
        ASSERT_GT(glm::length(moved), 0.5f);
        EXPECT_GT(glm::dot(glm::normalize(moved), c.direction), 0.95f);
        EXPECT_GT(glm::dot(d->transform().forward(), c.direction), 0.95f);
        if (pointer)
            fresh.game().input().feed_pointer_up();
        else
            fresh.game().input().feed_key_up(c.how);
        fresh.frames(20);
        EXPECT_EQ(anim->get_integer("Present"), 2);
        // The knob glides back to the middle of the base.
        const Rect knob = fresh.component<Image>("JoystickKnob")->screen_rect();
        EXPECT_NEAR(knob.center().x, kStickX, 1.0f);
        EXPECT_NEAR(knob.center().y, kStickY, 1.0f);
    }
}

TEST_F(DriverScene, APressThatBeginsOffTheJoystickWalksNobody) {
    open(1);
    fe.run_for(0.2);
    const Vec3 before = driver().transform().position();
    fe.game().input().feed_pointer_down({640, 400});
    fe.frames(1);
    fe.game().input().feed_pointer_move({kStickX + 80, kStickY + 80});
    fe.frames(30);
    EXPECT_EQ(driver().transform().position(), before);
}

TEST_F(DriverScene, WithTheTutorialDoneTheBackKeyPausesFromTheFirstFrame) {
    open(1);
    EXPECT_EQ(fe.prefs().get_int(keys::kPauseClick), 1);
    fe.back();
    EXPECT_TRUE(fe.shown("PauseObj"));
    EXPECT_EQ(time_scale(), 0.0f);
    fe.back();
    EXPECT_FALSE(fe.shown("PauseObj"));
    EXPECT_EQ(time_scale(), 1.0f);
}

TEST_F(DriverScene, ThePausePanelsButtons) {
    struct Case {
        const char* button;
        const char* scene;  // the scene after 0.1 s
        bool panel;         // the panel shown afterwards
        float time_scale;
    };
    const Case cases[] = {
        {"Play", "DriverScene", false, 1},
        {"Home", "Menu", false, 1},
        {"Retry", "DriverScene", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        FrontEnd fresh;
        fresh.prefs().set_int(keys::kIntroLevelIsDone, 1);
        fresh.boot("DriverScene");
        fresh.frames(1);
        fresh.press("Pause");
        ASSERT_TRUE(fresh.shown("PauseObj"));
        EXPECT_EQ(fresh.game().time().time_scale(), 0.0f);
        const auto switches = fresh.game().scenes().switch_count();
        fresh.press(c.button);
        fresh.frames(3);
        EXPECT_EQ(fresh.scene(), c.scene);
        EXPECT_EQ(fresh.shown("PauseObj"), c.panel);
        EXPECT_EQ(fresh.game().time().time_scale(), c.time_scale);
        if (std::string_view(c.button) == "Retry") {
            EXPECT_GT(fresh.game().scenes().switch_count(), switches);
        }
    }
}

}  // namespace
}  // namespace mr::game

namespace mr::game {
namespace {

// The walk-in's and the failed page's scene files: every button reaches its handler (the
// pop-ups' close buttons are checked by the pop-ups themselves and have none), and every
// button and label has a name of its own, so scripts can press and read them.
TEST(DriverSceneFiles, ButtonsReachTheirHandlersAndNamesAreTheirOwn) {
    for (const char* scene : {"DriverScene", "LevelFailed"}) {
        SCOPED_TRACE(scene);
        frontend_test::FrontEnd fe;
        fe.prefs().set_int(keys::kIntroLevelIsDone, 0);
        fe.prefs().set_int(keys::kLevelFailCond, 1);
        fe.boot(scene);
        fe.frames(1);
        EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
        std::set<std::string> names;
        for (const auto& o : fe.game().all_objects()) {
            if (o->destroy_pending()) continue;
            if (o->get_component<Label>() || o->get_component<Button>()) {
                EXPECT_TRUE(names.insert(o->name()).second) << "two objects called " << o->name();
            }
            const Button* b = o->get_component<Button>();
            if (!b) continue;
            if (b->operation.empty()) {
                EXPECT_TRUE(o->name() == "CloseBtn" || o->name() == "CloseBtn1") << o->name();
                continue;
            }
            ASSERT_TRUE(b->target_object) << o->name();
            bool handled = false;
            for (const auto& c : b->target_object->components())
                handled = handled || c->has_operation(b->operation);
            EXPECT_TRUE(handled) << o->name() << ": no " << b->operation;
        }
    }
}

}  // namespace
}  // namespace mr::game
