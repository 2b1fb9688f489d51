// A new player's first run, as a script from a fresh store: launch, language, menu,
// "Play", the loading screen, the driver walk-in with its intro, pop-ups, pause and walk to
// the bus, the door sequence at its times, and the tutorial level.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(FirstSchoolRun, FromAFreshStoreToTheTutorialLevel) {
    const auto dir = fs::temp_directory_path() / ("mr-first-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string log = dir.string() + ".log";
    const std::string cmd = std::string(MR_BINARY_PATH) + " --headless --data-dir " + dir.string() +
                            " --script " + MR_DEFAULT_ASSET_DIR +
                            "/scripts/first_school_run.txt > " + log + " 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0) << "see " << log;
    fs::remove_all(dir);
    if (WEXITSTATUS(rc) == 0) fs::remove(log);
}

}  // namespace
