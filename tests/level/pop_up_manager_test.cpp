// The level's pop-ups and countdown: the level opens frozen on its first pop-up, the
// countdown's text, time out, the route pop-ups and their zones, the tutorial's pop-ups,
// the back key's order, the steering wheel given back, and the fixed failure timer.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/screen_language.h"
#include "level/bus_controller.h"
#include "level/health_for_bus.h"
#include "level/pop_up_manager.h"
#include "level/route_popups.h"
#include "level_frame_fixture.h"
#include "platform/component_types.h"
#include "platform/physics_components.h"
#include "platform/text_table.h"

namespace mr::game {
namespace {

using nlohmann::json;
using testing::FrameTest;

// The rest is rounded up before its sign is dropped and before it is split into minutes and
// seconds. 59.01 becomes 60 and shows as 01:00, while -4.3 rounds up to -4 and shows as 00:04.
// Dropping the sign first would give 00:05, and -0.5 would show 00:01 instead of 00:00.
TEST(CountdownText, MinutesAndSecondsRoundedUpAndAbsolutePastZero) {
    struct Case {
        float rest;
        const char* text;
    };
    const Case cases[] = {{95.2f, "01:36"}, {0.2f, "00:01"},   {0.0f, "00:00"},
                          {60.0f, "01:00"}, {59.01f, "01:00"}, {600.0f, "10:00"},
                          {-0.5f, "00:00"}, {-4.3f, "00:04"},  {-61.0f, "01:01"}};
    for (const Case& c : cases) EXPECT_EQ(PopUpManager::format_rest(c.rest), c.text) << c.rest;
}

// A level of its own ("Level5") with a 2 s countdown and only the objective pop-up.
class ShortLevel : public FrameTest {
protected:
    // The level is built from JSON in place of a level file. PopUpManager's fields name the
    // objects it works with, so "Level1Obj", "Okbtn2" and "TimeLimit" must match the object names
    // in the same document.
    void SetUp() override {
        const json doc = json::parse(R"({"objects": [
          {"name": "GameManager", "components": [
            {"type": "LevelRules", "level": 5, "time_limit": 2}]},
          {"name": "Frame", "components": [{"type": "Canvas"}], "children": [
            {"name": "TimeLimit", "components": [{"type": "Label", "size": [180, 60]}]},
            {"name": "Level1Obj", "children": [
              {"name": "Okbtn2", "components": [
                {"type": "Image", "size": [105, 105]}, {"type": "Button"}]}]}]},
          {"name": "PopUpManager", "components": [
            {"type": "PopUpManager", "Level1Obj": "Level1Obj", "Okbtn2": "Okbtn2",
             "TimeLimit": "TimeLimit"}]}]})");
        // The document is captured by value because the registry keeps this function after SetUp
        // has returned and its local variables are gone.
        game.scenes().registry().add(
            "Level5", [doc](Game& g) { SceneFileLoader(g).load(doc, "short level"); });
        boot("Level5");
    }
    // Neither lookup is checked for null, so call this only while "Level5" and its TimeLimit label
    // are present, not after the change to "LevelFailed".
    std::string label() { return game.find("TimeLimit")->get_component<Label>()->text; }
};

TEST_F(ShortLevel, ReadingTheObjectiveCostsNoTimeAndTheCountdownFailsTheLevelAtZero) {
    EXPECT_EQ(time_scale(), 0);
    // These frames run with the time scale at 0. The label must still show the full two seconds
    // afterwards, which proves that the countdown follows game time and not the number of frames.
    frames(300);  // five seconds of reading
    EXPECT_EQ(label(), "00:02");
    press("Okbtn2");
    EXPECT_EQ(time_scale(), 1);
    // About 0.5 s of the 2 s is left here, which rounds up to 00:01. A countdown that rounded down
    // would already show 00:00 with time still to play.
    run_for(1.5);
    EXPECT_EQ(label(), "00:01");
    EXPECT_FALSE(logged("No time"));
    // This brings the play time to at least 2.1 s, just past the 2 s limit.
    run_for(0.6);
    frames(1);
    EXPECT_TRUE(logged("No time"));
    EXPECT_EQ(pref(keys::kLevelFailCond), fail_reason::kTimeRanOut);
    EXPECT_EQ(scene(), "LevelFailed");
}

