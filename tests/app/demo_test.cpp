// The headless demo that the README's run command falls back to reads well: without a
// display the notice comes first and a closing line ends it (the demo script itself passes
// in shipped_scripts_test.cpp).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Demo, WithoutADisplayTheNoticeComesFirstAndAClosingLineLast) {
    const auto dir = fs::temp_directory_path() / "mr-demo-nodisplay-test";
    fs::remove_all(dir);
    const fs::path log = dir.string() + ".log";
    // Standard output is a file here (fully buffered): the order must hold all the same.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(MR_BINARY_PATH) +
                            " --data-dir " + dir.string() + " > " + log.string() + " 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    const std::string text = read(log);
    EXPECT_EQ(text.rfind("morning-route: ", 0), 0u) << text;
    EXPECT_NE(text.find("running the headless demo instead"), std::string::npos) << text;
    const std::string closing = "morning-route: the headless demo is done";
    ASSERT_NE(text.find(closing), std::string::npos) << text;
    EXPECT_EQ(text.find('\n', text.find(closing)), text.size() - 1) << "the closing line is last";
    fs::remove_all(dir);
    fs::remove(log);
}

}  // namespace
