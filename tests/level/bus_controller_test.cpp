// BusController: drive permission, drive direction, gear changes, the published speed,
// the engine switch, the control type and the steering wheel, the sound setting, the
// computer driver on every bus type, and the tuning read from the scene.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "bus_fixture.h"
#include "level/level_components.h"
#include "level/level_shared.h"
#include "platform/component_types.h"
#include "platform/log.h"

namespace mr::game {
namespace {

using testing::BusTest;

// --- drive permission and direction ------------------------------------------------------

class BusmoveOff : public BusTest, public ::testing::WithParamInterface<int> {};

// Key and on-screen pedal are both held, so the permission has to block either source. The
// parameter is the DriveMode, as the lock must work in both directions.
TEST_P(BusmoveOff, AcceleratorHasNoEffectAndThePedalShowsReleased) {
    game.prefs().set_int("DriveMode", GetParam());
    GameObject& pedal = control(level_names::kAccelPedal, {500, -250});
    BusController& bus = make_bus();
    bus.busmove = false;
    game.input().feed_key_down("up");
    press_on(pedal);
    run_for(3.0);
    EXPECT_LT(bus.speed_ms(), 0.05f);
    // The pointer is still down on the pedal here; what is shown follows the permission and not
    // the finger.
    EXPECT_FALSE(bus.on_screen().accelerator().pressed);
    EXPECT_EQ(bus.on_screen().accelerator().input, 0.0f);

    // Given back, the same held pedal drives at once.
    bus.busmove = true;
    // No input is fed again, so the drive comes from the key and pointer held since before the
    // lock. The absolute value is needed because DriveMode 0 moves the bus backwards.
    run_for(2.0);
    EXPECT_GT(std::abs(bus.forward_speed()), 0.5f);
    EXPECT_TRUE(bus.on_screen().accelerator().pressed);
}

INSTANTIATE_TEST_SUITE_P(BothDriveModes, BusmoveOff, ::testing::Values(1, 0));

TEST_F(BusTest, ReverseSelectedFromStandstillDrivesBackwards) {
    BusController& bus = make_bus();
    // Set after the bus was made: unlike the control type, the drive mode is followed while the
    // bus runs. The "up" key is the accelerator in either direction.
    game.prefs().set_int("DriveMode", 0);
    game.input().feed_key_down("up");
    run_for(3.0);
    EXPECT_TRUE(bus.reversing);
    EXPECT_LT(bus.forward_speed(), -0.5f);
    EXPECT_LT(bus.transform().position().z, -0.3f);
}

TEST_F(BusTest, ReverseSelectedWhileRollingForwardDoesNotPushOn) {
    BusController& bus = make_bus();
    game.input().feed_key_down("up");
    run_for(4.0);
    ASSERT_GT(bus.forward_speed(), 3.0f);
    game.prefs().set_int("DriveMode", 0);
    run_for(0.5);
    // Reverse is chosen but not yet engaged: while the bus rolls forward the held key gives no
    // accelerator input, so it cannot add to the forward speed.
    EXPECT_FALSE(bus.reversing);
    EXPECT_EQ(bus.controls().accelerator.input, 0.0f);

    // Braked to a stop, the pedal then backs the bus up.
    game.input().feed_key_down("down");
    // The "up" key stays down through the braking and after it, so once "down" is released the bus
    // needs no new key press to back up.
    run_for(4.0);
    game.input().feed_key_up("down");
    run_for(3.0);
    EXPECT_TRUE(bus.reversing);
    EXPECT_LT(bus.forward_speed(), -0.5f);
}

// The pedal held against the way the bus still rolls (the other direction was chosen
// meanwhile) first brakes the roll, then drives the chosen way.
struct AgainstTheRoll {
    // DriveMode 1 is forwards and 0 is reverse. The two must differ, or there is no roll to drive
    // against.
    int rolling_mode, chosen_mode;
    friend void PrintTo(const AgainstTheRoll& c, std::ostream* os) {
        *os << "rolling in DriveMode " << c.rolling_mode << ", then DriveMode " << c.chosen_mode;
    }
};

class PedalAgainstTheRoll : public BusTest, public ::testing::WithParamInterface<AgainstTheRoll> {};

TEST_P(PedalAgainstTheRoll, BrakesTheRollThenDrivesTheChosenWay) {
    const AgainstTheRoll c = GetParam();
    BusController& bus = make_bus();
    game.prefs().set_int("DriveMode", c.rolling_mode);
    game.input().feed_key_down("up");
    run_for(3.0);
    // +1 along the first direction of travel.
    const float along = c.rolling_mode == 1 ? 1.0f : -1.0f;
    // Without a real roll at this point the braking half of the test would pass for a bus that
    // never moved.
    ASSERT_GT(along * bus.forward_speed(), 2.0f);
    const float from = bus.transform().position().z;

    game.prefs().set_int("DriveMode", c.chosen_mode);
    run_for(3.0);
    // Multiplying by the sign makes roll in the first direction positive for both cases: backwards
    // from z = -5 to -7 gives -1 * -2 = 2.
    const float rolled_on = along * (bus.transform().position().z - from);
    // At over 2 m/s, a bus that neither braked nor turned back would cover more than 6 units in
    // these 3 seconds.
    EXPECT_LT(rolled_on, 6.0f);
    EXPECT_LT(along * bus.forward_speed(), -0.5f);  // now going the chosen way
    EXPECT_EQ(bus.reversing, c.chosen_mode == 0);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, PedalAgainstTheRoll,
                         ::testing::Values(AgainstTheRoll{0, 1}, AgainstTheRoll{1, 0}),
                         [](const ::testing::TestParamInfo<AgainstTheRoll>& info) {
                             // The case is named after the mode chosen second, so {0, 1} is
                             // "DriveWhileRollingBackwards".
                             return info.param.chosen_mode == 1
                                        ? std::string("DriveWhileRollingBackwards")
                                        : std::string("ReverseWhileRollingForwards");
                         });

TEST_F(BusTest, ADriveModeThatIsNeitherKeepsTheDirectionAndIsLoggedOnce) {
    BusController& bus = make_bus();
    // Starts in reverse so that keeping the direction can be told from falling back to forwards,
    // which is how the bus starts.
    game.prefs().set_int("DriveMode", 0);
    game.input().feed_key_down("up");
    run_for(2.0);
    ASSERT_TRUE(bus.reversing);
    game.prefs().set_int("DriveMode", 3);
    run_for(2.0);
    EXPECT_TRUE(bus.reversing);
    EXPECT_LT(bus.forward_speed(), -0.5f);
    // The bad value is in force for about 120 frames, so a count of one shows that the message is
    // not repeated each frame. Matching at position 0 counts only lines that begin with this text.
    std::size_t faults = 0;
    for (const LogLine& l : game.log().lines())
        faults += l.level == LogLevel::error && l.text.find("\"DriveMode\" holds 3") == 0;
    EXPECT_EQ(faults, 1u);
}

TEST_F(BusTest, GearChangeZeroesTheAccelerator) {
    BusController& bus = make_bus();
    game.input().feed_key_down("up");
    bool saw_shift = false;
    // Up to 15 seconds of frames, ended by the first shift seen above first gear.
    for (int i = 0; i < 60 * 15 && !saw_shift; ++i) {
        game.frame(kFrame);
        if (bus.shifting() && bus.vehicle()->gear() > 1) {
            saw_shift = true;
            game.frame(kFrame);  // the rule reads the gearbox once per frame
            // The shift has to last into this second frame, otherwise the zero input below would
            // say nothing about shifting.
            ASSERT_TRUE(bus.shifting());
            EXPECT_EQ(bus.controls().accelerator.input, 0.0f);
            EXPECT_TRUE(bus.controls().accelerator.pressed);  // the pedal is still held
            // Checked on the vehicle too, so that the cut is known to reach the drive and not just
            // the controls.
            EXPECT_EQ(bus.vehicle()->effective_throttle(), 0.0f);
        }
    }
    // The checks above run only inside the branch; without this line a bus that never shifted
    // would pass.
    EXPECT_TRUE(saw_shift);
}

// --- speed and engine -------------------------------------------------------------------------

TEST_F(BusTest, SpeedIsBodySpeedTimesThreeAndReachesTheBirds) {
    BusController& bus = make_bus();
    game.input().feed_key_down("up");
    run_for(3.0);
    const Vec3 v = bus.game_object().get_component<Rigidbody>()->velocity();
    const float body = glm::length(v);
    ASSERT_GT(body, 1.0f);
    // Both were set in the last physics step, before the body moved on.
    EXPECT_NEAR(bus.speed, body * 3.0f, body * 0.05f);
    // Compared exactly, because the birds get the very value the bus shows and not one worked out
    // again.
    EXPECT_EQ(game.shared<BirdSpeedShared>().SpeedOfBird, bus.speed);
}

TEST_F(BusTest, EngineSwitchedOffGivesNoDrive) {
    BusController& bus = make_bus();
    EXPECT_TRUE(bus.engineRunning());
    // Called by its name as text, so the assertion also fails if the bus no longer answers to that
    // name.
    ASSERT_TRUE(bus.call("SwitchEngineOff"));
    EXPECT_FALSE(bus.engineRunning());
    game.input().feed_key_down("up");
    run_for(2.0);
    EXPECT_LT(bus.speed_ms(), 0.05f);
}

// --- control type and the steering wheel ---------------------------------------------------

TEST_F(BusTest, ControlTypeIsReadWhenTheBusIsCreated) {
    // Each row holds the stored preference, the scene's setting and the expected result. For 1 and
    // 2 the scene says the opposite, so a preference that was ignored would show up.
    const std::tuple<int, SteeringInput, SteeringInput> cases[] = {
        {1, SteeringInput::wheel, SteeringInput::buttons},
        {2, SteeringInput::buttons, SteeringInput::wheel},
        {0, SteeringInput::wheel, SteeringInput::wheel},  // other values keep the scene's
        {7, SteeringInput::buttons, SteeringInput::buttons},
    };
    for (auto [stored, scene, want] : cases) {
        game.prefs().set_int("ControltypeSelected", stored);
        GameObject& o = game.create_object("Bus");
        BusController& bus = o.add_component<BusController>();
        bus.player_input().steering = scene;  // as a scene file sets it before the bus awakes
        // The bus awakes here, after the scene's value was set; flushing earlier would let that
        // value overwrite the preference's choice.
        game.flush();
        EXPECT_EQ(bus.player_input().steering, want) << "ControltypeSelected " << stored;
        game.destroy(o);
        game.frame(kFrame);
    }
}

TEST_F(BusTest, SteeringWheelIsDrawnOnlyWhenEverythingAllowsIt) {
    GameObject& wheel = control(level_names::kSteeringWheel, {-460, -230}, {256, 256});
    GameObject& left = control(level_names::kLeftArrow, {-540, -300});
    GameObject& right = control(level_names::kRightArrow, {-390, -300});
    BusController& bus = make_bus();
    // The first four fields are the conditions, the last two what must then be drawn.
    // CanShowSteeringWheel hides the wheel only; the arrows stay when it is 0.
    struct Case {
        SteeringInput type;
        bool on_screen, computer;
        int can_show;
        bool wheel, arrows;
    };
    const Case cases[] = {
        {SteeringInput::wheel, true, false, 1, true, false},
        {SteeringInput::wheel, true, false, 0, false, false},  // a pop-up or boarding runs
        {SteeringInput::wheel, true, true, 1, false, false},
        {SteeringInput::wheel, false, false, 1, false, false},
        {SteeringInput::buttons, true, false, 1, false, true},
        {SteeringInput::buttons, true, false, 0, false, true},
        {SteeringInput::buttons, false, false, 1, false, false},
    };
    // One bus goes through all the rows, so every condition is set anew each time. That is why the
    // computer driver is stopped explicitly when a row does not want it.
    for (const Case& c : cases) {
        bus.player_input().steering = c.type;
        bus.on_screen().enabled = c.on_screen;
        if (c.computer)
            bus.drive_by_computer({{0, 0, 0}, {0, 0, 50}}, 5.0f, Vec3(0, 0, 50));
        else
            bus.stop_computer_driver();
        game.prefs().set_int("CanShowSteeringWheel", c.can_show);
        run_for(0.05);
        SCOPED_TRACE(::testing::Message() << "wheel type " << (c.type == SteeringInput::wheel)
                                          << ", on screen " << c.on_screen << ", computer "
                                          << c.computer << ", CanShowSteeringWheel " << c.can_show);
        EXPECT_EQ(bus.on_screen().wheel_shown(), c.wheel);
        // The bus's own answer and the state of the scene object are checked separately, since
        // either could change without the other.
        EXPECT_EQ(wheel.active_self(), c.wheel);
        EXPECT_EQ(left.active_self(), c.arrows);
        EXPECT_EQ(right.active_self(), c.arrows);
    }
}

TEST_F(BusTest, TurningTheOnScreenWheelSteersThatWay) {
    // Must come before make_bus(), because the control type is read when the bus is created.
    game.prefs().set_int("ControltypeSelected", 2);
    GameObject& wheel = control(level_names::kSteeringWheel, {0, 0}, {256, 256});
    BusController& bus = make_bus();
    // Screen y grows downwards, so the top of the wheel is at centre + (0, -100).
    const Vec2 centre = wheel.get_component<Image>()->screen_rect().center();
    // Grab the top of the wheel and drag it a quarter turn clockwise.
    game.input().feed_pointer_down(centre + Vec2(0, -100));
    run_for(0.05);
    for (int i = 1; i <= 10; ++i) {
        // Walks the pointer from the top to the right-hand side in ten steps of 9 degrees: i = 1
        // gives -81 degrees, i = 10 gives 0, which is the point (100, 0) from the centre.
        const float a = glm::radians(-90.0f + 9.0f * static_cast<float>(i));
        game.input().feed_pointer_move(centre + Vec2(std::cos(a), std::sin(a)) * 100.0f);
        run_for(1.0 / 60);
    }
    EXPECT_NEAR(bus.on_screen().wheel_angle(), 90.0f, 2.0f);
    EXPECT_GT(bus.controls().steer, 0.4f);
    game.input().feed_key_down("up");
    run_for(3.0);
    EXPECT_GT(bus.transform().position().x, 0.5f);  // right is towards +X
    // Let go: the wheel springs back.
    game.input().feed_pointer_up();
    // Half a second is enough for the full 90 degrees, and the wheel must end at exactly 0 and not
    // merely near it.
    run_for(0.5);
    EXPECT_EQ(bus.on_screen().wheel_angle(), 0.0f);
}

TEST_F(BusTest, OneFingerHoldsThePedalWhileAnotherTurnsTheWheel) {
    game.prefs().set_int("ControltypeSelected", 2);
    GameObject& wheel = control(level_names::kSteeringWheel, {-300, 0}, {256, 256});
    GameObject& pedal = control(level_names::kAccelPedal, {500, -250});
    BusController& bus = make_bus();
    const Vec2 centre = wheel.get_component<Image>()->screen_rect().center();
    // The first finger goes down on the pedal and stays there.
    game.input().feed_pointer_down(pedal.get_component<Image>()->screen_rect().center());
    run_for(0.05);
    // A second finger takes the top of the wheel and turns it a quarter turn clockwise.
    game.input().feed_touch(7, centre + Vec2(0, -100));
    run_for(0.05);
    for (int i = 1; i <= 10; ++i) {
        const float a = glm::radians(-90.0f + 9.0f * static_cast<float>(i));
        game.input().feed_touch(7, centre + Vec2(std::cos(a), std::sin(a)) * 100.0f);
        run_for(1.0 / 60);
    }
    EXPECT_NEAR(bus.on_screen().wheel_angle(), 90.0f, 2.0f);
    // The pedal has to stay down through the whole turn, although no event was fed for its finger
    // since it landed.
    EXPECT_GT(bus.controls().accelerator.input, 0.9f);
    // The pedal finger sliding about does not turn the wheel; lifting the wheel finger lets
    // it spring back.
    game.input().feed_pointer_move(pedal.get_component<Image>()->screen_rect().center() +
                                   Vec2(10, 10));
    run_for(1.0 / 60);
    EXPECT_NEAR(bus.on_screen().wheel_angle(), 90.0f, 2.0f);
    game.input().feed_touch_up(7);
    run_for(0.5);
    EXPECT_EQ(bus.on_screen().wheel_angle(), 0.0f);
}

// --- sounds -------------------------------------------------------------------------------------

TEST_F(BusTest, MusicOffLeavesTheVehicleSoundsAlone) {
    // The stored values run against the key's name: 1 is the silent setting and 0 the one with
    // sound.
    game.prefs().set_int("MusicOn", 1);
    BusController& bus = make_bus();
    game.input().feed_key_down("up");
    run_for(6.0);  // through gear changes
    // Proves that a gear change took place, so the empty list of one-shots below means silence and
    // not a lack of occasion.
    ASSERT_GT(bus.vehicle()->gear(), 1);
    EXPECT_FALSE(engine->is_playing());
    // The pitch normally follows the revs; still at 1 after six seconds of driving, it shows that
    // the source was not touched.
    EXPECT_EQ(engine->pitch, 1.0f);
    EXPECT_TRUE(effects->one_shots().empty());

    game.prefs().set_int("MusicOn", 0);
    // The same bus starts to sound without being rebuilt, so the setting is followed while
    // driving.
    run_for(0.1);
    EXPECT_TRUE(engine->is_playing());
    EXPECT_GT(engine->pitch, 1.0f);  // the revs are up
}

TEST_F(BusTest, GearChangesAndHitsAreHeardWhileMusicIsOn) {
    game.prefs().set_int("MusicOn", 0);
    BusController& bus = make_bus();
    GameObject& wall = game.create_object("Wall");
    wall.transform().set_position({0, 1.5f, 40});
    // Stands on the ground, as its centre is at half its height of 3, and its near face is at z =
    // 39.5.
    wall.add_component<BoxCollider>().size = {20, 3, 1};
    game.input().feed_key_down("up");
    // Long enough for both events: the bus has to change gear and then reach the wall within these
    // 8 seconds.
    run_for(8.0);
    bool gear = false, crash = false;
    for (const OneShot& s : effects->one_shots()) {
        gear |= s.clip == "gear";
        crash |= s.clip == "crash";
    }
    EXPECT_TRUE(gear);
    EXPECT_TRUE(crash);
    EXPECT_LT(bus.transform().position().z, 40.0f);
}

// --- computer driver and tuning ------------------------------------------------------------

TEST_F(BusTest, TheComputerStopsEveryBusTypeWithItsCentreOnThePoint) {
    VehicleCatalog catalog;
    ASSERT_TRUE(catalog.load_file(std::string(MR_DEFAULT_ASSET_DIR) + "/vehicles/bus_types.json",
                                  "bus_types", game.log()));
    ASSERT_FALSE(catalog.entries().empty());
    // Each type gets a lane 40 units wide and ends 20 to the right of its start. The ground
    // reaches to x = 200, so nine types fit: the ninth starts at 170 and stops at 190.
    float x = -150;
    for (const VehicleCatalog::Entry& type : catalog.entries()) {
        SCOPED_TRACE(type.def.name);
        GameObject& root = game.create_object("Bus " + type.def.name);
        root.set_tag(std::string(level_names::kPlayerTag));
        root.transform().set_position({x, 2.4f, -100});
        BusController& bus = root.add_component<BusController>();
        // The tuning goes in before run_for(), whose flush brings the new bus to life; the second
        // that follows lets it settle on its springs.
        bus.physics().def = type.def;
        run_for(1.0);
        const Vec3 stop(x + 20, 0, 40);
        // A straight of 60 units, a slanted stretch of about 45 and a last straight of 40, so the
        // bus must steer both ways before it stops.
        bus.drive_by_computer({{x, 0, -100}, {x, 0, -40}, {x + 20, 0, 0}, stop}, 11.0f, stop);
        // The route is about 145 units, roughly 13 seconds at the full speed of 11; 40 seconds
        // leave room for slow types.
        for (int i = 0; i < 60 * 40 && !bus.computer_arrived(); ++i) game.frame(kFrame);
        EXPECT_TRUE(bus.computer_arrived());
        const Vec3 p = root.transform().position();
        // Height is left out, because the stop lies on the ground while the bus's centre rides
        // above it.
        EXPECT_LT(std::hypot(p.x - stop.x, p.z - stop.z), 1.0f);
        bus.stop_computer_driver();
        // Takes the finished bus out of the scene's play, so the next type drives without it.
        root.set_active(false);
        x += 40;
    }
}

TEST_F(BusTest, StoppingTheComputerWhileItBacksOffLeavesTheForwardDirection) {
    BusController& bus = make_bus();
    GameObject& wall = game.create_object("Wall");
    // The wall stands across the route to z = 60, so the computer gets stuck on it and has to back
    // off.
    wall.transform().set_position({0, 1.5f, 14});
    wall.add_component<BoxCollider>().size = {30, 3, 1};
    bus.drive_by_computer({{0, 0, 0}, {0, 0, 60}}, 6.0f, Vec3(0, 0, 60));
    for (int i = 0; i < 60 * 12 && bus.computer_recoveries() == 0; ++i) game.frame(kFrame);
    // The recovery count rises before the bus is known to be in reverse, so it gets half a second
    // to be so.
    run_for(0.5);
    ASSERT_TRUE(bus.reversing);  // backing off
    bus.stop_computer_driver();
    // No frame runs after the stop, so both the bus's flag and the controls must be forward again
    // at once.
    EXPECT_FALSE(bus.reversing);
    EXPECT_FALSE(bus.controls().reverse);
}

TEST_F(BusTest, ASceneTuningThatCannotBeDrivenKeepsTheDefault) {
    // The loader finds components by their type name, so "BusController" has to be registered
    // before the document is loaded.
    register_level_components(game.component_types());
    const auto doc = nlohmann::json::parse(R"({"objects": [{"name": "Bus", "components": [
        {"type": "BusController", "def": {"mass": 9000, "wheels": [
            {"position": [1, -1, 2], "radius": 0, "steered": true},
            {"position": [-1, -1, 2], "radius": 0, "steered": true},
            {"position": [1, -1, -2], "radius": 0},
            {"position": [-1, -1, -2], "radius": 0}]}}]}]})");
    SceneFileLoader(game).load(doc, "test");
    GameObject* o = game.find_any("Bus");
    ASSERT_NE(o, nullptr);
    const BusController* bus = o->get_component<BusController>();
    ASSERT_NE(bus, nullptr);
    // The mass of 9000 is valid by itself but is dropped too: one bad wheel radius rejects the
    // whole tuning. Comparing as JSON covers each field that is written out.
    EXPECT_EQ(nlohmann::json(bus->physics().def), nlohmann::json(physics::VehicleDef{}));
    bool logged = false;
    for (const LogLine& l : game.log().lines())
        logged |= l.level == LogLevel::error && l.text.find("radius") != std::string::npos;
    EXPECT_TRUE(logged);
}

