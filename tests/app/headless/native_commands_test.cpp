// The runner's native commands: the trace of calls into the native library, expect-native,
// and answering the desktop stand-in's alert and exit panel.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "app/headless/script_fixture.h"
#include "platform/game.h"
#include "scenes/game_setup.h"
#include "services/quillon_lib_handler.h"
#include "state/game_data_handler.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

// A street with the service object's bridge and saved-game record on "PluginManager".
void setup(Game& g) {
    game::register_game(g);
    g.scenes().registry().add("Street", [](Game& game) {
        GameObject& pm = game.create_object("PluginManager");
        pm.dont_destroy_on_load();
        pm.add_component<game::GameDataHandler>().NoInternetLoadGameData();
        pm.add_component<game::QuillonLibHandler_Quillon>();
    });
}

// The null second argument adds no commands, so `dialog`, `webview` and `expect-native` are ones
// the runner already has. This `run` hides the base's one-argument `run` and goes through
// `run_fresh`, so two calls in one test never share a running game, though they do share the data
// folder.
class NativeCommands : public ScriptFixture {
protected:
    NativeCommands() : ScriptFixture("Street", nullptr, setup) {}
    int run(const std::string& script, fs::path trace = {}) {
        return run_fresh(script, std::move(trace));
    }
};

// Answering no must leave the game in Street with the alert closed. The second back key then has
// to raise a new alert, because `dialog yes` fails when none is open.
TEST_F(NativeCommands, OfflineBackKeyDialogAndQuit) {
    const fs::path trace = dir / "trace.jsonl";
    EXPECT_EQ(run("frames 2\n"
                  "expect-native Initilize PluginManager\n"
                  "expect-native createNotificationChannel \"channel name\"\n"
                  "offline\n"
                  "key back\n"
                  "expect-native showAlertDialog \"Morning Route\" \"Do you want to exit?\" Yes No "
                  "false\n"
                  "dialog no\n"
                  "expect-scene Street\n"
                  "key back\n"
                  "dialog yes\n"
                  "frames 2\n",
                  trace),
              0)
        << err.str();
    // Every call is in the trace with its arguments as they were passed.
    std::ifstream in(trace);
    std::string line;
    bool found = false, quit = false;
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line);
        if (j["kind"] == "quit") quit = true;
        if (j["kind"] != "native" || j["method"] != "showAlertDialog") continue;
        // The comparison below runs only for matching lines, so a trace without the alert would
        // pass unnoticed if `found` were not checked after the loop. The script raises the alert
        // twice, and each one is compared.
        found = true;
        // The last argument is a JSON boolean, not the text "false": the trace keeps the type,
        // although the script writes it as a bare word.
        EXPECT_EQ(
            j["arguments"],
            nlohmann::json::parse(R"(["Morning Route","Do you want to exit?","Yes","No",false])"));
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(quit);
}

// A malformed identifier is logged and does not fail the script. The panel stays open after it,
// which is why `webview no` can still answer it.
TEST_F(NativeCommands, ExitPanelAnswersAndCloseSavesThenQuits) {
    EXPECT_EQ(run("frames 2\n"
                  "online\n"
                  "key back\n"
                  "expect-native showWebView\n"
                  "webview com.other.game\n"
                  "webview \"not an id\"\n"
                  "expect-log \"is not a store identifier\"\n"
                  "webview no\n"
                  "expect-native hideWebView\n"
                  "key back\n"
                  "webview close\n"
                  "frames 1\n"),
              0)
        << err.str();
    // The exit code says nothing about the save, so the file on disk is checked separately.
    EXPECT_TRUE(fs::exists(data_dir() / "GameData.dat"));
}

// These scripts are well formed and fail while running, hence exit code 1. In the last case the
// first check uses up the `Initilize` call, so the second sees only what came after it and its
// message lists `createNotificationChannel`.
TEST_F(NativeCommands, ChecksThatFail) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"frames 2\ndialog yes\n", "no alert is open"},
        {"frames 2\nwebview close\n", "the exit panel is not shown"},
        {"frames 2\nexpect-native showMessage\n",
         "the native calls since the last check: Initilize"},
        {"frames 2\nexpect-native Initilize Someone\n", "Initilize \"PluginManager\""},
        {"frames 2\nexpect-native Initilize\nexpect-native Initilize\n",
         "createNotificationChannel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), 1);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // A word the command does not take makes the script malformed, which gives 2 instead of 1.
    EXPECT_EQ(run("dialog maybe\n"), 2);
    EXPECT_NE(err.str().find("dialog takes yes or no"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace mr::headless
