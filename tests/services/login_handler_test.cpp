// The login scene: a guest goes on at once and stores nothing; a social login that
// succeeds stores its type and the player's name and goes on; one that fails (the desktop,
// a refusal, offline) stays on the scene and stores nothing; signing out deletes both keys.

#include "services/login_handler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/social_fixture.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using services_test::errors_containing;
using services_test::logged;
using services_test::SocialTest;

// Adds to the social fixture a way into the login scene and readers for what a login leaves
// behind. The two stored_ readers ask whether the key is there, not what it holds, so an empty
// name that was written would still count as stored.
class LoginSceneTest : public SocialTest {
protected:
    // Has to return void, because gtest's ASSERT macros return from the function they stand in. A
    // failure here ends this helper and is recorded, while the calling test runs on.
    void open_login_scene() {
        ASSERT_TRUE(game_->scenes().load(kLoginScene));
        frames(2);
        ASSERT_EQ(game_->scenes().active_scene_name(), kLoginScene);
    }
    std::string scene() const { return game_->scenes().active_scene_name(); }
    bool stored_type() const { return game_->prefs().has_key(keys::kLoginPageAutheticationType); }
    bool stored_name() const { return game_->prefs().has_key(keys::kPlayerName); }
};

TEST_F(LoginSceneTest, AGuestGoesOnWithoutStoringAnything) {
    open_login_scene();
    press("Guest");
    frames(1);
    EXPECT_EQ(scene(), "Next");
    EXPECT_FALSE(stored_type());
    EXPECT_FALSE(stored_name());
    EXPECT_TRUE(logged(log(), "Login: GUEST True"));
}

TEST_F(LoginSceneTest, ASocialLoginStoresItsTypeAndNameOrStaysWhenItFails) {
    struct Case {
        const char* name;
        const char* button;
        bool scripted;  // the scripted stand-in instead of the desktop's
        std::optional<SocialLogin> answer;
        bool online;
        // The first network's button stores 1 and the second's stores 2; no value means the login
        // must not go on.
        std::optional<int> type;  // stored when the login went on
        const char* player;
    };
    const Case cases[] = {
        {"first network", "Facebook", true, SocialLogin{true, "Ana", "", ""}, true, 1, "Ana"},
        {"second network", "Twitter", true, SocialLogin{true, "Bo", "", ""}, true, 2, "Bo"},
        {"first network refused", "Facebook", true, std::nullopt, true, std::nullopt, ""},
        {"second network refused", "Twitter", true, std::nullopt, true, std::nullopt, ""},
        {"first network on the desktop", "Facebook", false, std::nullopt, true, std::nullopt, ""},
        {"second network on the desktop", "Twitter", false, std::nullopt, true, std::nullopt, ""},
        {"first network offline", "Facebook", true, SocialLogin{true, "Ana", "", ""}, false,
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has run SetUp once before the body. It is run again for each row because the rows
        // expect a fresh start: a login stored by the first row would break the checks of the
        // refused ones.
        SetUp();
        if (c.scripted) {
            ScriptedSocialSdk& sdk = scripted_social_sdk(*game_);
            if (c.answer) {
                // Both networks get the same answer, so the stored type can come from nothing but
                // the button pressed.
                sdk.script_login(SocialNetwork::Facebook, *c.answer);
                sdk.script_login(SocialNetwork::Twitter, *c.answer);
            }
        }
        // The offline row has a successful answer scripted, so the missing connection alone must
        // keep the player on the scene.
        set_online(c.online);
        open_login_scene();
        press(c.button);
        frames(2);
        if (c.type) {
            EXPECT_EQ(scene(), "Next");
            EXPECT_EQ(game_->prefs().get_int(keys::kLoginPageAutheticationType), *c.type);
            EXPECT_EQ(game_->prefs().get_string(keys::kPlayerName), c.player);
        } else {
            EXPECT_EQ(scene(), kLoginScene);
            EXPECT_FALSE(stored_type());
            EXPECT_FALSE(stored_name());
        }
        // Offline is told to the player as a toast, the other failures as exactly one logged
        // error.
        if (!c.online) {
            EXPECT_EQ(toasts(), std::vector<std::string>{"Internet Not Available"});
        } else if (!c.type) {
            EXPECT_EQ(errors_containing(log(), "the login failed"), 1);
        }
    }
}

TEST_F(LoginSceneTest, SigningOutDeletesBothKeysAndLogsOut) {
    ScriptedSocialSdk& sdk = scripted_social_sdk(*game_);
    sdk.script_login(SocialNetwork::Twitter, {true, "Bo", "", ""});
    open_login_scene();
    LoginHandler* login = LoginHandler::Instance(*game_);
    ASSERT_NE(login, nullptr);
    // Before a login the handler answers with the fallback name "Player", and it must do so again
    // after signing out.
    EXPECT_FALSE(login->isAuthenticated());
    EXPECT_EQ(login->GetName(), "Player");
    press("Twitter");
    frames(2);
    // The scene is on its way out; the handler answers until it is gone.
    ASSERT_TRUE(stored_type());
    game_->scenes().load(kLoginScene);
    frames(2);
    // The handler belongs to the scene, so the earlier pointer must not be used after the reload.
    // The new handler knows the player from the two stored keys.
    login = LoginHandler::Instance(*game_);
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isAuthenticated());
    EXPECT_EQ(login->GetName(), "Bo");
    EXPECT_EQ(login->getAuthenticatedType(), LoginHandler::LoginType::TWITTER);
    EXPECT_EQ(login->getProfilePicture(), "");
    login->SignOut();
    EXPECT_FALSE(stored_type());
    EXPECT_FALSE(stored_name());
    EXPECT_TRUE(logged(log(), "Sign OUt Successfully"));
    // The logout goes to the network whose type was stored, as the last call the SDK sees.
    EXPECT_EQ(sdk.calls.back(), "logout twitter");
    EXPECT_EQ(login->GetName(), "Player");
}