// A bus names its type from the garage's list, with changes of its own; a type the list
// does not have is named and the bus keeps the default tuning.
TEST_F(BusTest, ANamedTuningIsTheGaragesTypeWithTheScenesChanges) {
    register_level_components(game.component_types());
    const auto doc = nlohmann::json::parse(R"({"objects": [
        {"name": "Heavy", "components": [{"type": "BusController", "tuning": "Minibus",
                                          "def": {"mass": 9000}}]},
        {"name": "Plain", "components": [{"type": "BusController", "tuning": "Minibus"}]},
        {"name": "Unknown", "components": [{"type": "BusController", "tuning": "Hovercraft"}]}]})");
    SceneFileLoader(game).load(doc, "test");
    // The expected values come from the garage's own file, so retuning the Minibus there does not
    // break this test.
    VehicleCatalog catalog;
    ASSERT_TRUE(catalog.load_file(std::string(MR_DEFAULT_ASSET_DIR) + "/vehicles/bus_types.json",
                                  "bus_types", game.log()));
    physics::VehicleDef want = catalog.find("Minibus")->def;
    EXPECT_EQ(nlohmann::json(game.find_any("Plain")->get_component<BusController>()->physics().def),
              nlohmann::json(want));
    // Changed only after "Plain" was compared: "Heavy" must equal the same type with just the mass
    // replaced.
    want.mass = 9000;
    EXPECT_EQ(nlohmann::json(game.find_any("Heavy")->get_component<BusController>()->physics().def),
              nlohmann::json(want));
    EXPECT_EQ(
        nlohmann::json(game.find_any("Unknown")->get_component<BusController>()->physics().def),
        nlohmann::json(physics::VehicleDef{}));
    EXPECT_TRUE(game.log().contains("no bus type \"Hovercraft\""));
}

}  // namespace
}  // namespace mr::game
