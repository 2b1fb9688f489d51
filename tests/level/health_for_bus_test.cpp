// HealthForBus: which contacts count as hits, the grace after a hit, the HUD icons and
// the wreck at the third hit.

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>

#include "level/health_for_bus.h"
#include "level_components_fixture.h"
#include "platform/physics_components.h"

namespace mr::game {
namespace {

using testing::LevelTest;

// Drives a HealthForBus through its collision callback and checks what follows in its fields, the
// icon objects, the log and the preferences. Every test but the last hands a made-up Collision
// straight to the component, so the outcome does not depend on physics; the last lets real bodies
// touch. The constructor runs the frame in which the component starts. After that the tests
// alternate hits with frames: the frames let the component react, and the scaled time they add
// decides whether the next hit counts.
class HealthForBusTest : public LevelTest {
protected:
    // The members bus and health are already initialised when this body runs, in a level the base
    // class has booted. The icons must be created before the frame for the component to find them
    // in it.
    HealthForBusTest() {
        bus.set_tag("Player");
        for (const char* name : {"Health1", "Health2", "Health3"}) object(name);
        frames(1);  // start: icons found, hits may count
    }
    // Something with a collider, tagged `tag`, for the bus to run into.
    Collider& obstacle(const std::string& tag) {
        GameObject& o = object("Obstacle" + tag, {50, 0, 0});
        o.set_tag(tag);
        return o.add_component<BoxCollider>();
    }
    void hit(Collider& other) {
        Collision c;
        c.collider = &other;
        health.on_collision_enter(c);
    }
    // Which icons are showing, as "123" with '-' for a hidden one.
    std::string icons() const {
        std::string out;
        for (const char* name : {"Health1", "Health2", "Health3"}) {
            // The character at index 6 is the digit, so "Health2" gives '2'. The result of
            // find_any is dereferenced, so all three icon objects must exist, though they may be
            // inactive.
            out += game.find_any(name)->active_self() ? name[6] : '-';
        }
        return out;
    }
    int log_count(std::string_view needle) {
        const auto& lines = game.log().lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) {
            return l.text.find(needle) != std::string::npos;
        }));
    }
    // Matches the whole text and the info level, while log_count accepts its needle anywhere in a
    // line of any level.
    int enemy_logs() {
        const auto& lines = game.log().lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const LogLine& l) {
            return l.level == LogLevel::info && l.text == "Enemy";
        }));
    }

    GameObject& bus = object("Bus");
    HealthForBus& health = bus.add_component<HealthForBus>();
};

TEST_F(HealthForBusTest, OnlyEnemyContactsCount) {
    // The last two tags differ from "Enemy" only by case or a trailing space, so the match has to
    // be exact.
    for (const char* tag : {"Untagged", "Player", "FrontCheck", "enemy", "Enemy "}) {
        SCOPED_TRACE(tag);
        hit(obstacle(tag));
        frames(1);
    }
    EXPECT_EQ(health.CountForHealth, 0);
    EXPECT_TRUE(health.CanReduce);
    EXPECT_EQ(enemy_logs(), 0);
    EXPECT_EQ(icons(), "123");
}

struct GraceCase {
    double gap_seconds;
    // Expected total after both hits: 1 if the second fell within the grace, 2 if it counted.
    int counted;
};
// Test output names the case.
void PrintTo(const GraceCase& c, std::ostream* os) {
    *os << "gap " << c.gap_seconds << " s";
}

class HealthGraceTest : public HealthForBusTest, public ::testing::WithParamInterface<GraceCase> {};

TEST_P(HealthGraceTest, SecondHitCountsOnlyAfterTheGrace) {
    Collider& rock = obstacle("Enemy");
    hit(rock);
    run_for(GetParam().gap_seconds);
    hit(rock);
    EXPECT_EQ(health.CountForHealth, GetParam().counted);
    // The log has to agree with the counter, so an ignored hit must not write "Enemy" either.
    EXPECT_EQ(enemy_logs(), GetParam().counted);
}

// The middle two cases sit close on either side of two seconds: at 60 frames a second, 1.9 s is
// 114 frames and 2.1 s is 126.
INSTANTIATE_TEST_SUITE_P(
    Gaps, HealthGraceTest,
    ::testing::Values(GraceCase{1.0, 1}, GraceCase{1.9, 1}, GraceCase{2.1, 2}, GraceCase{2.5, 2}),
    [](const auto& info) {
        // Test names cannot hold a decimal point, so the gap is written in tenths: 1.9 gives
        // "Gap19Tenths".
        return "Gap" + std::to_string(static_cast<int>(info.param.gap_seconds * 10)) + "Tenths";
    });

