// drag through the headless runner: the puzzles' script solves all four puzzles, and a drag
// that cannot be done says why.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/headless/drag_commands.h"
#include "app/headless/runner.h"
#include "platform/asset_dir.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

class DragCommands : public ::testing::Test {
protected:
    DragCommands() {
        dir = fs::temp_directory_path() /
              ("mr-drag-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        RunOptions o;
        o.data_dir = dir;
        o.echo_log = false;
        runner = std::make_unique<Runner>(o, [](Game& g) { game::register_game(g); });
        register_drag_commands(*runner);
    }
    ~DragCommands() override {
        runner.reset();
        fs::remove_all(dir);
    }
    int run(const std::string& script) {
        out.str("");
        err.str("");
        return runner->run_script(script, out, err);
    }

    fs::path dir;
    std::unique_ptr<Runner> runner;
    std::ostringstream out, err;
};

TEST_F(DragCommands, ThePuzzlesScriptSolvesEveryPuzzle) {
    std::ifstream in(default_asset_dir() / "scripts" / "puzzles.txt");
    ASSERT_TRUE(in) << "assets/scripts/puzzles.txt";
    std::stringstream script;
    script << in.rdbuf();
    EXPECT_EQ(run(script.str()), 0) << err.str();
}

TEST_F(DragCommands, ADragThatCannotBeDoneSaysWhy) {
    struct Case {
        const char* script;
        const char* why;
    };
    for (const Case& c :
         {Case{"load Puzzle\nframes 2\ndrag 6 Place1\n", "no active object \"6\""},
          Case{"load Puzzle\nframes 2\ndrag 1 Nowhere\n", "no active object \"Nowhere\""},
          Case{"load Menu\nframes 2\ndrag ClaimBtn Puzzle\n", "no active object \"Puzzle\""}}) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), 1);
        EXPECT_NE(err.str().find(c.why), std::string::npos) << err.str();
    }
    EXPECT_EQ(run("drag 1\n"), 2);  // malformed: nothing runs
}

}  // namespace
}  // namespace mr::headless
