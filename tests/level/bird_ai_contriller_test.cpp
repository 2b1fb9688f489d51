// BirdAiContriller: flies its waypoint chain at the bus's speed while the bus is near.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include <glm/glm.hpp>

#include "level/bird_ai_contriller.h"
#include "level/level_shared.h"
#include "level_components_fixture.h"

namespace mr::game {
namespace {

using testing::LevelTest;

// Runs a bird through a simulated level and checks which bus it follows, when it flies, how fast,
// and which way it faces. The fixture builds the scene and sets the bird's fields before any frame
// runs. A test then adjusts them, and its first frame lets the bird pick its bus and collect its
// waypoints. The speed goes through the shared BirdSpeedShared object, which tests write directly
// instead of driving a bus. The bird flies only while its bus is near, so longer flights use
// chase(), which moves the bus along before each frame.
constexpr double kStep = 0.02;  // one physics step per frame

// A bird at (0, 10, 0) with waypoints along +z (heights vary; the bird flies level) and
// the player's bus, bus 2, parked next to it.
class BirdTest : public LevelTest {
protected:
    BirdTest() {
        // Bus numbers count from 1, so 2 picks the second entry of Buses, which is bus and not
        // other_bus.
        game.prefs().set_int("SelectedBusNo", 2);
        const Vec3 points[] = {{0, 3, 60}, {30, 20, 60}, {30, 0, 100}};
        const float yaws[] = {90, 0, 180};
        for (int i = 0; i < 3; ++i) {
            GameObject& w = object("WP" + std::to_string(i), points[i], &waypoints);
            w.transform().set_local_euler_angles({0, yaws[i], 0});
        }
        bird.WayPointsParent = waypoints;
        bird.Buses = {other_bus, bus};
        bird.SpeedForTheBird = 1.0f;
    }
    BirdSpeedShared& speed() { return game.shared<BirdSpeedShared>(); }
    Vec3 where() const { return bird_object.transform().position(); }
    // Degrees between the bird's heading and the way to the waypoint it flies to.
    float off_course() const {
        // Needs at least one frame to have run, because NewWaypoints is filled by the bird and not
        // by the fixture.
        Vec3 to = bird.NewWaypoints[static_cast<std::size_t>(bird.currentWaypoint)]
                      ->transform()
                      .position() -
                  where();
        to.y = 0;
        const float cos = glm::dot(glm::normalize(to), bird_object.transform().forward());
        // Rounding can push the cosine of two nearly parallel unit vectors just past 1, where acos
        // gives NaN.
        return glm::degrees(std::acos(std::clamp(cos, -1.0f, 1.0f)));
    }
    // Keeps the bus 5 units behind the bird, as if it were chasing it.
    void chase(int steps) {
        // One frame per move: a bus placed once would fall behind, and the bird would stop as soon
        // as it was out of range.
        for (int i = 0; i < steps; ++i) {
            bus.transform().set_position(where() - bird_object.transform().forward() * 5.0f);
            frames(1, kStep);
        }
    }

    GameObject& waypoints = object("Waypoints");
    GameObject& bird_object = object("Bird", {0, 10, 0});
    BirdAiContriller& bird = bird_object.add_component<BirdAiContriller>();
    GameObject& other_bus = object("Bus1", {0, 0, 500});
    GameObject& bus = object("Bus2", {0, 10, -5});
};

TEST_F(BirdTest, TakesTheChosenBusAndTheWaypointsInChildOrder) {
    frames(1, kStep);
    EXPECT_EQ(bird.BusObj, Ref<GameObject>(bus));
    ASSERT_EQ(bird.NewWaypoints.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bird.NewWaypoints[i]->name(), "WP" + std::to_string(i));
    }
    EXPECT_EQ(bird.nextWaypointPassRadius, 40);
}

TEST_F(BirdTest, HoversWhileTheBusStandsStill) {
    speed().SpeedOfBird = 0.0f;
    frames(100, kStep);
    EXPECT_EQ(where(), Vec3(0, 10, 0));
}

struct SpeedCase {
    float factor;
    float distance_in_one_second;
};
// Test output names the case.
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << "factor " << c.factor;
}

