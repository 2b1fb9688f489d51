/*
 * Runs an Xvfb server as a child process and points DISPLAY at it for as long as the returned
 * object lives. start() forks the server, reads the display number it picked from a pipe, then
 * saves the old DISPLAY and sets the new one. The destructor stops the child and puts the old
 * value back.
 */
#include "app/desktop/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

namespace mr::desktop {

namespace {

// The first executable match wins; with PATH unset the search falls back to /usr/bin and /bin.
std::string find_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace

bool xvfb_available() {
    return !find_on_path("Xvfb").empty();
}

std::unique_ptr<VirtualDisplay> VirtualDisplay::start(int width, int height,
                                                      double timeout_seconds) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) return nullptr;
    int fds[2];
    if (::pipe(fds) != 0) return nullptr;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // pipe() sets no close-on-exec flag, so the write end survives execv and the child can be
    // given it by number.
    const std::string fd_text = std::to_string(fds[1]);
    // Built before fork: the child may only make async-signal-safe calls.
    std::vector<const char*> args{xvfb.c_str(), "-displayfd",   fd_text.c_str(), "-screen",
                                  "0",          screen.c_str(), "-nolisten",     "tcp",
                                  "-noreset",   nullptr};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    if (pid == 0) {
        // Child: Xvfb picks a free display number and writes it to our pipe.
        ::close(fds[0]);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        ::execv(xvfb.c_str(), const_cast<char* const*>(args.data()));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Owns the child from here on, so a later early return still stops and reaps it.
    std::unique_ptr<VirtualDisplay> display(new VirtualDisplay());
    display->pid_ = pid;
    std::string number;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits in slices of 100 ms so the deadline is checked again; a timeout and an interrupted
        // poll both just go round once more.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;  // Xvfb exited without a display
        number.append(buffer, static_cast<std::size_t>(got));
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty()) return nullptr;  // destructor stops the child
    display->name_ = ":" + number;
    // Copied before setenv replaces it; left empty when DISPLAY was unset, so the destructor
    // unsets it again.
    if (const char* previous = std::getenv("DISPLAY")) display->previous_display_ = previous;
    ::setenv("DISPLAY", display->name_.c_str(), 1);
    return display;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // name_ is set just before DISPLAY is changed, so a start that failed leaves the environment
    // untouched.
    if (name_.empty()) return;
    if (previous_display_) {
        ::setenv("DISPLAY", previous_display_->c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

}  // namespace mr::desktop
