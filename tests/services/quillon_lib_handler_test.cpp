/*
 * Runs the native bridge component against a library that records every call, and checks both
 * directions of traffic. Calls from the game are compared by method name and argument list.
 * Answers from the platform arrive either directly through the callbacks or through lib_->answer,
 * which holds them until the next frame. The dialog tests share one piece of state, the open
 * dialog with its kind, which decides what a "yes" or "no" means and whether a later resume
 * continues the start-up. Most tests call start() first and then set the online state, because
 * many answers branch on it. The last test instead loads the service components from a scene
 * document.
 */
#include "services/quillon_lib_handler.h"

#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "platform/component_types.h"
#include "services/native_bridge_fixture.h"
#include "state/game_data.h"

namespace mr::game {
namespace {

using services_test::BridgeTest;
using services_test::errors_containing;
using Args = std::vector<std::string>;

TEST(BridgeTexts, StoreIdentifiers) {
    // An accepted name has 1 to 255 characters, made of ASCII letters, digits, underscores and
    // single dots between other characters. The last row passes its length, 10, explicitly: built
    // from the bare literal, the string would end at the zero byte and become the valid
    // "com.game".
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {"com.example.game", true},
        {"Com.Example_2.Game9", true},
        {"single", true},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"", false},
        {".com.game", false},
        {"com.game.", false},
        {"com..game", false},
        {"com.game/../../etc", false},
        {"https://evil.example/page", false},
        {"javascript:alert(1)", false},
        {"com.game&referrer=x", false},
        {"com game", false},
        {"com.gäme", false},
        {std::string("com.game\0x", 10), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_store_identifier(c.text), c.ok) << c.text;
    EXPECT_EQ(percent_encode("a.b_c-d~e"), "a.b_c-d~e");
    // Encoding works byte by byte on UTF-8, so the one letter é gives two escapes, %C3%A9. The
    // slash is escaped as well, which makes the result fit for a single query value but not for a
    // whole path.
    EXPECT_EQ(percent_encode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

TEST(BridgeTexts, ProcessorFamilyIsUpToThreeCharactersUpperCased) {
    // The name is cut first and nothing is looked up: "aarch64" becomes "AAR", not "ARM", and
    // "mi", shorter than three characters, is kept whole.
    const std::pair<const char*, const char*> cases[] = {
        {"x86_64", "X86"}, {"armv7l", "ARM"}, {"aarch64", "AAR"},
        {"i686", "I68"},   {"mi", "MI"},      {"", ""},
    };
    for (const auto& [machine, family] : cases) EXPECT_EQ(architecture_family(machine), family);
}

TEST_F(BridgeTest, StartInitialisesTheLibraryAndCancelsWhatWasScheduled) {
    start();
    EXPECT_EQ(calls("Initilize"), (std::vector<Args>{{"PluginManager"}}));
    EXPECT_EQ(calls("createNotificationChannel"),
              (std::vector<Args>{{"channel name", "channel_description", "channel_id"}}));
    EXPECT_EQ(QuillonLibHandler_Quillon::Instance(*game_), bridge_);

    // Each id is followed by a '#', so "1001#1002#" means two ids and the end of the text adds no
    // third cancel. The value is set before start() because the cancelling happens during
    // start-up, and the key is emptied so that the same ids are not cancelled again next time.
    game_->prefs().set_string("NotificationIds", "1001#1002#");
    start();
    EXPECT_EQ(calls("CancelNotification"), (std::vector<Args>{{"1001"}, {"1002"}}));
    EXPECT_EQ(game_->prefs().get_string("NotificationIds"), "");
}

TEST_F(BridgeTest, AnswersFromAnyThreadReachPluginManagerOnTheNextFrame) {
    start();
    set_online(false);
    bridge_->ShowAlertDialog("Do you want to exit?", "Yes", "No", NativeDialogType::EXITPAGE);
    // Joining first guarantees that the answer has been handed over before the checks. The quit
    // flag is still false then, which shows the answer was queued and not acted on in the foreign
    // thread.
    std::thread([&] { lib_->answer("AlertCallback", "yes"); }).join();
    EXPECT_FALSE(game_->quit_requested());
    frames(1);
    EXPECT_TRUE(game_->quit_requested());
}

// What each answer of each dialog does.
TEST_F(BridgeTest, DialogAnswersByKind) {
    // The kind left afterwards matters as much as the action. "yes" to the update prompt keeps
    // UPDATEPOPUP, which a later resume looks for, while "no" continues at once and resets the
    // kind to NONE.
    const struct {
        NativeDialogType kind;
        const char* answer;
        bool online;
        bool quits;
        const char* url;        // "" none
        const char* operation;  // run on PluginManager, "" none
        const char* native;     // native method called after the dialog, "" none
        NativeDialogType kind_after;
    } cases[] = {
        {NativeDialogType::EXITPAGE, "yes", false, true, "", "", "", NativeDialogType::EXITPAGE},
        {NativeDialogType::EXITPAGE, "no", false, false, "", "", "", NativeDialogType::EXITPAGE},
        {NativeDialogType::SHAREPOPUP, "yes", true, false, "", "", "nativeIntentShare",
         NativeDialogType::SHAREPOPUP},
        {NativeDialogType::SHAREPOPUP, "yes", false, false, "", "", "showMessage",
         NativeDialogType::SHAREPOPUP},
        {NativeDialogType::SHAREPOPUP, "no", true, false, "", "", "", NativeDialogType::SHAREPOPUP},
        {NativeDialogType::RATEPOPUP, "yes", true, false, "", "RateUS", "",
         NativeDialogType::RATEPOPUP},
        {NativeDialogType::RATEPOPUP, "no", true, false, "", "", "", NativeDialogType::RATEPOPUP},
        {NativeDialogType::UPDATEPOPUP, "yes", true, false,
         "market://details?id=com.morningroute.game", "", "", NativeDialogType::UPDATEPOPUP},
        {NativeDialogType::UPDATEPOPUP, "no", true, false, "", "ContinueToGame", "",
         NativeDialogType::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + c.answer);
        // Every row gets a fresh start, because the recorded calls, opened addresses and quit flag
        // are compared whole and would otherwise carry over from the row before.
        start();
        set_online(c.online);
        bridge_->ShowAlertDialog("message", "Yes", "No", c.kind);
        EXPECT_EQ(calls("showAlertDialog"),
                  (std::vector<Args>{{"Morning Route", "message", "Yes", "No", "false"}}));
        // Counted after the dialog is shown, so that only calls caused by the answer make a
        // difference.
        const std::size_t before = lib_->calls.size();
        bridge_->AlertCallback(c.answer);
        EXPECT_EQ(game_->quit_requested(), c.quits);
        EXPECT_EQ(opened(), std::string(c.url).empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.url});
        EXPECT_EQ(plugin_->ran, std::string(c.operation).empty()
                                    ? std::vector<std::string>{}
                                    : std::vector<std::string>{c.operation});
        if (std::string(c.native).empty()) {
            EXPECT_EQ(lib_->calls.size(), before);
        } else {
            // Asserting the new size first makes sure back() is the call the answer added and not
            // the showAlertDialog from before it.
            ASSERT_EQ(lib_->calls.size(), before + 1);
            EXPECT_EQ(lib_->calls.back().method, c.native);
        }
        EXPECT_EQ(bridge_->nativeDialogType, c.kind_after);
        EXPECT_FALSE(bridge_->alert_open());
    }
    EXPECT_EQ(calls("nativeIntentShare").size(), 0u);  // (the last game shared nothing)
}

TEST_F(BridgeTest, StrayAndUnknownAnswersDoNothing) {
    start();
    set_online(false);
    // No dialog open: a "yes" left over from somewhere quits nothing.
    bridge_->nativeDialogType = NativeDialogType::EXITPAGE;
    // The kind is set by hand and no dialog is shown, so the kind alone must not be enough to act
    // on an answer.
    bridge_->AlertCallback("yes");
    EXPECT_FALSE(game_->quit_requested());

    bridge_->ShowAlertDialog("Do you want to exit?", "Yes", "No", NativeDialogType::EXITPAGE);
    // Answers are compared exactly: other case or a trailing space does not count. Each of the
    // four strings logs one error and leaves the dialog open, still waiting for a proper answer.
    for (const char* odd : {"maybe", "YES", "", "yes "}) bridge_->AlertCallback(odd);
    EXPECT_FALSE(game_->quit_requested());
    EXPECT_TRUE(bridge_->alert_open());
    EXPECT_EQ(errors_containing(game_->log(), "is no answer of a dialog"), 4);

    // One dialog at a time: the update prompt does not take the exit dialog's place.
    bridge_->ShowAlertDialog("update", "Update", "Cancel", NativeDialogType::UPDATEPOPUP);
    // The second request is dropped, not queued. The kind has to stay EXITPAGE too, or the
    // player's "yes" to leaving would be taken as a "yes" to the update.
    EXPECT_EQ(bridge_->nativeDialogType, NativeDialogType::EXITPAGE);
    EXPECT_EQ(calls("showAlertDialog").size(), 1u);
    // "no" closes the exit dialog, which makes the "yes" after it a stray answer; no update dialog
    // appears in between to receive it.
    bridge_->AlertCallback("no");
    bridge_->AlertCallback("yes");
    EXPECT_FALSE(game_->quit_requested());
}

TEST_F(BridgeTest, BackKeyOfflineAsksToExitAndYesQuits) {
    start();
    set_online(false);
    back_key();
    back_key();  // a second press while the dialog waits adds none
    EXPECT_EQ(calls("showAlertDialog"),
              (std::vector<Args>{{"Morning Route", "Do you want to exit?", "Yes", "No", "false"}}));
    EXPECT_EQ(bridge_->nativeDialogType, NativeDialogType::EXITPAGE);
    // This answer takes the queued route, so a frame has to pass before the quit flag can be set.
    lib_->answer("AlertCallback", "yes");
    frames(1);
    EXPECT_TRUE(game_->quit_requested());
}

// A screen that acts on the back key (closes its pop-up, pauses, goes back a screen).
class BackKeyScreen final : public Component {
public:
    void update() override {
        // Taking the press is what hides it from the bridge; a screen that only read
        // back_pressed() would leave the way out on offer.
        if (game().input().back_pressed()) game().input().take_back();
    }
};

// One press is one action: a back key a screen used does not also offer to leave the game,
// offline (the exit dialog) or online (the exit page).
TEST_F(BridgeTest, ABackKeyAScreenUsedOffersNoWayOut) {
    start();
    game_->create_object("Screen").add_component<BackKeyScreen>();
    frames(1);  // the screen starts
    for (bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        set_online(online);
        // Two presses, because each one has to be taken anew. Online, a single leaked press would
        // show the exit page, and offline it would open the dialog.
        back_key();
        back_key();
        EXPECT_TRUE(calls("showAlertDialog").empty());
        EXPECT_TRUE(calls("showWebView").empty());
        EXPECT_FALSE(bridge_->isWebViewShown);
    }
}

TEST_F(BridgeTest, BackKeyOnlineTogglesTheExitPageExceptInTheStartUpScenes) {
    start();
    set_online(true);
    back_key();
    EXPECT_TRUE(bridge_->isWebViewShown);
    back_key();
    EXPECT_FALSE(bridge_->isWebViewShown);
    // The inner braces stand for one call with no arguments, so this expects exactly one call and
    // not an empty list. The same holds for hideWebView.
    EXPECT_EQ(calls("showWebView"), (std::vector<Args>{{}}));
    EXPECT_EQ(calls("hideWebView"), (std::vector<Args>{{}}));

    for (const char* scene : {"SampleScene", "BaseScene"}) {
        SCOPED_TRACE(scene);
        game_->scenes().load(scene);
        frames(2);
        // Asserted so that the key is pressed in the intended scene; if the load were still
        // pending, the check would run against the previous one.
        ASSERT_EQ(game_->scenes().active_scene_name(), scene);
        back_key();
        EXPECT_FALSE(bridge_->isWebViewShown);
        // The one call is the one made before the loop; neither start-up scene may add to it.
        EXPECT_EQ(calls("showWebView").size(), 1u);
    }
}

TEST_F(BridgeTest, ExitPagePreloadsTheLinkOfTheGamesOrientation) {
    start();
    bridge_->LoadWebView();  // no record yet: nothing to load
    EXPECT_TRUE(calls("showWebView").empty());
    server_->AcceptCommonData(
        R"({"ExitPage": {"Landscape_Link": "https://l", "Portrait_Link": "https://p"}})");
    bridge_->LoadWebView();
    // The orientation flag is read on each load, so changing it between two calls is enough to
    // switch from the landscape to the portrait link.
    bridge_->isPotraitGame = true;
    bridge_->LoadWebView();
    EXPECT_EQ(calls("showWebView"),
              (std::vector<Args>{{"https://l", "PluginManager"}, {"https://p", "PluginManager"}}));
}

TEST_F(BridgeTest, ExitPageAnswers) {
    start();
    // Creates a record without a download; GameData has to hold a value before the next line can
    // write through it.
    data_->NoInternetLoadGameData();
    data_->GameData->isRated = true;  // not saved yet
    bridge_->ShowWebView();

    bridge_->WebViewCallback("no");
    EXPECT_FALSE(bridge_->isWebViewShown);
    EXPECT_EQ(calls("hideWebView").size(), 1u);
    // The page is already hidden here. Its answers are still acted on, since WebViewCallback,
    // unlike AlertCallback, does not require anything to be open.
    bridge_->WebViewCallback("rateit");
    EXPECT_EQ(plugin_->ran, std::vector<std::string>{"RateUS"});
    // An answer that is no known word but passes as a store identifier is put behind the fixed
    // market address. The page therefore supplies only the id, never a whole address.
    bridge_->WebViewCallback("com.other.game");
    EXPECT_EQ(opened(), std::vector<std::string>{"market://details?id=com.other.game"});

    // Anything else the page says is no address to open.
    for (const char* odd : {"https://evil.example/", "market://details?id=x&y", "com..x", "", "a b",
                            "file:///etc/passwd"}) {
        bridge_->WebViewCallback(odd);
    }
    // Still the single address opened for "com.other.game"; each of the six strings above added an
    // error instead.
    EXPECT_EQ(opened().size(), 1u);
    EXPECT_EQ(errors_containing(game_->log(), "is not a store identifier"), 6);
    EXPECT_FALSE(game_->quit_requested());

    // "close" saves the record, then quits.
    bridge_->WebViewCallback("close");
    EXPECT_TRUE(game_->quit_requested());
    bool exists = false;
    // Read back from the file, because the record in memory has been rated since the start of the
    // test and would prove nothing about saving.
    const auto saved = read_game_data_file(dir_.path() / "GameData.dat", game_->log(), &exists);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isRated);
}

TEST_F(BridgeTest, SharingByKindAndTheToastsOfMissingApps) {
    start();
    set_online(false);
    bridge_->NativeSharing(NativeShare::FACEBOOK);
    EXPECT_EQ(calls("showMessage"), (std::vector<Args>{{"Internet Not Available"}}));

    set_online(true);
    // The share texts come from the base record, so it has to be accepted before the sharing calls
    // below.
    server_->AcceptBaseData(
        R"({"Share": {"FacebookShare": "fb", "WhatsAppShare": "wa", "TwitterShare": "tw"}})");
    for (NativeShare k : {NativeShare::FACEBOOK, NativeShare::TWITTER, NativeShare::WHATSAPP,
                          NativeShare::INSTAGRAM})
        bridge_->NativeSharing(k);
    // The record gives no text for Instagram; that kind is sent with the Facebook text, "fb".
    EXPECT_EQ(calls("nativeShare"), (std::vector<Args>{{"com.facebook.katana", "fb"},
                                                       {"com.twitter.android", "tw"},
                                                       {"com.whatsapp", "wa"},
                                                       {"com.instagram.android", "fb"}}));
    // The common kind names no target app: it goes through another native method and carries only
    // the store page's address.
    bridge_->NativeSharing(NativeShare::COMMON);
    EXPECT_EQ(calls("nativeIntentShare"),
              (std::vector<Args>{
                  {"https://play.google.com/store/apps/details?id=com.morningroute.game"}}));

    for (const char* pkg : {"com.facebook.katana", "com.whatsapp", "com.twitter.android",
                            "com.instagram.android", "com.other"})
        lib_->answer("OnShareAppNotFound", pkg);
    frames(1);
    // The first toast is left from the offline attempt at the top. Five packages were reported but
    // only four toasts follow, since "com.other" is not one of the share targets. The texts are
    // compared exactly, including the two spaces after "WhatsApp".
    EXPECT_EQ(calls("showMessage"), (std::vector<Args>{{"Internet Not Available"},
                                                       {"Facebook App Not Installed"},
                                                       {"WhatsApp  Not Installed"},
                                                       {"Twitter App Not Installed"},
                                                       {"Instagram App Not Installed"}}));
    lib_->apps_installed = true;
    EXPECT_TRUE(bridge_->IsGameAlreadyInstalled("com.other"));
    EXPECT_EQ(calls("isAppInstalled"), (std::vector<Args>{{"com.other"}}));
}

TEST_F(BridgeTest, ResumingAfterTheUpdatePromptContinuesTheStartUp) {
    start();
    set_online(true);
    bridge_->ShowAlertDialog("update", "Update", "Cancel", NativeDialogType::UPDATEPOPUP);
    // Leaves the kind at UPDATEPOPUP, the mark by which the resume below knows that the player is
    // coming back from the store.
    bridge_->AlertCallback("yes");
    game_->set_paused(true);
    // Pausing alone must not continue the start-up; only the return does.
    EXPECT_TRUE(plugin_->ran.empty());
    game_->set_paused(false);
    EXPECT_EQ(plugin_->ran, std::vector<std::string>{"OnUpdateVersionCancel"});
    EXPECT_EQ(bridge_->nativeDialogType, NativeDialogType::NONE);
    // The first resume reset the kind to NONE, so a second one finds nothing to continue. Without
    // the reset, every later return to the game would run the operation again.
    game_->set_paused(false);
    EXPECT_EQ(plugin_->ran.size(), 1u);
}

TEST_F(BridgeTest, QuittingSavesTheRecord) {
    start();
    data_->NoInternetLoadGameData();
    data_->GameData->isRated = true;
    // Only the quit notice is sent and no save is asked for, so the record on disk must come from
    // the bridge's own handling of quitting.
    game_->notify_quit();
    const auto saved = read_game_data_file(dir_.path() / "GameData.dat", game_->log());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isRated);
}

}  // namespace
}  // namespace mr::game