class BirdSpeedTest : public BirdTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(BirdSpeedTest, FliesAtTheBusSpeedTimesItsFactor) {
    bird.SpeedForTheBird = GetParam().factor;
    speed().SpeedOfBird = 6.0f;
    // The start-up frame is kept out of the measurement; 50 steps of 0.02 s then make one second.
    // At 12 units or less the bird is still on its straight first leg, so the distance between the
    // end points equals the distance flown.
    frames(1, kStep);
    const Vec3 from = where();
    chase(50);
    EXPECT_NEAR(glm::distance(where(), from), GetParam().distance_in_one_second, 1e-3f);
    EXPECT_FLOAT_EQ(speed().TempForBirdSpeed, 6.0f * GetParam().factor);
    EXPECT_FLOAT_EQ(where().y, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Factors, BirdSpeedTest,
                         ::testing::Values(SpeedCase{1, 6}, SpeedCase{2, 12}, SpeedCase{0.5f, 3}),
                         [](const auto& info) {
                             // Test names may not contain a dot, so the factor is written in
                             // tenths: 0.5 becomes "Times5Tenths".
                             return "Times" +
                                    std::to_string(static_cast<int>(info.param.factor * 10)) +
                                    "Tenths";
                         });

TEST_F(BirdTest, StaysWhileTheChosenBusIsFarEvenIfAnotherIsNear) {
    speed().SpeedOfBird = 20.0f;
    // The chosen bus is 15.5 units away and the other only 2. A bird that followed the wrong one
    // would be 40 units on after these 2 seconds.
    bus.transform().set_position({0, 10, -15.5f});
    other_bus.transform().set_position({0, 10, -2});
    frames(100, kStep);
    EXPECT_EQ(where(), Vec3(0, 10, 0));
}

TEST_F(BirdTest, WithoutAValidBusNumberTheBirdNeverMoves) {
    game.prefs().set_int("SelectedBusNo", 3);  // only two buses in the list
    speed().SpeedOfBird = 20.0f;
    frames(100, kStep);
    EXPECT_FALSE(bird.BusObj);
    EXPECT_EQ(where(), Vec3(0, 10, 0));
}

TEST_F(BirdTest, StopsAtTheLastWaypointOfItsChain) {
    // With the default radius of 40 the bird would pass the first waypoint after 20 of its 60
    // units.
    bird.nextWaypointPassRadius = 2;
    speed().SpeedOfBird = 20.0f;
    frames(1, kStep);
    chase(500);  // 10 s at 20 units/s: far more than the 130 units of the chain
    // The count reaches 3 while the index stays at 2, so it still names an entry of NewWaypoints.
    EXPECT_EQ(bird.currentWaypoint, 2);
    EXPECT_EQ(bird.totalWaypointPassed, 3);
    EXPECT_NEAR(glm::distance(where(), Vec3(30, 10, 100)), 0.0f, 1e-3f);
    // Turned to the last waypoint's heading when it got there.
    EXPECT_NEAR(bird_object.transform().euler_angles().y, 180.0f, 1e-2f);

    chase(100);
    EXPECT_EQ(bird.currentWaypoint, 2);
    EXPECT_EQ(bird.totalWaypointPassed, 3);
    EXPECT_NEAR(glm::distance(where(), Vec3(30, 10, 100)), 0.0f, 1e-3f);
}

TEST_F(BirdTest, PassesWaypointsInOrderFacingEachLegItFlies) {
    bird.nextWaypointPassRadius = 2;
    speed().SpeedOfBird = 20.0f;
    frames(1, kStep);
    // Single steps stop the loop on the very frame the waypoint is passed; the limit of 500 keeps
    // a bird that never arrives from hanging the test.
    for (int i = 0; i < 500 && bird.totalWaypointPassed == 0; ++i) chase(1);
    EXPECT_EQ(bird.currentWaypoint, 1);
    // A step is 20 * 0.02 = 0.4 units, hence the tolerance. The waypoint lies 7 units below the
    // bird, so a radius of 2 is reached only because height is ignored.
    EXPECT_NEAR(where().z, 58.0f, 0.5f);  // 2 units short of the first waypoint
    // From about (0, 58) the next waypoint at (30, 60) is some 3.8 degrees off the +x axis, so
    // heading straight along +x would fail here.
    EXPECT_LT(off_course(), 1.0f);
    for (int i = 0; i < 500 && bird.totalWaypointPassed == 1; ++i) chase(1);
    EXPECT_EQ(bird.currentWaypoint, 2);
    EXPECT_NEAR(where().x, 28.0f, 0.5f);
    EXPECT_LT(off_course(), 1.0f);
}

struct FlightCase {
    const char* name;
    Vec3 waypoint;  // the one waypoint, given no heading
};

void PrintTo(const FlightCase& c, std::ostream* os) {
    *os << c.name;
}

class BirdFlightTest : public BirdTest, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(BirdFlightTest, FacesWhereItFliesWhenWaypointsHaveNoHeading) {
    GameObject& line = object("Line");
    object("Ahead", GetParam().waypoint, &line);
    bird.WayPointsParent = line;
    bird.nextWaypointPassRadius = 2;
    speed().SpeedOfBird = 10.0f;
    frames(1, kStep);
    const Vec3 from = where();
    chase(20);
    // Also guards the normalize below, which has no direction to give for a zero vector.
    ASSERT_GT(glm::distance(where(), from), 1.0f) << "the bird did not fly";
    Vec3 flown = where() - from;
    flown.y = 0;
    const Vec3 facing = bird_object.transform().forward();
    // A cosine of 0.9998 allows a little over one degree between heading and flight.
    EXPECT_GT(glm::dot(glm::normalize(flown), facing), 0.9998f)
        << "facing " << facing.x << ", " << facing.z;
    EXPECT_NEAR(facing.y, 0.0f, 1e-4f);  // level, whatever the waypoint's height
}

INSTANTIATE_TEST_SUITE_P(Directions, BirdFlightTest,
                         ::testing::Values(FlightCase{"East", {40, 10, 0}},
                                           FlightCase{"West", {-40, 10, 0}},
                                           FlightCase{"South", {0, 10, -40}},
                                           FlightCase{"NorthEastAndUp", {30, 25, 30}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BirdTest, WithoutWaypointsTheBirdStaysPut) {
    // The bus is near and the speed is set, so the lack of waypoints is the one thing that holds
    // the bird.
    bird.WayPointsParent.reset();
    speed().SpeedOfBird = 20.0f;
    frames(50, kStep);
    EXPECT_TRUE(bird.NewWaypoints.empty());
    EXPECT_EQ(where(), Vec3(0, 10, 0));
}

}  // namespace
}  // namespace mr::game
