// The version check and the update dialog through the native bridge (with the recording
// library): a different published version asks, "Cancel" goes on at once, "Update" opens
// the store page and the game goes on when the player comes back; the same version asks
// nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/app_services.h"
#include "services/native_library.h"
#include "services/plugin_manager.h"
#include "services/quillon_lib_handler.h"
#include "services/startup_fixture.h"
#include "services_server.h"

namespace mr::game {
namespace {

using startup_test::StartupGame;

// One table-driven test runs the start-up against scripted replies, with a RecordingNativeLibrary
// in place of the real one. Each case patches the published version in the BaseData text, starts a
// StartupGame, then plays the player's answer through AlertCallback. The client must be scripted
// before the game takes it, and the library installed before the first frame runs.
const std::string kHost = "http://services.test";

TEST(StartupVersionCheck, TheUpdateDialogAndItsAnswers) {
    struct Case {
        const char* name;
        const char* published_x86;
        const char* answer;  // "" when no dialog is expected
    };
    const std::vector<Case> cases{
        {"same version", "1.0", ""},
        {"cancel", "1.1", "no"},
        {"update, then back", "1.1", "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = startup_test::scripted_services(kHost);
        std::string base = tools::ServicesServer::built_in(tools::Route::base);
        const std::string from = "\"x86\": \"1.0\"";
        // The patch relies on this exact text in the built-in document. If it were missing, find
        // would give npos and replace would throw, so the test stops here first. For "1.1" the
        // field becomes "x86": "1.1".
        ASSERT_NE(base.find(from), std::string::npos);
        base.replace(base.find(from), from.size(),
                     std::string("\"x86\": \"") + c.published_x86 + "\"");
        // Overrides the BaseData reply that scripted_services set; the last number is the latency
        // in frames.
        client->set_reply(kHost + "/config/BaseData.json", {200, base, 1});
        StartupGame g(kHost, std::move(client));
        auto library = std::make_unique<RecordingNativeLibrary>();
        // The raw pointer is taken before ownership moves into the port, and is used later to read
        // calls and send answers.
        RecordingNativeLibrary* lib = library.get();
        native_port(g.game()).install(std::move(library));
        PluginManager* pm = PluginManager::Instance(g.game());
        ASSERT_NE(pm, nullptr);
        // Added only when absent, so the object does not end up with two bridges.
        if (!QuillonLibHandler_Quillon::Instance(g.game()))
            pm->game_object().add_component<QuillonLibHandler_Quillon>();

        if (!*c.answer) {
            ASSERT_TRUE(g.run_until_scene("Splash", 2));
            EXPECT_TRUE(lib->calls_of("showAlertDialog").empty());
            continue;
        }
        // Waits at most 120 frames, which is 2 s at 60 frames a second, and stops at the first
        // dialog.
        for (int i = 0; i < 120 && lib->calls_of("showAlertDialog").empty(); ++i) g.frame();
        const auto dialogs = lib->calls_of("showAlertDialog");
        ASSERT_EQ(dialogs.size(), 1u);
        ASSERT_GE(dialogs[0].args.size(), 4u);
        EXPECT_EQ(native_arg_text(dialogs[0].args[1]),
                  "Please Update The Game To Latest Version!!!");
        EXPECT_EQ(native_arg_text(dialogs[0].args[2]), "Update");
        EXPECT_EQ(native_arg_text(dialogs[0].args[3]), "Cancel");
        g.frames(30);
        EXPECT_EQ(g.scene(), "SampleScene") << "the start-up waits for the answer";

        lib->answer("AlertCallback", c.answer);
        if (std::string(c.answer) == "yes") {
            g.frames(5);
            // Opening the store page alone must not move the start-up on.
            EXPECT_EQ(g.scene(), "SampleScene");
            auto* app = dynamic_cast<LocalAppServices*>(&g.game().app());
            ASSERT_NE(app, nullptr);
            const auto& opened = app->opened_urls();
            EXPECT_NE(std::find(opened.begin(), opened.end(),
                                "market://details?id=" + g.game().app().app_id()),
                      opened.end());
            // Pausing, one frame and resuming stand for the visit to the store. The "no" case
            // skips this and must reach "Splash" without it.
            g.game().set_paused(true);
            g.frame();
            g.game().set_paused(false);
        }
        ASSERT_TRUE(g.run_until_scene("Splash", 2));
        const std::vector<std::string> online{"SampleScene", "BaseScene", "Splash"};
        EXPECT_EQ(g.scenes(), online);
    }
}

}  // namespace
}  // namespace mr::game