TEST_F(LoginSceneTest, TheFirstNetworksProfilePictureComesWithItsLogin) {
    ScriptedSocialSdk& sdk = scripted_social_sdk(*game_);
    sdk.script_login(SocialNetwork::Facebook,
                     {true, "Ana", "https://pictures.example/ana.png", ""});
    set_online(true);
    open_login_scene();
    press("Facebook");
    frames(2);
    ASSERT_EQ(scene(), "Next");
    EXPECT_EQ(facebook_->PlayerProfilePic, "https://pictures.example/ana.png");
    EXPECT_TRUE(
        logged(log(), "Facebook Profile Picture Loaded:::https://pictures.example/ana.png"));
    // The app is not installed here: the share dialog is the web one.
    EXPECT_EQ(sdk.calls.front(), "web share dialog");
}

TEST_F(LoginSceneTest, AShareLoginSharesTheGamesLinkAndToastsTheAnswer) {
    ScriptedSocialSdk& sdk = scripted_social_sdk(*game_);
    sdk.script_login(SocialNetwork::Facebook, {true, "Ana", "", ""});
    // The shared link comes from the server's base data, so it has to be there before the share is
    // asked for.
    server_->BaseData->Share.FacebookShare = "https://share.example/morningroute";
    set_online(true);
    // No one is logged in yet, so this logs in first and then goes on to the share by itself.
    facebook_->Login(FacebookHandler_Quillon::SignIn::SHARE);
    frames(3);
    EXPECT_EQ(sdk.calls.back(), "share https://share.example/morningroute");
    EXPECT_EQ(toasts(), std::vector<std::string>{"shared"});
    // Logged in already: the next share needs no login.
    facebook_->Login(FacebookHandler_Quillon::SignIn::SHAREPOPUP);
    frames(3);
    // The call list covers the whole test: one login beside two toasts means that the second share
    // reused the first login.
    EXPECT_EQ(std::count(sdk.calls.begin(), sdk.calls.end(), "login facebook"), 1);
    EXPECT_EQ(toasts().size(), 2u);
}

}  // namespace
}  // namespace mr::game
