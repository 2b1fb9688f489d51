#pragma once
// Small helpers shared by the service tests: a quiet game, the log's error lines, and a
// scratch folder of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/game.h"

namespace mr::game::services_test {

/// A scratch folder named after the running test, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "mr_services_" + std::to_string(::getpid());
        if (test) name += std::string("_") + test->test_suite_name() + "_" + test->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Error lines of `log` that contain `text`.
inline int errors_containing(const Log& log, std::string_view text) {
    int n = 0;
    for (const LogLine& l : log.lines()) {
        if (l.level == LogLevel::error && l.text.find(text) != std::string::npos) ++n;
    }
    return n;
}

/// True when a line of `log` contains `text`.
inline bool logged(const Log& log, std::string_view text) {
    for (const LogLine& l : log.lines()) {
        if (l.text.find(text) != std::string::npos) return true;
    }
    return false;
}

/// A game that keeps its log to itself.
inline GameConfig quiet_config() {
    GameConfig c;
    c.echo_log = false;
    return c;
}

}  // namespace mr::game::services_test
