// The level list and garage walk (assets/scripts/garage.txt) passes in the real program:
// menu to list to garage to the loading screen, purchases at exact price, colours kept
// across visits and worn in the level, "Play" given back on a bus not owned, and the list
// after the last level.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(GarageScript, TheLevelListAndGarageWalkPasses) {
    const auto dir = fs::temp_directory_path() / "mr-garage-script-test";
    fs::remove_all(dir);
    const std::string log = dir.string() + ".log";
    const std::string cmd = std::string(MR_BINARY_PATH) + " --headless --data-dir " + dir.string() +
                            " --script " + MR_DEFAULT_ASSET_DIR + "/scripts/garage.txt > " + log +
                            " 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << "see " << log;
    fs::remove_all(dir);
}

}  // namespace