namespace mr::game {
namespace {

// The start-up scene names the service object's parts and their settings in its file.
TEST(ServiceComponents, ReadTheirSettingsFromSceneFiles) {
    GameConfig c;
    c.echo_log = false;
    Game game(std::move(c));
    register_game(game);
    // The keys have to match the fields letter by letter, including spellings such as
    // "CommomDataFileName" and "isPotraitGame". Changing the spelling on one side only would leave
    // the setting unread.
    const auto doc = nlohmann::json::parse(R"({"objects": [{"name": "PluginManager", "components": [
        {"type": "ServerDataHandler", "CommomDataFileName": "Common2", "BaseDataFileName": "Base2"},
        {"type": "GameDataHandler"},
        {"type": "LocalNotificationHandler_Quillon", "notificationTexts": ["NotificationCoins"]},
        {"type": "QuillonLibHandler_Quillon", "isPotraitGame": true, "productName": "Bus Day",
         "channelId": "reminders", "largeIconName": "big", "smallIconName": "small"}]}]})");
    ASSERT_TRUE(SceneFileLoader(game).load(doc, "test"));
    game.flush();
    auto* server = ServerDataHandler::Instance(game);
    auto* bridge = QuillonLibHandler_Quillon::Instance(game);
    auto* notes = LocalNotificationHandler_Quillon::Instance(game);
    // All four parts are asserted before the pointers are used below, so a component missing from
    // the scene stops the test here.
    ASSERT_TRUE(server && bridge && notes && GameDataHandler::Instance(game));
    EXPECT_EQ(server->CommomDataFileName, "Common2");
    EXPECT_EQ(server->BaseDataFileName, "Base2");
    EXPECT_EQ(notes->notificationTexts, std::vector<std::string>{"NotificationCoins"});
    EXPECT_TRUE(bridge->isPotraitGame);
    EXPECT_EQ(bridge->productName, "Bus Day");
    EXPECT_EQ(bridge->channelId, "reminders");
    EXPECT_EQ(bridge->largeIconName, "big");
    EXPECT_EQ(bridge->smallIconName, "small");
    EXPECT_EQ(services_test::errors_containing(game.log(), ""), 0);
}

}  // namespace
}  // namespace mr::game
