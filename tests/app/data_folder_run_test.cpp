// The game's executable on its data folder: one running copy per folder, and a start
// without a home folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "platform/log.h"
#include "platform/store.h"
#include "scenes/game_setup.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

class DataFolderRun : public ::testing::Test {
protected:
    DataFolderRun() {
        std::random_device random;
        dir = fs::temp_directory_path() /
              fmt::format("mr-data-folder-run-{}-{:08x}", ::getpid(), random());
        fs::create_directories(dir);
    }
    ~DataFolderRun() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs a shell command line; its exit code, with what it printed in `output`.
    int shell(const std::string& command) {
        const fs::path printed = dir / "printed.txt";
        const int status = std::system((command + " > '" + printed.string() + "' 2>&1").c_str());
        std::ifstream in(printed);
        std::ostringstream text;
        text << in.rdbuf();
        output = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path script(const std::string& text) {
        const fs::path file = dir / "script.txt";
        std::ofstream(file) << text;
        return file;
    }

    std::int32_t stored_coins(const fs::path& data) {
        Log log(false);
        return open_store(data, log)->get_int("TotalCoins", -1);
    }

    fs::path dir;
    std::string output;
};

// Two copies on one folder would each keep their own copy of the store, and the last to
// write would silently undo the other's coins; the second copy is refused instead.
TEST_F(DataFolderRun, SecondCopyOnOneDataFolderIsRefused) {
    const fs::path data = dir / "data";
    const std::string second =
        fmt::format("'{}' --headless --data-dir '{}' --script '{}'", MR_BINARY_PATH, data.string(),
                    script("set TotalCoins 100\n").string());
    {
        RunOptions options;
        options.data_dir = data;
        options.echo_log = false;
        Runner first(options, [](Game& g) { game::register_game(g); });
        std::ostringstream out, err;
        ASSERT_EQ(first.run_script("set TotalCoins 50\n", out, err), 0) << err.str();

        EXPECT_EQ(shell(second), Runner::kExitDataFolder) << output;
        EXPECT_NE(output.find("another copy of the game"), std::string::npos) << output;
        EXPECT_NE(output.find(data.string()), std::string::npos) << output;
    }
    EXPECT_EQ(stored_coins(data), 50) << "the refused copy must not touch the store";

    // Once the first copy has ended, the next one starts as usual.
    EXPECT_EQ(shell(second), 0) << output;
    EXPECT_EQ(stored_coins(data), 100);
}

// Without HOME and XDG variables and with TMPDIR naming a missing folder the game still
// starts (it used to abort on an uncaught exception). Run as a user whose home folder does
// not exist, so the test never touches a real player's files.
TEST_F(DataFolderRun, StartsWithoutHomeVariablesAndWithAMissingTmpdir) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start the game as a user without a home folder";
    }
    const int code =
        shell(fmt::format("cd / && setpriv --reuid=65534 --regid=65534 --clear-groups env -i "
                          "TMPDIR=/missing-folder-for-morning-route '{}' --headless --seconds 0",
                          MR_BINARY_PATH));
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(output.find("terminate"), std::string::npos) << output;
}

}  // namespace
}  // namespace mr::headless
