// drive-to and expect-near through the headless runner, on the test ground.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/headless/drive_commands.h"
#include "app/headless/runner.h"
#include "app/headless/script_fixture.h"
#include "level/health_for_bus.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "scenes/game_setup.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

class DriveCommands : public ScriptFixture {
protected:
    DriveCommands() : ScriptFixture("TestGround", register_drive_commands) {}
    static constexpr const char* kOnTheTestGround =
        "set SelectedBusNo 1\nset DriveMode 1\nload TestGround\n";
};

TEST_F(DriveCommands, DrivesToANamedPointAlongTheRoad) {
    ASSERT_EQ(run(std::string(kOnTheTestGround) + "expect-near StartLine 3\n"
                                                  "drive-to LoopNorth 90\n"
                                                  "expect-near LoopNorth 1\n"),
              0)
        << err.str();
    EXPECT_EQ(run("expect-near LoopWest 10\n"), 1);
    EXPECT_NE(err.str().find("the bus is"), std::string::npos) << err.str();
}

TEST_F(DriveCommands, OffTheRoadItSucceedsOnlyWhereTheBusReallyStands) {
    // A marker off the road at the end of a short spur: the bus cannot turn into it
    // tightly enough, and says how far it stopped instead of passing.
    EXPECT_EQ(run(std::string(kOnTheTestGround) + "drive-to Walker1Back 90\n"), 1);
    EXPECT_NE(err.str().find("the bus stopped "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(" m from \"Walker1Back\""), std::string::npos) << err.str();
}

TEST_F(DriveCommands, ASolidTargetIsApproachedUntilTheFrontIsJustShortOfIt) {
    ASSERT_EQ(run(std::string(kOnTheTestGround) + "drive-to ConeNorth1 90\n"), 0) << err.str();
    bool logged = false;
    for (const auto& l : runner->game().log().lines())
        if (l.text.find("drive-to: \"ConeNorth1\" is solid; the bus stops") != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged);
    GameObject* bus = runner->game().find_with_tag("Player");
    GameObject* cone = runner->game().find("ConeNorth1");
    ASSERT_TRUE(bus && cone);
    Vec3 gap = cone->transform().position() - bus->transform().position();
    gap.y = 0;
    // Nearer than the bus's length, farther than its half length: close, never on it.
    EXPECT_GT(glm::length(gap), 5.5f);
    EXPECT_LT(glm::length(gap), 8.0f);
    EXPECT_EQ(run("expect-near ConeNorth1 1\n"), 1);
}

TEST_F(DriveCommands, ALevelStartsInTheForwardGearWhateverWasStored) {
    // The accelerator of a freshly started level drives forwards: from the start line
    // (facing +X) the bus gets nearer the loop's east side.
    ASSERT_EQ(run("set SelectedBusNo 1\nset DriveMode 0\nload TestGround\nframes 30\nexpect-int "
                  "DriveMode 1\n"),
              0)
        << err.str();
    ASSERT_EQ(run("hold up\nwait 3\nrelease up\nexpect-near StartLine 30\n"), 0) << err.str();
    auto* bus = runner->game().find_with_tag("Player");
    ASSERT_NE(bus, nullptr);
    EXPECT_GT(bus->transform().position().x, -15.0f);
}

TEST_F(DriveCommands, AnUnreachableTargetFailsAfterTheTimeout) {
    ASSERT_EQ(run(std::string(kOnTheTestGround) + "frames 2\n"), 0) << err.str();
    // The pen's walls would wreck the bus (and fail the level) long before the timeout:
    // here the bus takes no damage.
    auto* bus = runner->game().find_with_tag("Player");
    ASSERT_NE(bus, nullptr);
    bus->get_component<game::HealthForBus>()->CanReduce = false;
    EXPECT_EQ(run("drive-to InfieldPen 45\n"), 1);
    EXPECT_NE(err.str().find("did not reach \"InfieldPen\" within 45 s"), std::string::npos)
        << err.str();
    // It kept trying: it backed off the pen's wall more than once.
    EXPECT_EQ(err.str().find("after 0 attempts"), std::string::npos) << err.str();
    EXPECT_NEAR(runner->game().time().time_since_level_load(), 46.0, 1.0);
}

TEST_F(DriveCommands, WithoutATargetOrABusTheCommandFails) {
    EXPECT_EQ(run(std::string(kOnTheTestGround) + "drive-to Nowhere\n"), 1);
    EXPECT_NE(err.str().find("no active object \"Nowhere\""), std::string::npos);
    EXPECT_EQ(run("load Menu\ndrive-to Play 5\n"), 1);
    EXPECT_NE(err.str().find("no active bus"), std::string::npos) << err.str();
    EXPECT_EQ(run("expect-near LoopEast 5\n"), 1);
    EXPECT_EQ(run("drive-to\n"), 2);  // malformed
}

TEST_F(DriveCommands, AFrozenGameDoesNotHangTheRunner) {
    ASSERT_EQ(run(kOnTheTestGround), 0);
    runner->game().time().set_time_scale(0);
    EXPECT_EQ(run("drive-to LoopEast 1\n"), 1);
    EXPECT_NE(err.str().find("stood still"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace mr::headless

namespace mr::headless {
namespace {

// The test level played through the runner: a stop reached with drive-to (the game takes
// the drive permission away there), boarding, and the school.
class TestLevelRun : public ScriptFixture {
protected:
    TestLevelRun() : ScriptFixture("TestLevel", register_drive_commands) {}
};

TEST_F(TestLevelRun, ThePlayerPicksUpAtStopAAndDeliversAtSchoolA) {
    ASSERT_EQ(run("set SelectedBusNo 1\nset SelectedLevel 3\nload TestLevel\nframes 3\npress "
                  "Okbtn2\nframes 3\n"
                  // The route pop-ups are the level frame's: taken as seen.
                  "set TaskPref 3\nset TimePopup 3\nset CameraPopUp 3\n"
                  "drive-to StopA\n"
                  "expect-log \"drive-to: the game took the drive permission away\"\n"
                  "expect-view 4\nexpect-inactive Buttons\n"
                  // Held: the accelerator does not move the bus away from the stop.
                  "hold up\nwait 4\nrelease up\nexpect-near StopA 12\n"
                  "until-log \"now you have to show controls\" 20\n"
                  "frames 2\nexpect-view 0\nexpect-active Buttons\n"
                  "wait 4\n"
                  "drive-to SchoolA\n"
                  "until-log CallLevelComplete 6\n"
                  "expect-int CanLevelFail 1\n"
                  // The scene "LevelComplete" is asked for (the next line naming it).
                  "until-log LevelComplete 9\n"
                  "expect-no-log \"stop all controls\"\n"),
              0)
        << err.str();
}

// The tutorial with its pop-ups: the first child seated raises the first-pick-up pop-up,
// and the next one seated after it was dismissed ends the tutorial.
TEST_F(TestLevelRun, TheTutorialEndsAtItsSecondSeatedChild) {
    ASSERT_EQ(run("set SelectedBusNo 1\nset IntroLevelIsDone 0\nload IntroLevel\nframes 3\n"
                  "press OkBtn\nwait 2\nexpect-time-scale 0\ntap 640 400\nframes 3\n"
                  "set TaskPref 3\nset TimePopup 3\nset CameraPopUp 3\n"
                  "drive-to StopA\nexpect-view 3\n"
                  "until-log \"now you have to show controls\" 20\nframes 2\n"
                  "expect-int FirstTimePickedUp 2\nexpect-time-scale 0\n"
                  "press OkBtn1\nframes 2\nexpect-int FirstTimePickedUp 3\n"
                  // "LevelComplete" asked for (the log names the scene).
                  "until-log LevelComplete 5\nexpect-int FirstTimePickedUp 4\n"),
              0)
        << err.str();
}

}  // namespace
}  // namespace mr::headless
