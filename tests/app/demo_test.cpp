// The headless demo that the README's run command falls back to must keep passing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(Demo, HeadlessDemoScriptPasses) {
    const auto dir = std::filesystem::temp_directory_path() / "mr-demo-test";
    std::filesystem::remove_all(dir);
    const std::string cmd = std::string(MR_BINARY_PATH) + " --headless --data-dir " + dir.string() +
                            " --script " + MR_DEFAULT_ASSET_DIR + "/scripts/demo.txt > " +
                            (dir.string() + ".log") + " 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0) << "see " << dir.string() << ".log";
    std::filesystem::remove_all(dir);
}

}  // namespace