TEST_F(ShortLevel, ALevelBeingCompletedRunsIntoOvertimeWithoutFailing) {
    press("Okbtn2");
    // kCompleting must be set after the level has started, because the start puts this key back to
    // kMayFail. With it set, the countdown passes zero without loading "LevelFailed".
    game.prefs().set_int(keys::kCanLevelFail, level_fail::kCompleting);
    // 6.3 s of play on a 2 s limit leaves -4.3 s, shown as 00:04. Any rest above -5 and up to -4
    // gives the same text, so a few extra frames spent on the button press do no harm.
    run_for(6.3);
    EXPECT_EQ(scene(), "Level5");
    EXPECT_FALSE(logged("No time"));
    EXPECT_EQ(label(), "00:04");
}

// These keys are preferences, which outlive a scene, so each level has to set them itself. A
// kCompleting left from an earlier level, for example, would keep the countdown from failing this
// one.
TEST_F(ShortLevel, StartResetsTheLevelsFlags) {
    for (const IntKey* k : {&keys::kTimePopup, &keys::kTaskPref, &keys::kCameraPopUp})
        EXPECT_EQ(pref(*k), popup_state::kArmed) << k->name;
    EXPECT_EQ(pref(keys::kCanClickPause), flag::kNo);
    EXPECT_EQ(pref(keys::kCanLevelFail), level_fail::kMayFail);
}

// The test level, played as the level in "SelectedLevel", in the chosen language.
class TestLevelFrame : public FrameTest {};

