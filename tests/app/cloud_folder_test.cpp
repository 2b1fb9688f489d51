// --cloud-folder: the program keeps the saved-game record in sync with a folder; a second
// computer (a fresh data folder) on the same folder takes the rating the first one made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/log.h"
#include "state/game_data.h"

namespace {

namespace fs = std::filesystem;

class CloudFolder : public ::testing::Test {
protected:
    CloudFolder() {
        root = fs::temp_directory_path() / ("mr-cloud-folder-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~CloudFolder() override { fs::remove_all(root); }

    // Runs the program headless on data folder `data` with `script`; its exit code.
    int run(const std::string& data, const std::string& script, const std::string& cloud) {
        { std::ofstream(root / "script.txt") << script; }
        const std::string cmd = std::string(MR_BINARY_PATH) + " --headless --data-dir " +
                                (root / data).string() + cloud + " --script " +
                                (root / "script.txt").string() + " > " +
                                (root / "out.log").string() + " 2>&1";
        const int rc = std::system(cmd.c_str());
        std::ifstream in(root / "out.log");
        std::stringstream s;
        s << in.rdbuf();
        log = s.str();
        return WEXITSTATUS(rc);
    }
    fs::path root;
    std::string log;
};

TEST_F(CloudFolder, TheRatingMadeOnOneComputerFollowsToASecond) {
    const std::string cloud = " --cloud-folder " + (root / "synced").string();
    // First computer: a fresh record goes to the empty folder.
    ASSERT_EQ(run("first",
                  "until-scene Splash 5\n"
                  "expect-log \"Cloud Data::::New Data\"\n",
                  cloud),
              0)
        << log;
    {
        std::ifstream in(root / "synced" / "GameName.save");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, R"({"isRated":false})");
    }
    // A record rated on the first computer, as the rating panel leaves it.
    std::ofstream(root / "synced" / "GameName.save") << R"({"isRated":true})";
    ASSERT_EQ(run("second",
                  "until-scene Splash 5\n"
                  "expect-log \"Cloud Data::::{\"\n",
                  cloud),
              0)
        << log;
    mr::Log quiet(false);
    const auto adopted = mr::game::read_game_data_file(root / "second" / "GameData.dat", quiet);
    ASSERT_TRUE(adopted);
    EXPECT_TRUE(adopted->isRated);
    // Without the option the game starts as before: straight to the launch screen.
    ASSERT_EQ(run("third",
                  "until-scene Splash 5\n"
                  "expect-no-log \"Cloud Data::::\"\n",
                  ""),
              0)
        << log;
}

}  // namespace
