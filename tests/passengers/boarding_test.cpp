// Stops, queues and boarding in a level built from the game's prefabs: the stop fires
// once, the children queue and board on the stated timeline, the bus is held and given
// back, and the children end on their seats inside the bus wherever it has gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "passengers/bus_door_leaf.h"
#include "passengers/children_manager.h"
#include "passengers/children_test.h"
#include "passengers/passengers_fixture.h"
#include "passengers/pickup_trigger.h"
#include "platform/media.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"

namespace mr::game::testing {
namespace {

class Boarding : public PassengerLevel {
protected:
    ChildrenTest* child(const std::string& name) {
        GameObject* o = game.find_any(name);
        return o ? o->get_component<ChildrenTest>() : nullptr;
    }
    // Runs until the stop has fired; the game time it fired at.
    double until_fired() {
        run_until([&] { return logged("stop all controls and move Children") > 0; }, 5);
        return now();
    }
    // The game time (from `from`) at which `name` has finished boarding.
    double seated_after(const std::string& name, double from, double limit = 25) {
        ChildrenTest* c = child(name);
        if (!c) return -1;
        run_until([&] { return c->seated(); }, limit);
        return now() - from;
    }
};

TEST_F(Boarding, TheStopFiresOnceHoldsTheBusAndTheFirstSeatedChildGivesItBack) {
    json objects = frame_objects();
    objects.push_back(stop("StopA", {0, 0, 0}, 5));
    start(objects);
    const double fired = until_fired();
    run_for(0.1);
    EXPECT_EQ(view(), 4) << "the pick-up view";
    EXPECT_FALSE(bus().busmove);
    for (const char* group : {"Buttons", "Buttons1", "Buttons2"})
        EXPECT_FALSE(shown(group)) << group;
    EXPECT_FALSE(game.find_any("StopA")->find_child("Mark")->active_self()) << "the stop's marker";
    EXPECT_EQ(game.find_any("StopA")->find_child("Trigger"), nullptr) << "the zone goes away";

    // Held: the accelerator does nothing until the first child sits.
    game.input().feed_key_down("up");
    const Vec3 held = bus().transform().position();
    run_for(5);
    EXPECT_LT(glm::distance(bus().transform().position(), held), 0.5f);
    game.input().feed_key_up("up");

    // Child 0 is sent at 2.8 s and needs 11.95 s with five waypoints: 14.75 s.
    const double first = seated_after("KidA", fired);
    EXPECT_NEAR(first, 14.75, 0.05);
    run_for(0.05);
    EXPECT_EQ(view(), 0) << "the chase view";
    EXPECT_TRUE(bus().busmove);
    EXPECT_EQ(game.prefs().get_int("CanShowSteeringWheel"), 1);
    for (const char* group : {"Buttons", "Buttons1", "Buttons2"})
        EXPECT_TRUE(shown(group)) << group;
    EXPECT_EQ(logged("stop all controls and move Children and change cam"), 1);
}

TEST_F(Boarding, ChildrenAreSentAtTheirQueueTimesAndSitInOrder) {
    json objects = frame_objects();
    objects.push_back(stop("StopA", {0, 0, 0}, 5));
    start(objects);
    const double fired = until_fired();
    // Child i is sent "EnterIntoBus" at 2.8 + 0.8 i s and ends boarding 11.95 s later.
    const char* kids[] = {"KidA", "KidB", "KidC", "KidD", "KidE"};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(seated_after(kids[i], fired), 2.8 + 0.8 * i + 11.95, 0.05) << kids[i];
    for (const char* kid : kids) {
        const auto* look = game.find_any(kid)->get_component<Animator>();
        EXPECT_FALSE(look->get_bool("walk")) << kid << " sits, not walks";
        EXPECT_EQ(game.find_any(kid)->parent()->name(), std::string(kid) + "5") << kid;
    }
}

// The first child to sit gives the bus back while the others are still walking in; the
// player drives 100 m at once. Every child ends inside the bus's body, on its seat.
TEST_F(Boarding, ChildrenStillWalkingInEndOnTheirSeatsInsideTheMovingBus) {
    json objects = frame_objects();
    objects.push_back(stop("StopA", {0, 0, 0}, 5));
    start(objects);
    const double fired = until_fired();
    seated_after("KidA", fired);
    BusController& b = bus();
    const Vec3 from = b.transform().position();
    b.drive_by_computer({from, from + b.transform().forward() * 140.0f}, 10.0f,
                        from + b.transform().forward() * 100.0f);
    run_until([&] { return b.computer_arrived(); }, 40);
    run_for(6);  // everybody has sat down by now
    ASSERT_GT(glm::distance(b.transform().position(), from), 95.0f);

    GameObject* body = b.game_object().find_child("Body");
    ASSERT_NE(body, nullptr);
    // The body's box: the drawn model is fitted to the chassis (scale), standing on the
    // ground at the body's origin; model_size of bus 1.
    const glm::mat4 to_body = glm::inverse(body->transform().local_to_world());
    const Vec3 half{2.45f / 2, 3.0f, 10.4f / 2};
    for (const char* kid : {"KidA", "KidB", "KidC", "KidD", "KidE"}) {
        ChildrenTest* c = child(kid);
        ASSERT_TRUE(c && c->seated()) << kid;
        const Vec3 p = Vec3(to_body * glm::vec4(game.find_any(kid)->transform().position(), 1.0f));
        EXPECT_LT(std::abs(p.x), half.x) << kid << " at x " << p.x;
        EXPECT_GT(p.y, 0.3f) << kid;
        EXPECT_LT(p.y, half.y) << kid;
        EXPECT_LT(std::abs(p.z), half.z) << kid << " at z " << p.z;
        const Vec3 seat = game.find(std::string(kid) + "5")->transform().position();
        EXPECT_LT(glm::distance(game.find_any(kid)->transform().position(), seat), 0.01f) << kid;
    }
}

// Which doors a stop opens: by "SelectedBusNo", bus 2 through "BusM5Door".
TEST_F(Boarding, TheSelectedBusOpensItsOwnDoors) {
    struct Case {
        int bus;
        std::vector<std::string> open;
    };
    const Case cases[] = {
        {1, {"BusDoor1"}}, {2, {"BusM5Door"}}, {5, {"Bus5Door1", "Bus5Door2"}}, {6, {"Bus6Door1"}}};
    const std::vector<std::string> all = {"BusDoor1",  "BusM5Door", "Bus2Door2", "Bus3Door1",
                                          "Bus3Door2", "Bus5Door1", "Bus5Door2", "Bus6Door1"};
    for (const Case& c : cases) {
        Game& g = game;
        g.prefs().set_int("SelectedBusNo", c.bus);
        json objects = frame_objects();
        objects.push_back(stop("StopA", {0, 0, 0}, 1));
        add_level_scene(g, "Doors" + std::to_string(c.bus), write(objects));
        ASSERT_TRUE(g.scenes().load("Doors" + std::to_string(c.bus)));
        run_for(0.5);
        for (const std::string& door : all) {
            const auto* a = g.find_any(door)->get_component<Animator>();
            const bool want = std::find(c.open.begin(), c.open.end(), door) != c.open.end();
            EXPECT_EQ(a->enabled(), want) << "bus " << c.bus << " door " << door;
        }
    }
}

TEST_F(Boarding, DoorLeavesOpenAtTheStopAndShutWhenBoardingEnds) {
    json objects = frame_objects();
    objects.push_back(stop("StopA", {0, 0, 0}, 1));
    start(objects);
    const auto* swing = game.find_any("BusDoor1")->get_component<BusDoorLeaf>();
    ASSERT_NE(swing, nullptr);
    run_for(2);
    EXPECT_FLOAT_EQ(swing->openness(), 1.0f);
    seated_after("KidA", now());
    run_for(2);
    EXPECT_FLOAT_EQ(swing->openness(), 0.0f);
}

// The bus model's door leaves swing with the game's doors: out when the stop opens them,
// shut again when boarding ends. A one-door bus swings both leaves with its door; a bus
// with two doors one leaf with each; bus 2's unused second door moves nothing.
TEST_F(Boarding, TheBusModelsDoorLeavesSwingWithTheDoors) {
    struct Leaf {
        const char* node;
        float open_yaw;  // degrees about the bus's up axis
    };
    struct Case {
        int bus;
        std::vector<Leaf> leaves;
    };
    const Case cases[] = {{1, {{"door_front", -95}, {"door_front_2", 95}}},
                          {2, {{"door_front", -95}, {"door_front_2", 95}}},
                          {5, {{"door_front", -95}, {"door_front_2", 95}}}};
    auto shut = [](const MeshRenderer& body, const char* node) {
        const NodePose* p = body.node_pose(node);
        return p && std::abs(glm::dot(p->rotation, Quat(1, 0, 0, 0))) > 0.9999f;
    };
    for (const Case& c : cases) {
        game.prefs().set_int("SelectedBusNo", c.bus);
        json objects = frame_objects();
        objects.push_back(stop("StopA", {0, 0, 0}, 1));
        add_level_scene(game, "Leaves" + std::to_string(c.bus), write(objects));
        ASSERT_TRUE(game.scenes().load("Leaves" + std::to_string(c.bus)));
        run_for(0.1);
        const auto* body = game.find_any("Bus" + std::to_string(c.bus))
                               ->find_child("Body")
                               ->get_component<MeshRenderer>();
        ASSERT_NE(body, nullptr);
        run_until([&] { return logged("stop all controls and move Children") > 0; }, 5);
        run_for(2);
        for (const Leaf& leaf : c.leaves) {
            const NodePose* p = body->node_pose(leaf.node);
            ASSERT_NE(p, nullptr) << c.bus << " " << leaf.node;
            const Quat want = quat_from_euler({0, leaf.open_yaw, 0});
            EXPECT_GT(std::abs(glm::dot(p->rotation, want)), 0.9999f)
                << "bus " << c.bus << " " << leaf.node << " open";
        }
        run_for(16);  // the child is seated: the doors shut
        for (const Leaf& leaf : c.leaves)
            EXPECT_TRUE(shut(*body, leaf.node))
                << "bus " << c.bus << " " << leaf.node << " shut after boarding";
    }
}

// A child waiting at its stop leaves "CanShowSteeringWheel" as the level set it, so a
// wheel-mode player can steer to the stop.
TEST_F(Boarding, WaitingChildrenLeaveTheSteeringWheelShown) {
    json objects = frame_objects();
    objects.push_back(stop("StopA", {0, 0, 60}, 3));
    start(objects);
    run_for(1.5);
    EXPECT_EQ(game.prefs().get_int("CanShowSteeringWheel"), 1);
}

// Without the loader's checks: stops that the loader refuses still run safely.
TEST_F(Boarding, QueuesOfDifferentSizesEachFindTheirPoints) {
    json objects = frame_objects();
    objects.push_back(stop("StopA", {0, 0, 0}, 3));
    objects.push_back(stop("StopB", {0, 0, 80}, 2, false, 3));
    start_unchecked(objects);
    run_for(0.005);
    // StopB hid "stop3"; StopA's third child still has its queue point.
    const auto* a = game.find_any("StopA")->get_component<ChildrenManager>();
    ASSERT_EQ(a->queuepos.size(), 3u);
    for (const auto& p : a->queuepos) EXPECT_TRUE(p) << "a queue point";
    const double fired = until_fired();
    EXPECT_NEAR(seated_after("KidC", fired), 2.8 + 1.6 + 11.95, 0.05);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(Boarding, SixChildrenQueueFiveAndLogTheOneLeftBehind) {
    json objects = frame_objects();
    objects.push_back(stop("StopA", {0, 0, 0}, 6));
    start_unchecked(objects);
    run_for(0.005);
    const auto* a = game.find_any("StopA")->get_component<ChildrenManager>();
    EXPECT_EQ(a->active_children(), 5);
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().front().find("6 children wait but only 5 can queue"), std::string::npos)
        << errors().front();
    const double fired = until_fired();
    EXPECT_NEAR(seated_after("KidE", fired), 2.8 + 3.2 + 11.95, 0.05);
    EXPECT_FALSE(child("KidF")->seated());
}

TEST_F(Boarding, AStopWithoutChildrenGivesTheBusBack) {
    json objects = frame_objects();
    json empty = stop("StopA", {0, 0, 0}, 1);
    empty["add"]["Children"]["children"][0]["active"] = false;
    objects.push_back(empty);
    start_unchecked(objects);
    until_fired();
    EXPECT_FALSE(bus().busmove);
    run_for(2.1);
    EXPECT_TRUE(bus().busmove);
    EXPECT_EQ(view(), 0);
    EXPECT_TRUE(shown("Buttons"));
}

// The tutorial: wheel view and engine off at the stop; the first seated child raises the
// first-pick-up state, and once the pop-up has been dismissed (3) the next child seated
// ends the tutorial with "LevelComplete".
TEST_F(Boarding, TheTutorialEndsAtTheNextChildSeatedAfterThePopUp) {
    game.prefs().set_int("FirstTimePickedUp", 1);
    json objects = frame_objects();
    objects.push_back(stop("StopA", {0, 0, 0}, 3, true));
    start(objects);
    run_until([&] { return logged("stop all controls and move Children and change camera") > 0; },
              5);
    const double fired = now();
    run_for(0.1);
    EXPECT_EQ(view(), 3);
    EXPECT_FALSE(bus().engineRunning());
    EXPECT_EQ(logged("True : this is engine status  "), 1);

    EXPECT_NEAR(seated_after("KidA", fired), 14.75, 0.05);
    EXPECT_EQ(game.prefs().get_int("FirstTimePickedUp"), 2);
    EXPECT_EQ(game.scenes().active_scene_name(), "Probe");
    game.prefs().set_int("FirstTimePickedUp", 3);  // the pop-up was dismissed
    run_until([&] { return game.scenes().active_scene_name() == "LevelComplete"; }, 2);
    EXPECT_EQ(game.scenes().active_scene_name(), "LevelComplete");
    EXPECT_EQ(game.prefs().get_int("FirstTimePickedUp"), 4);
    EXPECT_EQ(logged("Showthe Secod Popuop"), 1);
}

// A move follows its target: ending exactly on it although the target moved meanwhile,
// and standing still while the game is frozen.
TEST_F(Boarding, AMoveFollowsItsTargetAndStandsStillWhileFrozen) {
    game.scenes().registry().add("Empty", [](Game&) {});
    ASSERT_TRUE(game.boot("Empty"));
    GameObject& who = game.create_object("Who");
    GameObject& target = game.create_object("Target");
    target.transform().set_position({10, 0, 0});
    auto& host = who.add_component<Animator>();
    game.flush();
    host.start_sequence(follow_move(game, &who, &target, 1.0));
    run_for(0.5);
    game.time().set_time_scale(0);
    const Vec3 frozen = who.transform().position();
    for (int i = 0; i < 60; ++i) game.frame(kFrame);
    EXPECT_EQ(who.transform().position(), frozen);
    game.time().set_time_scale(1);
    target.transform().set_position({0, 0, 20});
    run_for(0.6);
    EXPECT_LT(glm::distance(who.transform().position(), Vec3(0, 0, 20)), 1e-4f);
}

}  // namespace
}  // namespace mr::game::testing
