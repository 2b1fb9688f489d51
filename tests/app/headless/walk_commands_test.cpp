// walk-driver through the headless runner, in the driver walk-in.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "app/headless/runner.h"
#include "app/headless/script_fixture.h"
#include "app/headless/walk_commands.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

// Sends scripts to the whole game, starting in its first scene, and checks how `walk-driver` ends:
// 0 on arrival, 1 when the walk fails, 2 when its arguments are malformed. Unlike a fresh run, the
// base's `run` keeps the same game going, so a second call in a test continues where the first
// stopped.
class WalkCommands : public ScriptFixture {
protected:
    WalkCommands() : ScriptFixture("", register_walk_commands) {}
    // The values must be set before DriverScene loads, so that the scene starts as on a later
    // visit, without the first run's pop-up.
    static constexpr const char* kLaterRun =
        "set IntroLevelIsDone 1\nset SelectedBusNo 5\nload DriverScene\nwait 0.3\n";
};

TEST_F(WalkCommands, WalksTheDriverWithTheJoystickIntoTheDoor) {
    ASSERT_EQ(run(std::string(kLaterRun) + "walk-driver\n"
                                           "expect-log aaaaaa\n"
                                           "expect-active DoorCam\n"
                                           "until-log Truee 3.4\n"),
              0)
        << err.str();
    // The finger was lifted: the knob is back at rest.
    EXPECT_EQ(run("wait 0.5\nexpect-position JoystickKnob 170 630 1\n"), 0) << err.str();
}

TEST_F(WalkCommands, FailsWhenTheDriverCannotGetThereInTime) {
    EXPECT_EQ(run(std::string(kLaterRun) + "walk-driver 0.5\n"), 1);
    EXPECT_NE(err.str().find("did not reach the bus door within 0.5 s of game time"),
              std::string::npos)
        << err.str();
    // The game is still running after the failed script, so this can confirm that the line logged
    // on a successful walk never appeared.
    EXPECT_EQ(run("expect-no-log aaaaaa\n"), 0);
}

// A frozen game does not advance game time, so the walk's own limit would never run out; the
// standstill has to be detected separately. The script confirms time scale 0 first, so the failure
// is known to come from the freeze.
TEST_F(WalkCommands, FailsWithoutAJoystickOrUnderAFrozenPopUp) {
    EXPECT_EQ(run("load Menu\nwait 0.2\nwalk-driver\n"), 1);
    EXPECT_NE(err.str().find("no walking joystick"), std::string::npos) << err.str();
    // The first run's first pop-up freezes the game after the intro shot.
    EXPECT_EQ(run("set IntroLevelIsDone 0\nload DriverScene\nwait 8.2\nexpect-time-scale 0\n"
                  "walk-driver 2\n"),
              1);
    EXPECT_NE(err.str().find("the game stood still"), std::string::npos) << err.str();
}

TEST_F(WalkCommands, ABadTimeoutIsAMalformedScript) {
    EXPECT_EQ(run("walk-driver soon\n"), 2);
    EXPECT_EQ(run("walk-driver 1 2\n"), 2);
}

}  // namespace
}  // namespace mr::headless
