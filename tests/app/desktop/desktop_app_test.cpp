// The game in a window, run as the executable: a script runs first (undrawn), then frames
// are drawn and a screenshot written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/desktop/display_fixture.h"
#include "app/desktop/image.h"

namespace mr::desktop {
namespace {

using WindowedRunTest = testing::DisplayTest;

TEST_F(WindowedRunTest, DemoScriptWithDrivingCommandsRunsBeforeTheScreenshot) {
    const std::filesystem::path dir = output_dir();
    const std::filesystem::path data = dir / "data";
    const std::filesystem::path shot = dir / "demo.png";
    const std::filesystem::path log = dir / "demo.log";
    std::filesystem::remove_all(data);
    std::filesystem::remove(shot);
    // The demo drives the bus round the loop (drive-to, expect-near).
    const std::string cmd = std::string(MR_BINARY_PATH) + " --data-dir " + data.string() +
                            " --script " + MR_DEFAULT_ASSET_DIR + "/scripts/demo.txt" +
                            " --screenshot " + shot.string() + " --frames 5 > " + log.string() +
                            " 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << "see " << log;
    const auto image = load_image(shot);
    ASSERT_TRUE(image) << "no screenshot; see " << log;
    EXPECT_EQ(image->width, 1280);
    EXPECT_EQ(image->height, 800);
}

}  // namespace
}  // namespace mr::desktop
