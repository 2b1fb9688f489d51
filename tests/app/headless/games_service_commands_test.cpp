// The games service from scripts: the menu's buttons open the desktop's screens, the
// scripted service answers as told, every call is traced and checked, and a level
// complete reports its achievements and score.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/headless/runner.h"
#include "script_fixture.h"

namespace mr::headless {
namespace {

// The registration callback does nothing: the scripts below get by with the commands available
// without it.
class GamesServiceCommands : public ScriptFixture {
protected:
    GamesServiceCommands() : ScriptFixture("", [](Runner&) {}) {}
};

// QuitObj must stay inactive after the back key: that shows the menu did not react to the same key
// press that closed the achievements. The leaderboard is closed by its own button instead, and the
// last line checks that the scene is still Menu.
TEST_F(GamesServiceCommands, TheMenuOpensBothScreensAndTheBackKeyClosesThemNotTheMenu) {
    EXPECT_EQ(run("until-scene Splash 10\n"
                  "load Menu\n"
                  "frames 3\n"
                  "press ClaimBtn\n"
                  "wait 2\n"
                  "press Achievements\n"
                  "frames 3\n"
                  "expect-games-service authenticate\n"
                  "expect-games-service showAchievements\n"
                  "expect-active AchievementsScreen\n"
                  "expect-label AchRow1State Locked\n"
                  "key back\n"
                  "frames 2\n"
                  "expect-inactive AchievementsScreen\n"
                  "expect-inactive QuitObj\n"
                  "press Leaderboard\n"
                  "frames 3\n"
                  "expect-games-service showLeaderboard\n"
                  "expect-active LeaderboardEmpty\n"
                  "press LeaderboardClose\n"
                  "frames 2\n"
                  "expect-inactive LeaderboardScreen\n"
                  "expect-scene Menu\n"),
              0)
        << out.str() << err.str();
}

TEST_F(GamesServiceCommands, ALevelCompleteReportsItsAchievementsAndTheCoinBalance) {
    EXPECT_EQ(run("games-service network off\n"
                  "until-scene Splash 10\n"
                  "set IntroLevelIsDone 1\n"
                  "set UnlockedLevels 1\n"
                  "set SelectedLevel 1\n"
                  "set TotalCoins 0\n"
                  "load LevelComplete\n"
                  "frames 3\n"
                  "expect-games-service reportProgress FirstSchoolRun 100\n"
                  "expect-games-service incrementAchievement SchoolRuns25 1\n"
                  "expect-games-service reportScore TotalCoinsBoard 3200\n"
                  "expect-games-service reportProgress CoinCollector 16\n"
                  "expect-games-service reportProgress Level10Cleared 10\n"
                  "expect-games-service reportProgress Level30Cleared 3\n"),
              0)
        << out.str() << err.str();
}

TEST_F(GamesServiceCommands, TheScriptedServiceAnswersAsToldAndEveryCallIsTraced) {
    const auto trace = dir / "trace.jsonl";
    // The fixture's runner goes first, so that two runners never work on the same data directory
    // at once. Its replacement differs in writing a trace.
    runner.reset();
    RunOptions o;
    o.data_dir = dir;
    o.echo_log = false;
    o.trace = trace;
    runner = std::make_unique<Runner>(o, [](Game& g) { game::register_game(g); });
    // Answers can be changed in mid-script: after the auth line the sign-in fails, so the
    // leaderboard must not be asked for. The failure text follows "False" directly, which is why
    // it is given with a leading space.
    EXPECT_EQ(run("games-service network off\n"
                  "games-service read ok {\"isRated\":true}\n"
                  "until-scene Splash 10\n"
                  "call PluginManager Initialize 2\n"
                  "frames 3\n"
                  "expect-games-service open GameName\n"
                  "expect-games-service read GameName\n"
                  "expect-games-service commit GameName\n"
                  "expect-log \"Cloud Data::::\"\n"
                  "games-service auth fail \" no account\"\n"
                  "call PluginManager ShowLeaderboard\n"
                  "frames 2\n"
                  "expect-log \"Authentication::::False no account\"\n"
                  "expect-no-log showLeaderboard\n"),
              0)
        << out.str() << err.str();
    // Destroying the runner ends its use of the trace file before the test reads it.
    runner.reset();
    std::ifstream in(trace);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(
        text.find(
            R"("method":"gamesService","arguments":["commit","GameName","{\"isRated\":false}"])"),
        std::string::npos)
        << "the local record is committed";
}

// The four scripts cover an unknown answer, an answer that "read" accepts but "network" does not,
// an unknown call, and an argument too many.
TEST_F(GamesServiceCommands, MalformedCommandsAreRefusedBeforeAnythingRuns) {
    for (const char* script : {"games-service open maybe\n", "games-service network ok\n",
                               "games-service sing ok\n", "games-service open ok extra\n"}) {
        EXPECT_EQ(run(script), 2) << script;
    }
}

}  // namespace
}  // namespace mr::headless
