#pragma once
// FacebookHandler_Quillon, on the service object: the first social network's login (for
// the login scene, or to share a link), the player's name and profile picture, sign-out,
// and the app events of the page reports (LogEvent, in analytics_handler.cpp).
//
//   Login(signIn)   the network's app missing: its share dialog in the web form; offline:
//                   the toast "Internet Not Available"; logged in already or once the
//                   login succeeds: the profile picture (and the name), then
//                   SHARE / SHAREPOPUP: the game's link is shared (its answer a toast)
//                   Authenticattion: LoginHandler hears of the success
//                   A failed login tells LoginHandler only when it was for Authenticattion.
//
// The library sits behind the social seam (social_sdk.h); on the desktop every login fails
// at once ("not available"). Its answers reach the handler through MainThread.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component.h"

namespace mr::game {

struct SocialLogin;

class FacebookHandler_Quillon final : public Component {
public:
    /// What the current login is for.
    enum class SignIn : std::int32_t { NONE = 0, Authenticattion = 1, SHARE = 2, SHAREPOPUP = 3 };

    static FacebookHandler_Quillon* Instance(Game& game);

    /// The player's name on the network (after a login).
    std::string userName;
    SignIn signIn = SignIn::NONE;
    /// The player's profile picture, by its address ("" before one was loaded).
    std::string PlayerProfilePic;

    FacebookHandler_Quillon();
    void awake() override;
    /// Starts the social library (on the desktop a local stand-in that is ready at once).
    void Initialize();
    bool IsInitialized() const { return initialized_; }
    void LogEvent(std::string_view name);
    void LogEvent(std::string_view name, int level);

    // Sharing, rating and the store
    /// `signIn` as its number (0 to 3); other numbers do nothing (logged).
    void Login(int signIn);
    void Login(SignIn what);
    void SignOut();

private:
    void OnLogin(const SocialLogin& result);
    void LoadProfilePicture(const std::string& address);
    void ContinueAsAuthenticated();
    void ShareLink();

    bool initialized_ = false;
    std::string picture_address_;
};

}  // namespace mr::game
