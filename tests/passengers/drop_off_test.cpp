// Drop-off zones and the completion check, in a level built from the game's prefabs. A
// zone is moved over the bus's front to make it enter, and away to make it leave.

#include <gtest/gtest.h>

#include <vector>

#include <glm/glm.hpp>

#include "passengers/drop_check.h"
#include "passengers/passengers_fixture.h"
#include "platform/media.h"

namespace mr::game::testing {
namespace {

class DropOff : public PassengerLevel {
protected:
    // Level `level` (through "SelectedLevel") with the zones given, the first of them
    // over the bus's front from the start unless `away`.
    void start_level(int level, const std::vector<json>& zones) {
        game.prefs().set_int("SelectedLevel", level);
        json objects = frame_objects(0, false);
        for (const auto& z : zones) objects.push_back(z);
        start(objects);
    }
    void put(const std::string& zone, Vec3 at) {
        game.find_any(zone)->transform().set_position(at);
    }
    static constexpr Vec3 kFront{0, 0, 5};  // the zone holds bus 1's front
    static constexpr Vec3 kAway{-100, 0, 100};
    bool delivered() { return view() == 5; }
    bool level_complete() { return game.scenes().active_scene_name() == "LevelComplete"; }
    // Runs until the bus's front is counted in `zone` (its countdown started); the time.
    double until_front_in(const std::string& zone) {
        const auto* check = game.find_any(zone)->find_child("Trigger")->get_component<DropCheck>();
        run_until([&] { return !check->TempBoolForLevelComplete; }, 2);
        return now();
    }
    // Runs until the drop-off view shows; the time it took.
    double until_delivered(double limit = 5) {
        return run_until([&] { return delivered(); }, limit);
    }
};

TEST_F(DropOff, HeldOneAndAHalfSecondsItDeliversAndLevelsUpTo15WinTwelveSecondsAfterEntry) {
    start_level(7, {zone("SchoolA", kFront), zone("SchoolB", kAway)});
    const double t0 = until_front_in("SchoolA");
    EXPECT_NEAR(until_delivered(), 1.5, 0.02);
    EXPECT_TRUE(shown("DropChild1"));
    EXPECT_FALSE(shown("Buttons"));
    EXPECT_EQ(game.prefs().get_int("CanShowSteeringWheel"), 0);
    EXPECT_EQ(game.prefs().get_int("CanLevelFail"), 1) << "the one delivery meets the rule";
    const auto* final_camera = game.find_any("SchoolA")->find_child("FinalCamera");
    run_for(3.4);
    EXPECT_FALSE(final_camera->active_self());
    run_for(0.2);
    EXPECT_TRUE(final_camera->active_self());
    run_until([&] { return level_complete(); }, 10);
    EXPECT_NEAR(now() - t0, 12.0, 0.05);  // requested at 12 s, switched in the next frames
    EXPECT_EQ(logged("LevelCompleteForLevel1"), 0);
}

TEST_F(DropOff, LeavingBeforeOneAndAHalfSecondsStartsTheCountOver) {
    start_level(7, {zone("SchoolA", kFront)});
    until_front_in("SchoolA");
    run_for(1.4);
    put("SchoolA", kAway);
    run_for(2);
    EXPECT_FALSE(delivered());
    put("SchoolA", kFront);
    until_front_in("SchoolA");
    EXPECT_NEAR(until_delivered(), 1.5, 0.02);
}

TEST_F(DropOff, TheLevelNumberOfTheSceneCountsBeforeSelectedLevel) {
    game.prefs().set_int("SelectedLevel", 18);
    json objects = frame_objects(1, false);
    objects.push_back(zone("SchoolA", kFront));
    start(objects);
    until_delivered();
    run_for(3.6);
    EXPECT_EQ(logged("LevelCompleteForLevel1"), 1) << "level 1 of the scene, not 18";
}

// Levels needing more than one delivery: each short one gives the bus back 7 s later, and
// the countdown keeps mattering until the delivery that meets the rule.
TEST_F(DropOff, DeliveriesAddUpToTheLevelsNeed) {
    struct Case {
        int level;
        int needed;
    };
    for (const Case c : {Case{18, 2}, Case{25, 3}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        json zones = json::array();
        for (int i = 0; i < 3; ++i)
            zones.push_back(zone("School" + std::string(1, static_cast<char>('A' + i)),
                                 i == 0 ? kFront : kAway));
        game.prefs().set_int("SelectedLevel", c.level);
        json objects = frame_objects(0, false);
        for (const auto& z : zones) objects.push_back(z);
        add_level_scene(game, "Level" + std::to_string(c.level), write(objects));
        ASSERT_TRUE(game.scenes().load("Level" + std::to_string(c.level)));
        game.frame(kFrame);
        for (int d = 1; d <= c.needed; ++d) {
            const std::string name = "School" + std::string(1, static_cast<char>('A' + d - 1));
            put(name, kFront);
            ASSERT_LT(until_delivered(), 2.0) << "delivery " << d;
            put(name, kAway);
            const bool last = d == c.needed;
            EXPECT_EQ(game.prefs().get_int("CanLevelFail"), last ? 1 : 0) << "delivery " << d;
            run_for(6.9);
            EXPECT_EQ(view(), 5);
            run_for(0.2);
            if (!last) {
                EXPECT_EQ(view(), 0) << "given back after delivery " << d;
                EXPECT_TRUE(shown("Buttons"));
                EXPECT_EQ(game.prefs().get_int("CanShowSteeringWheel"), 1);
            } else {
                EXPECT_TRUE(level_complete());
            }
        }
    }
}

// The extra zone: delivers 3.5 s after a touch even when the bus drove on, counts 7 s
// later and hands the check over once; the check does not keep forcing the chase view.
TEST_F(DropOff, AnExtraZoneDeliversAfterATouchAndHandsTheCheckOverOnce) {
    start_level(18, {zone("SchoolA", kAway), zone("Extra", kFront, true)});
    until_front_in("Extra");
    run_for(0.1);
    put("Extra", kAway);
    EXPECT_NEAR(until_delivered(), 3.4, 0.02);
    EXPECT_EQ(game.prefs().get_int("CanLevelFail"), 0);
    run_until([&] { return game.prefs().get_int("CanCallLevelComp") == 1; }, 8);
    run_until([&] { return view() == 0; }, 5);
    EXPECT_EQ(view(), 0) << "given back by the hand-off";
    EXPECT_EQ(game.prefs().get_int("CanCallLevelComp"), 0);
    // A pick-up view chosen now stays.
    CameraManager::find(game)->SetCameraMode(4);
    run_for(1);
    EXPECT_EQ(view(), 4);
    put("SchoolA", kFront);
    until_delivered();
    EXPECT_EQ(game.prefs().get_int("CanLevelFail"), 1);
    run_until([&] { return level_complete(); }, 8);
    EXPECT_TRUE(level_complete());
}

// A hand-off flag left at 1 by another level does not run this level's check.
TEST_F(DropOff, AHandOffFlagLeftByAnotherLevelIsClearedAtLevelStart) {
    game.prefs().set_int("CanCallLevelComp", 1);
    start_level(18, {zone("SchoolA", kAway), zone("SchoolB", kAway)});
    EXPECT_EQ(game.prefs().get_int("CanCallLevelComp"), 0);
    run_for(10.5);
    put("SchoolA", kFront);
    until_delivered();
    run_for(1);
    EXPECT_EQ(view(), 5) << "the drop-off view stays until the check";
}

TEST_F(DropOff, ADropOffChildWalksToItsTargetAndThenTakesItsArrivalAnimation) {
    game.scenes().registry().add("Empty", [](Game&) {});
    ASSERT_TRUE(game.boot("Empty"));
    GameObject& target = game.create_object("Door");
    target.transform().set_position({10, 0, 0});
    GameObject& kid = game.create_object("Kid");
    auto& anim = kid.add_component<Animator>();
    auto& walk = kid.add_component<DropCharsMove>();
    walk.MoveToObj = &target;
    walk.AnimInt = 3;
    run_for(4.7);
    EXPECT_EQ(anim.get_integer("ToGoAnim"), 0);
    EXPECT_TRUE(anim.get_bool("walk"));
    run_for(0.1);
    EXPECT_EQ(anim.get_integer("ToGoAnim"), 3);
    run_for(0.5);
    EXPECT_LT(glm::distance(kid.transform().position(), target.transform().position()), 1e-4f);
}

}  // namespace
}  // namespace mr::game::testing
