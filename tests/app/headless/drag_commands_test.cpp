// drag through the headless runner: the puzzles' script solves all four puzzles, and a drag
// that cannot be done says why.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/headless/drag_commands.h"
#include "app/headless/runner.h"
#include "app/headless/script_fixture.h"
#include "platform/asset_dir.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

// The registration function is handed to the base fixture, which makes the drag command known to
// the scripts run here.
class DragCommands : public ScriptFixture {
protected:
    DragCommands() : ScriptFixture("", register_drag_commands) {}
};

// The script file is read whole and run as one script. Exit code 0 is the only check, so what
// counts as solved is decided by the script's own commands.
TEST_F(DragCommands, ThePuzzlesScriptSolvesEveryPuzzle) {
    std::ifstream in(default_asset_dir() / "scripts" / "puzzles.txt");
    // A missing file stops the test here; otherwise an empty script would run and say nothing
    // about the puzzles.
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
    // The first case lacks the object to drag, the other two the object to drop it on.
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
