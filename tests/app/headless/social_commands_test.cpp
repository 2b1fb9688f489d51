// The runner's social commands: a scripted login through the login scene with its
// "native" trace lines, the clipboard of a desktop share in the trace, and bad arguments
// refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "scenes/game_setup.h"
#include "services/main_thread.h"
#include "services/quillon_lib_handler.h"
#include "services/twitter_handler.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

// A street with the service object's social half and the bridge.
void setup(Game& g) {
    // Brings in the game's own scenes, among them the LoginScene and Splash that the login test
    // passes through; Street is added beside them.
    game::register_game(g);
    g.scenes().registry().add("Street", [](Game& game) {
        GameObject& pm = game.create_object("PluginManager");
        // The login test leaves Street for LoginScene, and the handlers on this object must
        // survive that load to carry out the login.
        pm.dont_destroy_on_load();
        pm.add_component<game::MainThread>();
        pm.add_component<game::QuillonLibHandler_Quillon>();
        pm.add_component<game::TwitterHandler>();
    });
}

// Every run starts in Street with a new game. The process id and test name in the folder's name
// keep parallel tests apart, while runs within one test share the stored data.
class SocialCommands : public ::testing::Test {
protected:
    SocialCommands() {
        dir = fs::temp_directory_path() /
              ("mr-social-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~SocialCommands() override { fs::remove_all(dir); }

    // The runner ends with this call, so the trace can be read as soon as it returns. `err` is
    // emptied for each run, while `out` gathers the output of all runs in a test.
    int run(const std::string& script, fs::path trace = {}) {
        RunOptions o;
        o.data_dir = dir / "data";
        o.trace = std::move(trace);
        o.echo_log = false;
        o.scene = "Street";
        Runner r(o, setup);
        err.str("");
        return r.run_script(script, out, err);
    }
    // Returns the trace entries of one kind in file order. A line that is not valid JSON makes
    // `parse` throw, which fails the test, and an entry without a "kind" is simply not selected.
    std::vector<nlohmann::json> trace_lines(const fs::path& trace, const std::string& kind) {
        std::vector<nlohmann::json> out_lines;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            if (j["kind"] == kind) out_lines.push_back(std::move(j));
        }
        return out_lines;
    }
    fs::path dir;
    std::ostringstream out, err;
};

// The outcome of the login is scripted before the button is pressed, so no real service is
// involved. The name given there, Bo, must come back as the stored `player_name`, and the login
// must lead on to Splash.
TEST_F(SocialCommands, AScriptedLoginGoesThroughTheLoginScene) {
    const fs::path trace = dir / "trace.jsonl";
    EXPECT_EQ(run("social twitter ok Bo\n"
                  "frames 1\n"
                  "load LoginScene\n"
                  "frames 2\n"
                  "press Twitter\n"
                  "frames 3\n"
                  "expect-int login_page_authetication_type 2\n"
                  "expect-text player_name Bo\n"
                  "expect-scene Splash\n",
                  trace),
              0)
        << err.str();
    std::vector<std::string> calls;
    for (const auto& j : trace_lines(trace, "native")) {
        // Other native calls are in the trace too, so only "social" ones are kept, each by its
        // first argument. Comparing the whole list also rules out a second login call.
        if (j["method"] == "social") calls.push_back(j["arguments"][0].get<std::string>());
    }
    EXPECT_EQ(calls, std::vector<std::string>{"login twitter"});
}

TEST_F(SocialCommands, ADesktopShareIsTracedAsTheClipboardsText) {
    const fs::path trace = dir / "trace.jsonl";
    EXPECT_EQ(run("online\n"
                  "frames 1\n"
                  "call PluginManager NativeSharing 4\n"
                  "frames 1\n",
                  trace),
              0)
        << err.str();
    const auto lines = trace_lines(trace, "clipboard");
    // Stops the test here if the count is wrong, because the next check reads the first entry.
    // Exactly one entry means that a single share writes the clipboard once.
    ASSERT_EQ(lines.size(), 1u);
    // Only the store link is fixed; the wording around it may change without breaking the test.
    EXPECT_NE(lines[0]["text"].get<std::string>().find(
                  "https://play.google.com/store/apps/details?id=com.morningroute.game"),
              std::string::npos);
}

// The cases are an unknown network, a success without a name, a failure with an extra word, an
// unknown outcome and a bad `push` argument. Any non-zero exit code is accepted.
TEST_F(SocialCommands, BadArgumentsAreRefused) {
    for (const char* bad :
         {"social mastodon ok Bo\n", "social twitter ok\n", "social twitter fail now\n",
          "social twitter maybe\n", "push later\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(run(bad), 0);
    }
}

}  // namespace
}  // namespace mr::headless
