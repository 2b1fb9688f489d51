/*
 * Runs the player's login as guest, Facebook or Twitter and remembers the result in preferences.
 * Login() notes the chosen type and either finishes at once (guest) or hands over to that
 * network's handler; OnAuthenticationFinished() stores type and name and loads the next scene. The
 * getters read the stored type, not loginType, so they reflect the last stored login until
 * SignOut() deletes it. LoginSceneCalls passes the login scene's named calls on to the
 * LoginHandler.
 */
#include "services/login_handler.h"

#include "frontend/screen_language.h"
#include "platform/game.h"
#include "services/facebook_handler.h"
#include "services/instance.h"
#include "services/plugin_manager.h"
#include "services/twitter_handler.h"
#include "state/keys.h"

namespace mr::game {

namespace {
const char* type_name(LoginHandler::LoginType t) {
    switch (t) {
        case LoginHandler::LoginType::GUEST:
            return "GUEST";
        case LoginHandler::LoginType::FACEBOOK:
            return "FACEBOOK";
        case LoginHandler::LoginType::TWITTER:
            return "TWITTER";
    }
    return "?";
}
}  // namespace

LoginHandler* LoginHandler::Instance(Game& game) {
    return instance_of<LoginHandler>(game);
}

LoginHandler::LoginHandler() {
    bind("SignOut", [this] { SignOut(); });
}

void LoginHandler::awake() {
    set_instance(game(), *this);
}

void LoginHandler::Login(LoginType type) {
    // Set before the switch, because the guest case calls OnAuthenticationFinished() straight away
    // and that reads it.
    loginType = type;
    switch (type) {
        case LoginType::GUEST:
            OnAuthenticationFinished(true);
            break;
        case LoginType::TWITTER:
            if (TwitterHandler* t = TwitterHandler::Instance(game()))
                t->Login();
            else
                log().info("Login: no TwitterHandler on the service object; nothing done");
            break;
        case LoginType::FACEBOOK:
            if (auto* f = FacebookHandler_Quillon::Instance(game()))
                f->Login(FacebookHandler_Quillon::SignIn::Authenticattion);
            else
                log().info("Login: no FacebookHandler_Quillon on the service object; nothing done");
            break;
    }
}

void LoginHandler::OnAuthenticationFinished(bool ok) {
    log().infof("Login: {} {}", type_name(loginType), ok ? "True" : "False");
    // A guest stores nothing, so a guest login by itself does not make isAuthenticated() true.
    if (loginType != LoginType::GUEST && ok) {
        prefs().set_int(keys::kLoginPageAutheticationType, static_cast<std::int32_t>(loginType));
        // Stays empty when the network's handler is gone; the login is stored all the same.
        std::string name;
        if (loginType == LoginType::TWITTER) {
            if (TwitterHandler* t = TwitterHandler::Instance(game())) name = t->GetName();
        } else if (auto* f = FacebookHandler_Quillon::Instance(game())) {
            name = f->userName;
        }
        prefs().set_string(keys::kPlayerName, name);
    }
    // A guest goes on whatever `ok` says. A failed Facebook or Twitter login loads nothing, which
    // leaves the player in the current scene to try again.
    if (loginType == LoginType::GUEST || ok) {
        PluginManager* pm = PluginManager::Instance(game());
        // Without a PluginManager to name the next scene, the splash scene is loaded.
        const std::string next = pm ? pm->NextScene : std::string(scene_names::kSplash);
        game().scenes().load(next);
    }
}

std::string LoginHandler::GetName() {
    if (!isAuthenticated()) return std::string(kDefaultName);
    return prefs().get_string(keys::kPlayerName);
}

bool LoginHandler::isAuthenticated() {
    // Tests only that the key exists, not its value, so signing out has to delete the key rather
    // than reset it.
    return prefs().has_key(keys::kLoginPageAutheticationType);
}

LoginHandler::LoginType LoginHandler::getAuthenticatedType() {
    const std::int32_t t = prefs().get_int(keys::kLoginPageAutheticationType);
    if (t == static_cast<std::int32_t>(LoginType::FACEBOOK)) return LoginType::FACEBOOK;
    if (t == static_cast<std::int32_t>(LoginType::TWITTER)) return LoginType::TWITTER;
    // Any stored number other than the two above reads as GUEST.
    return LoginType::GUEST;
}

std::string LoginHandler::getProfilePicture() {
    // Only a Facebook login has a picture; other types, or a missing handler, give an empty
    // string.
    if (getAuthenticatedType() != LoginType::FACEBOOK) return {};
    auto* f = FacebookHandler_Quillon::Instance(game());
    return f ? f->PlayerProfilePic : std::string();
}

void LoginHandler::SignOut() {
    // The stored type is read before the keys are deleted below; the other way round the network's
    // own SignOut() would not be reached.
    switch (getAuthenticatedType()) {
        case LoginType::FACEBOOK:
            if (auto* f = FacebookHandler_Quillon::Instance(game())) f->SignOut();
            break;
        case LoginType::TWITTER:
            if (TwitterHandler* t = TwitterHandler::Instance(game())) t->SignOut();
            break;
        case LoginType::GUEST:
            break;
    }
    // Deleted for every type, even when the network's handler is missing, so GetName() returns the
    // default name again.
    prefs().delete_key(keys::kLoginPageAutheticationType);
    prefs().delete_key(keys::kPlayerName);
    log().info("Sign OUt Successfully");
}

LoginSceneCalls::LoginSceneCalls() {
    bind("Guest", [this] { Guest(); });
    bind("Twitter", [this] { Twitter(); });
    bind("Facebook", [this] { Facebook(); });
}

void LoginSceneCalls::start() {
    // Without a known screen language the scene keeps the texts it was loaded with.
    if (const std::optional<int> n = screen_language(game())) localize_scene(game(), *n);
}

void LoginSceneCalls::Guest() {
    login(LoginHandler::LoginType::GUEST);
}
void LoginSceneCalls::Twitter() {
    login(LoginHandler::LoginType::TWITTER);
}
void LoginSceneCalls::Facebook() {
    login(LoginHandler::LoginType::FACEBOOK);
}

void LoginSceneCalls::login(LoginHandler::LoginType type) {
    // The handler is looked up on each call, so a login scene without one logs an error and stays
    // as it is.
    if (LoginHandler* h = LoginHandler::Instance(game()))
        h->Login(type);
    else
        log().error("Login scene: no LoginHandler; nothing done");
}

}  // namespace mr::game
