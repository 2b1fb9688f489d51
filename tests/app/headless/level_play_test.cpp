// The thirty levels and the tutorial, each played through by the computer (play-level),
// and every level file checked against the level plan the mission texts follow.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/headless/drive_commands.h"
#include "app/headless/play_commands.h"
#include "app/headless/runner.h"
#include "level/level_builder.h"
#include "level/level_plan.h"
#include "level/level_rules.h"
#include "passengers/children_manager.h"
#include "passengers/drop_check.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/store.h"
#include "scenes/game_setup.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

// The shortest and the longest bus of the eight (Minibus and Tri-axle heavy bus).
constexpr int kShortestBus = 6;
constexpr int kLongestBus = 5;
// A level must leave the computer this share of its time limit.
constexpr double kTimeLeftShare = 0.15;

class LevelRun {
public:
    explicit LevelRun(const std::string& tag) {
        dir_ =
            fs::temp_directory_path() / ("mr-level-play-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        RunOptions o;
        o.data_dir = dir_;
        o.scene = "Splash";
        o.echo_log = false;
        runner_ = std::make_unique<Runner>(o, [](Game& g) { game::register_game(g); });
        register_drive_commands(*runner_);
        register_play_commands(*runner_);
    }
    ~LevelRun() {
        runner_.reset();
        fs::remove_all(dir_);
    }
    LevelRun(const LevelRun&) = delete;
    LevelRun& operator=(const LevelRun&) = delete;

    int run(const std::string& script) {
        err_.str("");
        return runner_->run_script(script, out_, err_);
    }
    // Plays level `n` as a returning player with bus `bus`: the tutorial done, the level
    // chosen and unlocked, no coins yet.
    int play(int n, int bus) {
        return run(
            "set IntroLevelIsDone 1\nset SelectedLanguage 1\nset TotalCoins 0\n"
            "set SelectedLevel " +
            std::to_string(n) + "\nset UnlockedLevels " + std::to_string(n) +
            "\nset SelectedBusNo " + std::to_string(bus) + "\nload Level" + std::to_string(n) +
            "\nplay-level 600\n");
    }
    // Seconds of the countdown left when the level was won, from play-level's log line.
    double time_left() const {
        constexpr std::string_view kWon = "play-level: won with ";
        for (const LogLine& l : runner_->game().log().lines())
            if (l.text.rfind(kWon, 0) == 0)
                return std::strtod(l.text.c_str() + kWon.size(), nullptr);
        return -1;
    }
    bool has_scene(std::string_view name) const {
        return runner_->game().scenes().registry().index_of(name).has_value();
    }
    Game& game() { return runner_->game(); }
    std::string errors() const { return err_.str(); }

private:
    fs::path dir_;
    std::unique_ptr<Runner> runner_;
    std::ostringstream out_, err_;
};

class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, IsWonByTheComputerAndUnlocksTheNext) {
    const int n = GetParam();
    LevelRun run("win" + std::to_string(n));
    // The buses take turns over the levels.
    const int bus = (n - 1) % 8 + 1;
    ASSERT_EQ(run.play(n, bus), 0) << "level " << n << " bus " << bus << ": " << run.errors();
    if (!run.has_scene("LevelComplete"))
        GTEST_SKIP() << "this build has no \"LevelComplete\" scene: unlocking and coins unchecked";
    ASSERT_EQ(run.run("until-scene LevelComplete 5\nframes 30\n"), 0) << run.errors();
    EXPECT_EQ(run.game().prefs().get_int("UnlockedLevels"), n + 1);
    // A first clear pays 3000 and 100 for every level now unlocked.
    EXPECT_EQ(run.game().prefs().get_int("TotalCoins"), 3000 + 100 * (n + 1));
}

