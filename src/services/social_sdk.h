#pragma once
// The seam between the game and the social services: logins with the two social networks,
// a link shared to the first one, and the push notification service.
//
// No social library is built into this game. On the desktop the stand-in says the services
// are not available: every login fails at once (the game takes its failure paths) and push
// never starts. Tests and headless scripts put the scripted stand-in in place and tell it
// what each login answers; it records every call.
//
// A library may answer on any thread; the handlers hand every answer to MainThread before
// it touches the game.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mr {
class Game;
}

namespace mr::game {

enum class SocialNetwork : std::uint8_t { Facebook = 0, Twitter = 1 };

/// "facebook" or "twitter".
const char* social_network_name(SocialNetwork network);

/// How a login ended.
struct SocialLogin {
    bool ok = false;
    /// The player's name on the network.
    std::string name;
    /// Address of the player's profile picture ("" when the network gives none).
    std::string picture;
    /// Why it failed.
    std::string error;
};

/// What the push service is started with. The application id is a setting of the game and
/// is never logged.
struct PushStart {
    std::string app_id;
    bool requires_user_privacy_consent = false;
    /// The library's log level is verbose, without visual alerts.
    bool verbose_log = true;
    /// Notifications that arrive while the game is in front show as system notifications.
    bool foreground_as_system = true;
};

class SocialSdk {
public:
    using LoginDone = std::function<void(SocialLogin)>;
    using ShareDone = std::function<void(bool ok, std::string message)>;
    virtual ~SocialSdk() = default;
    virtual bool logged_in(SocialNetwork network) = 0;
    /// Logs in; `done` once, from any thread, possibly before login() returns.
    virtual void login(SocialNetwork network, LoginDone done) = 0;
    virtual void logout(SocialNetwork network) = 0;
    /// The network's share dialog in its web form (the network's app is not installed).
    virtual void use_web_share_dialog() = 0;
    /// Shares `link` on the first network; `done` once, from any thread.
    virtual void share_link(const std::string& link, ShareDone done) = 0;
    /// Starts the push service; false when there is none.
    virtual bool start_push(const PushStart& settings) = 0;
};

/// The desktop: nothing of this is available.
class DesktopSocialSdk final : public SocialSdk {
public:
    static constexpr const char* kNotAvailable = "not available on the desktop";
    bool logged_in(SocialNetwork) override { return false; }
    void login(SocialNetwork network, LoginDone done) override;
    void logout(SocialNetwork) override {}
    void use_web_share_dialog() override {}
    void share_link(const std::string& link, ShareDone done) override;
    bool start_push(const PushStart&) override { return false; }
};

/// The stand-in of tests and scripts: each login answers as told (a failure unless told
/// otherwise), a share succeeds unless told otherwise, push is there when told so.
class ScriptedSocialSdk final : public SocialSdk {
public:
    /// What the next logins of `network` answer.
    void script_login(SocialNetwork network, SocialLogin answer);
    bool share_ok = true;
    bool push_available = false;

    bool logged_in(SocialNetwork network) override;
    void login(SocialNetwork network, LoginDone done) override;
    void logout(SocialNetwork network) override;
    void use_web_share_dialog() override;
    void share_link(const std::string& link, ShareDone done) override;
    bool start_push(const PushStart& settings) override;

    /// What the stand-in was asked, in order ("login facebook", "push start", ...).
    std::vector<std::string> calls;
    /// The settings of every push start (tests look at the id; it is not in `calls`).
    std::vector<PushStart> push_starts;
    /// Called with every line of `calls` as it is added (the runner's trace).
    std::function<void(const std::string& call)> on_call;

private:
    void note(std::string call);
    SocialLogin answers_[2];
    bool logged_in_[2] = {false, false};
};

/// The game's social seam (Game::shared): the desktop stand-in unless something else was
/// put in place.
struct SocialServices {
    std::unique_ptr<SocialSdk> sdk;
    std::function<void(const std::string&)> on_call;
};

SocialSdk& social_sdk(Game& game);
/// Puts the scripted stand-in in place (once) and returns it.
ScriptedSocialSdk& scripted_social_sdk(Game& game);

}  // namespace mr::game
