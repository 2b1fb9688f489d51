#pragma once
// The login scene ("LoginScene"): the player plays as a guest or logs in with one of the
// two social networks, and the game goes on to PluginManager.NextScene.
//
//   LoginHandler     Login(type): GUEST goes on at once; TWITTER and FACEBOOK ask their
//                    handler, which answers OnAuthenticationFinished(ok). A success of a
//                    social login stores "login_page_authetication_type" and "player_name";
//                    a failure stays on the scene. SignOut() deletes both keys.
//   LoginSceneCalls  the scene's buttons: Guest(), Twitter(), Facebook().
//
// Nothing in the game's flow leads to the scene; it is reached by name ("load LoginScene"
// in a script, --scene LoginScene). On the desktop both social logins fail (not
// available), so only the guest button goes on.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component.h"

namespace mr {
class ComponentTypes;
}

namespace mr::game {

/// The scene's name.
inline constexpr std::string_view kLoginScene = "LoginScene";

class LoginHandler final : public Component {
public:
    enum class LoginType : std::int32_t { GUEST = 0, FACEBOOK = 1, TWITTER = 2 };
    /// The name a player has who never logged in.
    static constexpr std::string_view kDefaultName = "Player";

    static LoginHandler* Instance(Game& game);

    LoginType loginType = LoginType::GUEST;

    LoginHandler();
    void awake() override;

    void Login(LoginType type);
    void OnAuthenticationFinished(bool ok);
    /// "player_name" when a social login is stored, otherwise "Player".
    std::string GetName();
    /// Whether a social login is stored ("login_page_authetication_type" exists).
    bool isAuthenticated();
    /// The profile picture's address when the stored login is the first network's, else "".
    std::string getProfilePicture();
    /// The stored login type (GUEST when none is stored or it is no type).
    LoginType getAuthenticatedType();
    /// Signs out of the stored network, deletes both keys, "Sign OUt Successfully".
    void SignOut();
};

class LoginSceneCalls final : public Component {
public:
    LoginSceneCalls();
    /// The scene speaks the player's language.
    void start() override;
    void Guest();
    void Twitter();
    void Facebook();

private:
    void login(LoginHandler::LoginType type);
};

}  // namespace mr::game