TEST_F(TestLevelFrame, OpensFrozenOnTheObjectiveInTheChosenLanguageWithTheLevelsMission) {
    struct Case {
        int language;
        const char* variant;
        int level;
        const char* time;  // the plan's time limit
    };
    const Case cases[] = {{language::kEnglish, "English", 1, "02:30"},
                          {language::kArabic, "Arabic", 4, "01:58"},
                          {language::kJapanese, "Japanese", 16, "03:12"},
                          {language::kDutch, "Dutch", 30, "03:41"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        // Each case gets a game of its own, because the language, level and bus must be set before
        // the boot that reads them.
        Game g(config());
        register_game(g);
        g.prefs().set_int(keys::kSelectedLanguage, c.language);
        g.prefs().set_int(keys::kSelectedLevel, c.level);
        g.prefs().set_int(keys::kSelectedBusNo, 1);
        ASSERT_TRUE(g.boot("TestLevel"));
        for (int i = 0; i < 3; ++i) g.frame(kFrame);
        EXPECT_EQ(g.time().time_scale(), 0);
        EXPECT_NE(g.find("Level1Obj"), nullptr);
        for (const char* other : {"English", "Arabic", "Japanese", "Dutch"}) {
            // A plain find returns null for a hidden object, so a null result here means "not
            // shown". Exactly one of the four language objects may be found, the one that matches
            // the case.
            EXPECT_EQ(g.find(std::string("Objective") + other) != nullptr,
                      std::string(other) == c.variant)
                << other;
        }
        const auto& table = text_table(g);
        // The table key is the level number after "Mission", such as "Mission16". Language numbers
        // start at 1 and columns at 0, hence the subtraction; a language of 0 would wrap round to
        // a huge column.
        const std::string mission = table.text("Mission" + std::to_string(c.level),
                                               static_cast<std::size_t>(c.language - 1));
        EXPECT_EQ(g.find(std::string("Mission") + c.variant)->get_component<Label>()->text,
                  mission);
        // The game is still frozen on the objective, so the label shows the whole limit: 02:30 for
        // level 1 is 150 s with nothing used up.
        EXPECT_EQ(g.find("TimeLimit")->get_component<Label>()->text, c.time);
        EXPECT_EQ(g.find("Buttons"), nullptr) << "controls hidden under the objective";
    }
}

TEST_F(TestLevelFrame, BackKeyClosesOnePopUpAPressInTheOrderOfTheirImportance) {
    boot("TestLevel");
    // Three pop-ups open at once: the objective, and the task and time zones reached.
    game.prefs().set_int(keys::kTaskPref, popup_state::kRequested);
    // Both requests are written before the next frame, so the manager meets them together while
    // the objective is still open.
    game.prefs().set_int(keys::kTimePopup, popup_state::kRequested);
    frames(1);
    ASSERT_TRUE(shown("Level1Obj") && shown("Level1Obj2") && shown("Level1Obj3"));
    // Entry i lists the pop-ups still open after i + 1 presses. The objective goes first, then the
    // task pop-up, then the time pop-up. The number of presses in the message follows from the
    // size: two left open means 3 - 2 = 1 press.
    const std::vector<std::vector<const char*>> after = {
        {"Level1Obj2", "Level1Obj3"}, {"Level1Obj3"}, {}};
    for (const auto& open : after) {
        back_key();
        for (const char* name : {"Level1Obj", "Level1Obj2", "Level1Obj3"}) {
            const bool expected = std::find_if(open.begin(), open.end(), [&](const char* o) {
                                      return std::string(o) == name;
                                  }) != open.end();
            EXPECT_EQ(shown(name), expected) << name << " after " << 3 - open.size() << " presses";
        }
    }
    EXPECT_EQ(pref(keys::kTaskPref), popup_state::kDone);
    EXPECT_EQ(pref(keys::kTimePopup), popup_state::kDone);
    // Time is checked only after the last press, when no pop-up is left to hold the game frozen.
    EXPECT_EQ(time_scale(), 1);
}

TEST_F(TestLevelFrame, ABackKeyThatClosedAPopUpDoesNotAlsoOpenThePausePanel) {
    boot("TestLevel");
    press("Okbtn2");
    run_for(1.1);  // level 2: the back key may pause one second after the objective
    ASSERT_EQ(pref(keys::kCanClickPause), flag::kYes);
    // With pausing allowed and a pop-up open, one press of the back key could mean two things. The
    // pop-up has to use up the press, or the player would close it and land in the pause panel at
    // once.
    game.prefs().set_int(keys::kTimePopup, popup_state::kRequested);
    frames(1);
    ASSERT_TRUE(shown("Level1Obj3"));
    back_key();
    EXPECT_FALSE(shown("Level1Obj3"));
    EXPECT_FALSE(shown("PauseObj"));
    EXPECT_EQ(time_scale(), 1);
    // The next press, with no pop-up open, is the pause toggle.
    back_key();
    EXPECT_TRUE(shown("PauseObj"));
    EXPECT_EQ(time_scale(), 0);
    back_key();
    EXPECT_FALSE(shown("PauseObj"));
    EXPECT_EQ(time_scale(), 1);
}

TEST_F(TestLevelFrame, InLevel1OnlyTheTimePopUpLetsTheBackKeyPause) {
    game.prefs().set_int(keys::kSelectedLevel, 1);
    boot("TestLevel");
    press("Okbtn2");
    // Two seconds is well past the one-second delay that lets the back key pause in level 2, so
    // kNo here shows that the objective does not start that delay in level 1.
    run_for(2);
    EXPECT_EQ(pref(keys::kCanClickPause), flag::kNo);
    game.prefs().set_int(keys::kTimePopup, popup_state::kRequested);
    frames(1);
    press("Okbtn4");
    // 0.9 s and then 1.1 s after the OK button lie on either side of the one-second delay, so a
    // delay that is clearly shorter or longer fails one of the two checks.
    run_for(0.9);
    EXPECT_EQ(pref(keys::kCanClickPause), flag::kNo);
    run_for(0.2);
    EXPECT_EQ(pref(keys::kCanClickPause), flag::kYes);
}

// Each pop-up of the route, shown when its key reads 2, freezes the game; its OK button
// hides it, sets its key to 3 and gives back the time and the steering wheel.
TEST_F(TestLevelFrame, RoutePopUpsFreezeAndTheirOkGivesTheWheelBack) {
    struct Case {
        const IntKey* key;
        const char* popup;
        const char* ok;
        const char* pointer;  // shown with it, or ""
        const char* text;     // its English text object, or "" (the camera's is keyed)
        bool hides_controls;
    };
    // Only the task pop-up hides the controls while it is open, and it has no pointer. An empty
    // string in the table skips the check for that column.
    const Case cases[] = {
        {&keys::kTaskPref, "Level1Obj2", "Okbtn3", "", "English3", true},
        {&keys::kTimePopup, "Level1Obj3", "Okbtn4", "TimeArwOBj", "English4", false},
        {&keys::kCameraPopUp, "Level1Obj4", "Okbtn5", "CameraArwObj", "", false}};
    boot("TestLevel");
    press("Okbtn2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        // The wheel is taken away first, so the kYes read at the end of the case can only have
        // been written after this point.
        game.prefs().set_int(keys::kCanShowSteeringWheel, flag::kNo);  // as the zone does
        game.prefs().set_int(*c.key, popup_state::kRequested);
        frames(1);
        EXPECT_TRUE(shown(c.popup));
        if (*c.pointer) {
            EXPECT_TRUE(shown(c.pointer));
        }
        EXPECT_EQ(time_scale(), 0);
        // The key already reads kDone while the pop-up is still open and before OK is pressed:
        // showing the pop-up uses up the request.
        EXPECT_EQ(pref(*c.key), popup_state::kDone);
        EXPECT_EQ(shown("Buttons"), !c.hides_controls);
        if (*c.text) {
            EXPECT_TRUE(shown(c.text));
        }
        press(c.ok);
        EXPECT_FALSE(shown(c.popup));
        if (*c.pointer) {
            EXPECT_FALSE(shown(c.pointer));
        }
        EXPECT_EQ(time_scale(), 1);
        EXPECT_TRUE(shown("Buttons"));
        EXPECT_EQ(pref(keys::kCanShowSteeringWheel), flag::kYes);
    }
}

// The steering wheel control type steers from the first second: something at level start
// (the children waiting at a stop) takes the wheel away, and the objective's OK gives it
// back.
TEST_F(TestLevelFrame, TheWheelControlTypeCanSteerOnceTheObjectiveIsDismissed) {
    game.prefs().set_int(keys::kControltypeSelected, control_type::kSteeringWheel);
    boot("TestLevel");
    // This is written after the boot, in place of whatever takes the wheel away at level start, so
    // that dismissing the objective has something to undo.
    game.prefs().set_int(keys::kCanShowSteeringWheel, flag::kNo);
    press("Okbtn2");
    frames(2);
    EXPECT_EQ(pref(keys::kCanShowSteeringWheel), flag::kYes);
    // The wheel and the arrows are alternatives. Checking that the left arrow is hidden shows that
    // the control type was applied, not merely that the wheel is visible.
    EXPECT_TRUE(shown("SteeringWheel"));
    EXPECT_FALSE(shown("LeftArrow"));
}

TEST_F(TestLevelFrame, EachZoneAsksForItsPopUpOnceWhenThePlayersBusEnters) {
    boot("TestLevel");
    // A bus: the tag is on the root, the collider on a child.
    GameObject& bus = game.create_object("ProbeBus");
    // The zone is handed the collider of the child, which has no tag of its own, so it must look
    // further up to the tagged root to know the player's bus.
    bus.set_tag("Player");
    GameObject& part = game.create_object("ProbePart", &bus);
    Collider& bus_part = part.add_component<BoxCollider>();
    GameObject& other = game.create_object("Car");
    other.set_tag("Enemy");
    Collider& car = other.add_component<BoxCollider>();
    frames(1);
    struct Case {
        const char* zone;
        const IntKey* key;
    };
    // No frame runs inside this loop, so the manager cannot act on a request. The test writes
    // kDone in its place before trying the second entry.
    for (const Case c : {Case{"TaskZone", &keys::kTaskPref}, Case{"TimeZone", &keys::kTimePopup},
                         Case{"CameraZone", &keys::kCameraPopUp}}) {
        SCOPED_TRACE(c.zone);
        auto* zone = game.find(c.zone)->get_component<RoutePopupZone>();
        ASSERT_NE(zone, nullptr);
        // The car is tried first, while the key is still armed. If any collider could set off the
        // zone, the key would already read kRequested here.
        zone->on_trigger_enter(car);
        EXPECT_EQ(pref(*c.key), popup_state::kArmed);
        zone->on_trigger_enter(bus_part);
        EXPECT_EQ(pref(*c.key), popup_state::kRequested);
        EXPECT_EQ(pref(keys::kCanShowSteeringWheel), flag::kNo);
        // The manager shows it (3); a second entry asks for nothing.
        game.prefs().set_int(*c.key, popup_state::kDone);
        // The wheel is given back before the second entry, so a zone that took it away again
        // without a new request would be caught too.
        game.prefs().set_int(keys::kCanShowSteeringWheel, flag::kYes);
        zone->on_trigger_enter(bus_part);
        EXPECT_EQ(pref(*c.key), popup_state::kDone);
        EXPECT_EQ(pref(keys::kCanShowSteeringWheel), flag::kYes);
    }
}

// The bus is really driven here, so the trigger, the zone's request and the manager's pop-up are
// tested as one chain, without calling on_trigger_enter or writing the key by hand.
TEST_F(TestLevelFrame, DrivingIntoTheTaskZoneFreezesTheLevelOnTheTaskPopUp) {
    boot("TestLevel");
    press("Okbtn2");
    game.input().feed_key_down("up");
    run_for(12);
    game.input().feed_key_up("up");
    frames(1);
    EXPECT_TRUE(shown("Level1Obj2"));
    EXPECT_EQ(time_scale(), 0);
}

TEST_F(TestLevelFrame, TimeOutAndThirdHitBothReachLevelFailedWithTheirReason) {
    struct Case {
        const char* name;
        int reason;
    };
    for (const Case c :
         {Case{"time out", fail_reason::kTimeRanOut}, Case{"wrecked", fail_reason::kBusWrecked}}) {
        SCOPED_TRACE(c.name);
        Game g(config());
        register_game(g);
        // An empty scene under this name is enough, since the test looks only at the scene change
        // and the stored reason.
        g.scenes().registry().add(std::string(scene_names::kLevelFailed), [](Game&) {});
        g.prefs().set_int(keys::kSelectedLevel, 3);
        g.prefs().set_int(keys::kSelectedBusNo, 1);
        ASSERT_TRUE(g.boot("TestLevel"));
        for (int i = 0; i < 3; ++i) g.frame(kFrame);
        g.find("Level1Obj")->set_active(false);
        // The objective was hidden directly and not through its OK button, so nothing has given
        // the time back. Without this line the countdown would stand still.
        g.time().set_time_scale(1);
        if (c.reason == fail_reason::kBusWrecked) {
            BusController* bus = BusController::active(g);
            ASSERT_NE(bus, nullptr);
            // The counter is set straight to its third hit, without any collisions. The frame that
            // follows lets the health component act on it.
            bus->game_object().get_component<HealthForBus>()->CountForHealth = 3;
            g.frame(kFrame);
        } else {
            // 1510 frames of 0.1 s make 151 s, one second more than the limit. The scene name ends
            // the loop early once the level has failed, and the frame count keeps a broken
            // countdown from looping for ever.
            for (int i = 0; i < 1510 && g.scenes().active_scene_name() == "TestLevel"; ++i)
                g.frame(0.1);  // the plan's 150 s
        }
        g.frame(kFrame);
        EXPECT_EQ(g.scenes().active_scene_name(), "LevelFailed");
        EXPECT_EQ(g.prefs().get_int(keys::kLevelFailCond), c.reason);
    }
}

// "IntroLevel": the intro pop-up, the control instructions one second after it, the pop-up
// of the first child seated.
class IntroLevelFrame : public FrameTest {
protected:
    void SetUp() override { boot(scene_names::kIntroLevel); }
};

// The steps depend on each other: dismissing the intro starts the one-second wait for the
// instructions, and these must be closed before the pick-up pop-up is tried. The wheel is taken
// away before each OK button so that its return can be seen.
TEST_F(IntroLevelFrame, IntroThenInstructionsThenFirstPickUpEachFreezeAndGiveTheWheelBack) {
    EXPECT_EQ(time_scale(), 0);
    EXPECT_TRUE(shown("IntroPopupobj"));
    EXPECT_TRUE(shown("English1"));
    EXPECT_FALSE(shown("Buttons"));
    EXPECT_EQ(pref(keys::kFirstTimePickedUp), first_pick_up::kArmed);

    game.prefs().set_int(keys::kCanShowSteeringWheel, flag::kNo);
    press("OkBtn");
    EXPECT_FALSE(shown("IntroPopupobj"));
    EXPECT_EQ(time_scale(), 1);
    EXPECT_EQ(pref(keys::kCanShowSteeringWheel), flag::kYes);
    // The checks at 0.9 s and 1.1 s lie on either side of the one-second wait. Time must run again
    // after the intro for that wait to pass.
    run_for(0.9);
    EXPECT_FALSE(shown("Level1Instruction"));
    run_for(0.2);
    EXPECT_TRUE(shown("Level1Instruction"));
    EXPECT_TRUE(shown("English"));
    // The instructions explain the controls, so these stay visible under them, unlike under the
    // intro and the pick-up pop-up, which hide them.
    EXPECT_TRUE(shown("Buttons"));
    EXPECT_EQ(time_scale(), 0);

    // Any tap closes the instructions.
    game.input().feed_pointer_down({100, 100});
    // The press and the release fall in separate frames, so the game sees a whole tap and not both
    // changes at once.
    frames(1);
    game.input().feed_pointer_up();
    frames(1);
    EXPECT_FALSE(shown("Level1Instruction"));
    EXPECT_EQ(time_scale(), 1);

    // The first child seated (the passengers write 2) raises the pick-up pop-up.
    game.prefs().set_int(keys::kFirstTimePickedUp, first_pick_up::kFirstChildSeated);
    game.prefs().set_int(keys::kCanShowSteeringWheel, flag::kNo);
    frames(1);
    EXPECT_TRUE(shown("ChildrenPickedObj"));
    EXPECT_TRUE(shown("English2"));
    EXPECT_FALSE(shown("Buttons"));
    EXPECT_EQ(time_scale(), 0);
    press("OkBtn1");
    EXPECT_FALSE(shown("ChildrenPickedObj"));
    // The manager moves the key on only when the player presses OK, from kFirstChildSeated to
    // kDismissed.
    EXPECT_EQ(pref(keys::kFirstTimePickedUp), first_pick_up::kDismissed);
    EXPECT_EQ(pref(keys::kCanShowSteeringWheel), flag::kYes);
    EXPECT_EQ(time_scale(), 1);
    // The tutorial's pop-ups never let the back key pause.
    run_for(2);
    EXPECT_EQ(pref(keys::kCanClickPause), flag::kNo);
}

TEST_F(IntroLevelFrame, BackKeyClosesTheIntroAndThenTheInstructions) {
    back_key();
    EXPECT_FALSE(shown("IntroPopupobj"));
    // The instructions follow the intro after one second even when the back key closed it, so both
    // ways of dismissing the intro must start the same wait.
    run_for(1.1);
    ASSERT_TRUE(shown("Level1Instruction"));
    back_key();
    EXPECT_FALSE(shown("Level1Instruction"));
    EXPECT_TRUE(shown("Buttons"));
    EXPECT_EQ(time_scale(), 1);
}

TEST(MakeLevelFailTest, FailsAfter31SecondsOfPlayEvenWhileTheLevelIsBeingCompleted) {
    Game g(FrameTest::config());
    g.scenes().registry().add("Level7", [](Game&) {});
    g.scenes().registry().add("LevelFailed", [](Game&) {});
    ASSERT_TRUE(g.boot("Level7"));
    // kCompleting lets PopUpManager's countdown run into overtime, but this timer must fail the
    // level all the same.
    g.prefs().set_int(keys::kCanLevelFail, level_fail::kCompleting);
    g.create_object("Timer").add_component<MakeLevelFail>();
    g.flush();
    g.time().set_time_scale(0);
    for (int i = 0; i < 600; ++i) g.frame(0.1);  // a minute frozen counts for nothing
    g.time().set_time_scale(1);
    // 309 frames of 0.1 s make 30.9 s of play, just short of 31. The three frames after the check
    // bring it to 31.2 s. The gap on both sides leaves room for rounding errors in the sum.
    for (int i = 0; i < 309; ++i) g.frame(0.1);
    EXPECT_EQ(g.scenes().active_scene_name(), "Level7");
    for (int i = 0; i < 3; ++i) g.frame(0.1);
    EXPECT_EQ(g.scenes().active_scene_name(), "LevelFailed");
    EXPECT_EQ(g.prefs().get_int(keys::kLevelFailCond), fail_reason::kTimeRanOut);
}

}  // namespace
}  // namespace mr::game