TEST_F(HealthForBusTest, GraceRunsOnScaledTime) {
    Collider& rock = obstacle("Enemy");
    hit(rock);
    game.time().set_time_scale(0);  // a pop-up is open
    // These 300 frames last five seconds but add nothing to scaled time. run_for would never
    // return here, because it waits for that time to advance.
    frames(300);
    hit(rock);
    EXPECT_EQ(health.CountForHealth, 1);
    game.time().set_time_scale(1);
    run_for(2.1);
    hit(rock);
    EXPECT_EQ(health.CountForHealth, 2);
}

TEST_F(HealthForBusTest, IconsGoInOrderThreeTwoOneAndTheThirdHitFailsTheLevelOnce) {
    Collider& rock = obstacle("Enemy");
    const char* after[] = {"12-", "1--", "---"};
    for (const char* expected : after) {
        // Checked before each hit, so the value 2 must not appear after the first or second one,
        // even when its grace has run out.
        EXPECT_NE(game.prefs().get_int("LevelFailCond"), 2);
        hit(rock);
        frames(1);
        EXPECT_EQ(icons(), expected);
        run_for(2.5);
    }
    EXPECT_EQ(game.prefs().get_int("LevelFailCond"), 2);
    // The failure scene is not in the build yet: the engine refuses and logs the request.
    EXPECT_EQ(log_count("LevelFailed"), 1);
    EXPECT_EQ(game.scenes().active_scene_name(), "Level1");

    // The level goes on; more hits and frames never ask again.
    for (int i = 0; i < 3; ++i) {
        // Each of these hits comes after the previous grace has ended, so the grace cannot be what
        // holds back a second request.
        hit(rock);
        run_for(2.5);
    }
    EXPECT_EQ(log_count("LevelFailed"), 1);
    EXPECT_EQ(icons(), "---");
}

TEST_F(HealthForBusTest, ThirdHitLoadsTheFailureScene) {
    // With the scene registered the request succeeds. After the third hit only game is read, so no
    // reference to an object of the old scene is used.
    game.scenes().registry().add("LevelFailed", [](Game&) {});
    Collider& rock = obstacle("Enemy");
    for (int i = 0; i < 3; ++i) {
        hit(rock);
        run_for(2.5);
    }
    EXPECT_EQ(game.scenes().active_scene_name(), "LevelFailed");
    EXPECT_EQ(game.prefs().get_int("LevelFailCond"), 2);
}

TEST_F(HealthForBusTest, IconsOfAHudBuiltLaterAreFound) {
    for (const char* name : {"Health1", "Health2", "Health3"}) game.destroy(*game.find(name));
    frames(3);
    EXPECT_FALSE(health.Health1);
    for (const char* name : {"Health1", "Health2", "Health3"}) object(name);
    // The component already looked for icons in the constructor's frame, so it has to look again
    // here, before the hit.
    frames(1);
    hit(obstacle("Enemy"));
    frames(1);
    EXPECT_EQ(icons(), "12-");
}

TEST_F(HealthForBusTest, WithoutHudIconsTheThirdHitStillWrecksTheBus) {
    for (const char* name : {"Health1", "Health2", "Health3"}) game.destroy(*game.find(name));
    frames(1);
    Collider& rock = obstacle("Enemy");
    // The fourth hit comes after the wreck and must not request the scene again. icons() cannot be
    // used here, as its objects are gone.
    for (int i = 0; i < 4; ++i) {
        hit(rock);
        run_for(2.5);
    }
    EXPECT_EQ(game.prefs().get_int("LevelFailCond"), 2);
    EXPECT_EQ(log_count("LevelFailed"), 1);
}

TEST_F(HealthForBusTest, PhysicsContactWithAnEnemyCountsOnce) {
    // There is no ground in this scene, so gravity would pull the bus below the kerb and the wall.
    PhysicsSystem::of(game).world().set_gravity({0, 0, 0});
    auto& body = bus.add_component<Rigidbody>();
    bus.add_component<BoxCollider>().size = {2, 1, 4};
    GameObject& wall = object("Wall", {0, 0, 6});
    wall.set_tag("Enemy");
    wall.add_component<BoxCollider>().size = {10, 4, 1};
    GameObject& kerb = object("Kerb", {-6, 0, 0});
    kerb.add_component<BoxCollider>().size = {1, 4, 10};
    frames(1);
    body.set_velocity({-5, 0, 0});  // into the untagged kerb first
    run_for(1.5);
    // The kerb's near face is at x = -5.5 and the bus is 1 wide on each side, so it stops near
    // -4.5. Further left it could miss the wall, which ends at x = -5.
    ASSERT_GT(bus.transform().position().x, -4.6f);  // stopped by the kerb, not at -7.5
    EXPECT_EQ(health.CountForHealth, 0);
    // The wall's near face is at z = 5.5 and the bus reaches 2 ahead of its centre, so they meet
    // after 3.5 units, about 0.7 s into the run.
    body.set_velocity({0, 0, 5});  // then into the wall
    run_for(1.5);
    EXPECT_EQ(health.CountForHealth, 1);
    EXPECT_EQ(enemy_logs(), 1);
}

}  // namespace
}  // namespace mr::game