TEST_P(EveryLevel, LeavesAFairShareOfItsTimeWithTheShortestAndTheLongestBus) {
    const int n = GetParam();
    for (const int bus : {kShortestBus, kLongestBus}) {
        LevelRun run("time" + std::to_string(n) + "-" + std::to_string(bus));
        ASSERT_EQ(run.play(n, bus), 0) << "level " << n << " bus " << bus << ": " << run.errors();
        const game::PlannedLevel* plan = game::level_plan(run.game()).find(n);
        ASSERT_NE(plan, nullptr);
        EXPECT_GE(run.time_left(), kTimeLeftShare * plan->time_limit)
            << "level " << n << " bus " << bus << ": " << run.time_left() << " s left of "
            << plan->time_limit;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(1, game::kLevelCount + 1));

// Every level builds without an error and says what the plan (and so its mission text)
// says: its number, time limit and deliveries, its stops with their children, enough
// schools.
TEST(LevelFiles, EveryLevelBuildsCleanlyAndAgreesWithThePlan) {
    LevelRun run("build");
    ASSERT_EQ(run.run("set SelectedLanguage 1\nset IntroLevelIsDone 1\n"), 0);
    Game& game = run.game();
    for (int n = 1; n <= game::kLevelCount; ++n) {
        SCOPED_TRACE("Level" + std::to_string(n));
        const std::size_t before = game.log().lines().size();
        ASSERT_EQ(run.run("set SelectedLevel " + std::to_string(n) + "\nload Level" +
                          std::to_string(n) + "\nframes 2\n"),
                  0)
            << run.errors();
        for (std::size_t i = before; i < game.log().lines().size(); ++i)
            EXPECT_NE(game.log().lines()[i].level, LogLevel::error) << game.log().lines()[i].text;
        const game::PlannedLevel* plan = game::level_plan(game).find(n);
        ASSERT_NE(plan, nullptr);
        const game::LevelRules* rules = game::LevelRules::find(game);
        ASSERT_NE(rules, nullptr);
        EXPECT_EQ(rules->level, n);
        EXPECT_FLOAT_EQ(rules->time_limit, plan->time_limit);
        EXPECT_EQ(rules->deliveries, plan->deliveries);
        const auto stops = game.find_objects_of_type<game::ChildrenManager>();
        ASSERT_EQ(static_cast<int>(stops.size()), plan->stops);
        for (const game::ChildrenManager* stop : stops)
            EXPECT_EQ(stop->active_children(), plan->children.front())
                << stop->game_object().name();
        EXPECT_GE(static_cast<int>(game.find_objects_of_type<game::DropCheck>().size()),
                  plan->schools);
    }
}

// The tutorial, played by the computer: its pop-ups closed, the stop reached, the second
// child seated ends it; a replay's reward, and no level unlocked.
TEST(Tutorial, IsPlayedToItsEndWithoutUnlockingALevel) {
    LevelRun run("tutorial");
    ASSERT_EQ(run.run("set SelectedLanguage 1\nset IntroLevelIsDone 0\nset UnlockedLevels 1\n"
                      "set TotalCoins 0\nset SelectedBusNo 1\nload IntroLevel\nplay-level 300\n"),
              0)
        << run.errors();
    if (!run.has_scene("LevelComplete"))
        GTEST_SKIP() << "this build has no \"LevelComplete\" scene: coins unchecked";
    ASSERT_EQ(run.run("until-scene LevelComplete 5\nframes 30\n"), 0) << run.errors();
    EXPECT_EQ(run.game().prefs().get_int("TotalCoins"), 1600);
    EXPECT_EQ(run.game().prefs().get_int("UnlockedLevels"), 1);
}

// A level that cannot be won in time fails the command with the reason.
TEST(PlayLevel, ALevelNotWonInTimeFailsWithAClearMessage) {
    LevelRun run("timeout");
    EXPECT_EQ(run.run("set SelectedLanguage 1\nset IntroLevelIsDone 1\nset SelectedBusNo 1\n"
                      "load Level2\nplay-level 5\n"),
              1);
    EXPECT_NE(run.errors().find("not won within 5 s of game time"), std::string::npos)
        << run.errors();
    // Outside a level there is nothing to play.
    EXPECT_EQ(run.run("load Menu\nplay-level 5\n"), 1);
    EXPECT_NE(run.errors().find("no stop"), std::string::npos) << run.errors();
}

}  // namespace
}  // namespace mr::headless
