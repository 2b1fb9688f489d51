#pragma once
// A runner for command tests: a fresh game on a data folder of its own (named after the
// running test, so tests in parallel never share one), the commands under test registered,
// and `run(script)` with its output and errors kept for the messages.
//
// The game is the whole game unless the test gives its own set-up (a small scene of its
// own beside the game's). `restart()` starts a fresh game on the same data folder, with a
// trace file when one is given.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include <unistd.h>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace mr::headless {

class ScriptFixture : public ::testing::Test {
protected:
    using Setup = std::function<void(Game&)>;

    /// `scene`: where the runner starts ("" for the first scene); `add_commands` registers
    /// the commands under test on the runner; `setup` registers the game's scenes and
    /// components (the whole game by default).
    ScriptFixture(
        std::string scene, std::function<void(Runner&)> add_commands,
        Setup setup = [](Game& g) { game::register_game(g); })
        : scene_(std::move(scene)),
          add_commands_(std::move(add_commands)),
          setup_(std::move(setup)) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("mr-script-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" +
               test->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        restart();
    }
    ~ScriptFixture() override {
        runner.reset();
        std::filesystem::remove_all(dir);
    }

    /// Ends the running game and starts a fresh one on the same data folder; `trace`: the
    /// trace file of the new run (none when empty).
    void restart(std::filesystem::path trace = {}) {
        runner.reset();
        RunOptions o;
        o.data_dir = data_dir();
        o.scene = scene_;
        o.trace = std::move(trace);
        o.echo_log = false;
        if (more_options) more_options(o);
        runner = std::make_unique<Runner>(o, setup_);
        if (add_commands_) add_commands_(*runner);
    }

    /// Runs `script` on the running game.
    int run(const std::string& script) {
        out.str("");
        err.str("");
        return runner->run_script(script, out, err);
    }
    /// Runs `script` on a fresh game writing `trace` (none when empty).
    int run_fresh(const std::string& script, std::filesystem::path trace = {}) {
        restart(std::move(trace));
        return run(script);
    }

    /// The game's data folder (inside `dir`, which also holds the test's other files).
    std::filesystem::path data_dir() const { return dir / "data"; }

    std::filesystem::path dir;
    /// Applied to the options of every later restart (e.g. RunOptions::ads_demo).
    std::function<void(RunOptions&)> more_options;
    std::unique_ptr<Runner> runner;
    std::ostringstream out, err;

private:
    std::string scene_;
    std::function<void(Runner&)> add_commands_;
    Setup setup_;
};

}  // namespace mr::headless
