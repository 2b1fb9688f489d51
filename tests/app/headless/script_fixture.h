#pragma once
// A runner for command tests: a fresh game of the whole game on a data folder of its own
// (named after the running test, so tests in parallel never share one), the commands under
// test registered, and `run(script)` with its output and errors kept for the messages.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace mr::headless {

class ScriptFixture : public ::testing::Test {
protected:
    /// `scene`: where the runner starts ("" for the first scene); `add_commands` registers
    /// the commands under test on the runner.
    ScriptFixture(std::string scene, const std::function<void(Runner&)>& add_commands) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("mr-script-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" +
               test->name());
        std::filesystem::remove_all(dir);
        RunOptions o;
        o.data_dir = dir;
        o.scene = std::move(scene);
        o.echo_log = false;
        runner = std::make_unique<Runner>(o, [](Game& g) { game::register_game(g); });
        add_commands(*runner);
    }
    ~ScriptFixture() override {
        runner.reset();
        std::filesystem::remove_all(dir);
    }
    int run(const std::string& script) {
        out.str("");
        err.str("");
        return runner->run_script(script, out, err);
    }

    std::filesystem::path dir;
    std::unique_ptr<Runner> runner;
    std::ostringstream out, err;
};

}  // namespace mr::headless
