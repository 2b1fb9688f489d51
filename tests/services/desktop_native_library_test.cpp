/*
 * Runs the desktop's native library inside a started game and checks its toasts, exit alert, exit
 * panel, sharing and notifications by what the player would see. A test calls the bridge or feeds
 * the back key, runs frames so that the screen catches up, then reads labels or clicks buttons by
 * object name. Answers travel back from the button through the library to the game, where they
 * show as a quit request, a plugin call or a saved record. Connection state and language are set
 * before the action that depends on them.
 */
#include "services/desktop_native_library.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "services/native_bridge_fixture.h"
#include "state/game_data.h"

namespace mr::game {
namespace {

using services_test::logged;

class DesktopBridge : public services_test::BridgeTest {
protected:
    void SetUp() override {
        start(/*recording=*/false);
        // The cast gives null if the port holds some other library. A fatal failure in SetUp()
        // makes the test framework skip the test body, so lib is never used as null there.
        lib = dynamic_cast<DesktopNativeLibrary*>(native_port(*game_).library());
        ASSERT_NE(lib, nullptr);
    }
    // A missing object or button ends only this helper, not the calling test. The frame after the
    // click gives the answer time to take effect.
    void press(std::string_view name) {
        GameObject* o = game_->find(name);
        ASSERT_NE(o, nullptr) << name;
        Button* b = o->get_component<Button>();
        ASSERT_NE(b, nullptr) << name;
        b->click();
        frames(1);
    }
    std::string label(std::string_view name) {
        GameObject* o = game_->find(name);
        Label* l = o ? o->get_component<Label>() : nullptr;
        // A missing label yields a text no test expects, so the comparison fails with a readable
        // message and not with a null pointer.
        return l ? l->text : "<none>";
    }
    DesktopNativeLibrary* lib = nullptr;
};

TEST_F(DesktopBridge, AToastShowsForAboutTwoSecondsInThePlayersLanguage) {
    game_->prefs().set_int("SelectedLanguage", 4);  // French
    set_online(false);
    bridge_->NativeSharing(NativeShare::TWITTER);
    frames(1);
    EXPECT_TRUE(lib->toast_shown());
    EXPECT_EQ(label("NativeToastText"), "Internet non disponible");
    // The toast runs on unscaled time: a frozen game (a pop-up) does not keep it up.
    game_->time().set_time_scale(0);
    // Stops 10 frames short of the toast's length, and the next 12 frames pass it. For 2 s, the
    // toast is still up after 1 + 110 = 111 frames and must be gone by 123, the end being at 120.
    frames(static_cast<int>(kToastSeconds * 60) - 10);
    EXPECT_TRUE(lib->toast_shown());
    frames(12);
    EXPECT_FALSE(lib->toast_shown());

    // A text from elsewhere (not one of the game's) is shown as it stands.
    bridge_->ShowToast("Level 3 unlocked");
    frames(1);
    EXPECT_EQ(label("NativeToastText"), "Level 3 unlocked");
}

TEST_F(DesktopBridge, TheAlertModalAnswersYesOrNoOneAtATime) {
    set_online(false);
    EXPECT_FALSE(lib->answer_alert("yes"));
    // Offline, the back key asks through the alert. Once online with an exit page address, it
    // opens the exit panel, as the next test shows.
    back_key();
    ASSERT_TRUE(lib->alert_shown());
    EXPECT_EQ(label("NativeAlertMessage"), "Do you want to exit?");
    EXPECT_EQ(label("NativeAlertYesText"), "Yes");
    press("NativeAlertNo");
    frames(1);
    EXPECT_FALSE(lib->alert_shown());
    EXPECT_FALSE(game_->quit_requested());

    back_key();
    ASSERT_TRUE(lib->alert_shown());
    press("NativeAlertYes");
    frames(1);
    EXPECT_TRUE(game_->quit_requested());
}

TEST_F(DesktopBridge, TheExitPanelStandsInForTheExitPage) {
    server_->AcceptCommonData(R"({"ExitPage": {"Landscape_Link": "https://exit.example/l"}})");
    bridge_->LoadWebView();
    EXPECT_EQ(lib->page_address(), "https://exit.example/l");
    EXPECT_TRUE(logged(game_->log(), "https://exit.example/l is not fetched"));
    set_online(true);
    EXPECT_FALSE(lib->answer_page("close"));  // hidden: nothing answers

    game_->prefs().set_int("SelectedLanguage", 4);  // French
    back_key();
    EXPECT_TRUE(lib->page_shown());
    EXPECT_EQ(label("ExitPageNoText"), "Continuer à jouer");
    // The back key works as a toggle: with the panel up it closes it and does not ask to quit.
    back_key();
    EXPECT_FALSE(lib->page_shown());

    back_key();
    press("ExitPageNo");
    frames(1);
    EXPECT_FALSE(lib->page_shown());
    // The bridge keeps a flag of its own besides the library's state, and both must be cleared
    // when the panel closes.
    EXPECT_FALSE(bridge_->isWebViewShown);

    // The panel survives a scene switch with the service object.
    game_->scenes().load("Menu");
    frames(3);
    back_key();
    EXPECT_TRUE(lib->page_shown());
    press("ExitPageRateIt");
    EXPECT_EQ(plugin_->ran, std::vector<std::string>{"RateUS"});

    // Loads the record first, so that there is one for the next line to change.
    data_->NoInternetLoadGameData();
    data_->GameData->isRated = true;
    press("ExitPageClose");
    frames(1);
    EXPECT_TRUE(game_->quit_requested());
    // Nothing in the test saves the record, so a true isRated on disk shows that closing the game
    // through the panel wrote it.
    const auto saved = read_game_data_file(dir_.path() / "GameData.dat", game_->log());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isRated);
}

TEST_F(DesktopBridge, NoPhoneAppsOnTheDesktop) {
    set_online(true);
    // With a connection and a share link both present, the missing app is the only reason left for
    // the toast.
    server_->AcceptBaseData(R"({"Share": {"FacebookShare": "https://share.example/fb"}})");
    EXPECT_FALSE(bridge_->IsGameAlreadyInstalled("com.facebook.katana"));
    bridge_->NativeSharing(NativeShare::FACEBOOK);
    frames(2);
    EXPECT_TRUE(lib->toast_shown());
    EXPECT_EQ(label("NativeToastText"), "Facebook App Not Installed");
}

TEST_F(DesktopBridge, SharingPutsTheInvitationAndTheLinkOnTheClipboardAndSaysSo) {
    struct Case {
        int language;
        const char* invitation;
        const char* toast;
    };
    const Case cases[] = {
        {1, "Drive the school bus with me in Morning Route!",
         "Copied to the clipboard: paste it to share the game"},
        {6, "Fahr mit mir den Schulbus in Morning Route!",
         "In die Zwischenablage kopiert: Füge es ein, um das Spiel zu teilen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The setup is repeated for each language, which also looks lib up again, so the pointer
        // belongs to the game being tested.
        SetUp();
        game_->prefs().set_int("SelectedLanguage", c.language);
        set_online(true);
        bridge_->NativeSharing(NativeShare::COMMON);
        frames(1);
        const auto& app = static_cast<LocalAppServices&>(game_->app());
        EXPECT_EQ(app.clipboard_text(),
                  std::string(c.invitation) + "\n" + store_web_page(game_->app().app_id()));
        EXPECT_TRUE(lib->toast_shown());
        EXPECT_EQ(label("NativeToastText"), c.toast);
        EXPECT_TRUE(app.opened_urls().empty());
    }
}

TEST_F(DesktopBridge, NotificationsAreShownWhenDueUnlessCancelled) {
    std::vector<std::string> shown;
    NativeBridgePort& port = native_port(*game_);
    bridge_->SetLocalNotification(1001, 500, "first");
    bridge_->SetLocalNotification(1002, 1000, "second");
    bridge_->CancelNotification(1002);
    // Delays are in milliseconds: 500 ms is 30 frames, so 40 frames pass it. With no notifier set
    // yet, the notification is only logged.
    frames(40);
    EXPECT_TRUE(logged(game_->log(), "Notification 1001 is due: \"first\" (recorded"));

    port.set_desktop_notifier([&](const std::string& title, const std::string& text) {
        shown.push_back(title + ": " + text);
    });
    bridge_->SetLocalNotification(1003, 250, "third");
    frames(10);
    EXPECT_TRUE(shown.empty());
    frames(10);
    // 250 ms is 15 frames, so nothing has come after 10 and the text is there by 20. The cancelled
    // "second" must not be in the list.
    EXPECT_EQ(shown, std::vector<std::string>{"Morning Route: third"});
    EXPECT_TRUE(lib->scheduled().empty());
}

}  // namespace
}  // namespace mr::game
