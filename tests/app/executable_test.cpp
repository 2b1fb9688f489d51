// The `morning-route` program itself: the lean headless program never pulls in the
// window's libraries.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Runs ldd on the built program through a shell pipe and searches its output for libraries the
// headless program must not load; a pipe that cannot be opened gives an empty string.
std::string command_output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    return out;
}

TEST(Executable, LinksNoDisplayAudioOrFontLibrary) {
    const std::string libraries = command_output(std::string("ldd ") + MR_BINARY_PATH);
    // Proves that ldd really listed something. With empty output, every absence check below would
    // pass without testing anything.
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    for (const char* desktop :
         {"libSDL2", "libX11", "libxcb", "libwayland", "libGL", "libEGL", "libepoxy", "libpulse",
          "libasound", "libfontconfig", "libfreetype", "libharfbuzz", "libglib"}) {
        EXPECT_EQ(libraries.find(desktop), std::string::npos) << desktop << " in\n" << libraries;
    }
}

}  // namespace