namespace mr::game {
namespace {

using testing::FrameTest;

// A stand-in for the service object: records the operations called on it.
class ServiceRecorder : public Component {
public:
    // The names must be spelled just as the callers spell them, "ShowInterstialAd" included. Each
    // handler keeps a pointer to a string literal, which lives as long as the program, and a
    // pointer to this recorder, which must therefore stay where it was built.
    ServiceRecorder() {
        for (const char* op : {"RequestInterstitial", "RequestRewardedVideoAd", "ShowInterstialAd"})
            bind(op, [this, op] { calls.push_back(op); });
    }
    // Calls are kept in order and never cleared, so a later check has to list the earlier ones
    // again.
    std::vector<std::string> calls;
};

TEST_F(TestLevelFrame, AdsArePreloadedAtLevelStartAndShownByThePauseButtonWhenTheServiceExists) {
    // The recorder is created before the level file is loaded, so it is already there for the
    // requests made at level start.
    game.scenes().registry().add("Level3", [](Game& g) {
        g.create_object("PluginManager").add_component<ServiceRecorder>();
        SceneFileLoader(g).load_file("levels/test_level.json");
    });
    boot("Level3");
    auto& service = *game.find("PluginManager")->get_component<ServiceRecorder>();
    EXPECT_EQ(service.calls,
              (std::vector<std::string>{"RequestInterstitial", "RequestRewardedVideoAd"}));
    press("Okbtn2");
    press("Pause");
    press("Resume");
    // Pause and Resume together add one shown ad and one new request. The test fixes their order
    // but not which of the two buttons makes the request.
    EXPECT_EQ(service.calls,
              (std::vector<std::string>{"RequestInterstitial", "RequestRewardedVideoAd",
                                        "ShowInterstialAd", "RequestInterstitial"}));
}

TEST_F(TestLevelFrame, WithoutTheServiceTheCallsAreSkippedAndTheButtonsStillWork) {
    boot("TestLevel");
    // A call without its service leaves a line in the log in place of an error, and the pause
    // panel must still open after the skipped ad.
    EXPECT_TRUE(logged("No service object; RequestInterstitial skipped"));
    press("Okbtn2");
    press("Pause");
    EXPECT_TRUE(shown("PauseObj"));
    EXPECT_TRUE(logged("No service object; ShowInterstialAd skipped"));
}

// Pieces are sized on the 1280 x 800 reference screen: a canvas picture gets that size (the
// canvas stretches it to the window), a legacy screen texture its window pixels.
TEST(GuiTextureSizer, CanvasPicturesTakeTheReferenceSizeScreenTexturesTheirWindowPixels) {
    Game g(FrameTest::config());
    // 1920 x 1200 is 1.5 times the reference screen on both axes, so a result in window pixels
    // cannot be mistaken for one in reference units.
    g.set_screen_size(1920, 1200);
    g.scenes().registry().add("Level4", [](Game&) {});
    ASSERT_TRUE(g.boot("Level4"));
    GameObject& canvas = g.create_object("Canvas");
    canvas.add_component<Canvas>();
    GameObject& frame = g.create_object("Frame", &canvas);
    frame.add_component<Image>();
    GameObject& legacy = g.create_object("Legacy");
    // The inset starts with an offset and a small size, so the test also shows that sizing puts x
    // and y back to 0.
    legacy.add_component<ScreenTexture>().pixel_inset = Rect{300, 200, 10, 10};
    GameObject& text = g.create_object("Text");
    text.add_component<ScreenText>();
    auto& manager = g.create_object("PopUpManager").add_component<PopUpManager>();
    manager.GuiTextureSizer(&frame, 782, 518);
    manager.GuiTextureSizer(&legacy, 782, 518);
    EXPECT_EQ(frame.get_component<Image>()->size, Vec2(782, 518));
    // 782 / 1280 * 1920 gives about 1173 pixels and 518 / 800 * 1200 about 777, while the canvas
    // picture above keeps 782 x 518.
    EXPECT_EQ(legacy.get_component<ScreenTexture>()->pixel_inset,
              (Rect{0, 0, 782.0f / 1280 * 1920, 518.0f / 800 * 1200}));
    manager.GuiTextureSizer(&text, 10, 10);
    EXPECT_TRUE(g.log().contains("\"Text\" has no picture to size"));
    // An empty reference must be passed over without a crash, since a level need not contain every
    // piece.
    manager.GuiTextureSizer(Ref<GameObject>(), 10, 10);  // a piece the level lacks
}

}  // namespace
}  // namespace mr::game
