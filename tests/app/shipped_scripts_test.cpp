// The scripts shipped under assets/scripts/ pass in the real program, each from a fresh
// data folder of its own: they walk whole stretches of the game as a player would.
// - demo.txt: the headless demo the README's run command falls back to;
// - first_school_run.txt: a new player's first run, from launch to the tutorial level
//   frozen on its first pop-up, with the walk-in's times;
// - garage.txt: the level list and garage: purchases at exact price, colours kept across
//   visits and worn in the level, "Play" given back on a bus not owned, the list after the
//   last level;
// - first_game_french.txt: a whole first game in French, from a fresh store through the
//   tutorial and level 1, with the coins and unlocked levels the rules add up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ShippedScript : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedScript, PassesFromAFreshStore) {
    const std::string name = GetParam();
    const auto dir =
        fs::temp_directory_path() / ("mr-script-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string log = dir.string() + ".log";
    const std::string cmd = std::string(MR_BINARY_PATH) + " --headless --data-dir " + dir.string() +
                            " --script " + MR_DEFAULT_ASSET_DIR + "/scripts/" + name + ".txt > " +
                            log + " 2>&1";
    const int rc = WEXITSTATUS(std::system(cmd.c_str()));
    EXPECT_EQ(rc, 0) << "see " << log;
    fs::remove_all(dir);
    if (rc == 0) fs::remove(log);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShippedScript,
                         ::testing::Values("demo", "first_school_run", "garage",
                                           "first_game_french"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
