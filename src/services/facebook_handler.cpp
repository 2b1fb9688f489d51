/*
 * Logs the player in to Facebook and then carries on with what the login was for: sharing the
 * game's link or finishing a sign-in. Login() stores that purpose in signIn, and
 * ContinueAsAuthenticated() reads it once the player is logged in, at once or after OnLogin().
 * Answers from the social library are queued to the main thread before they touch the handler.
 */
#include "services/facebook_handler.h"

#include "platform/game.h"
#include "services/instance.h"
#include "services/login_handler.h"
#include "services/main_thread.h"
#include "services/quillon_lib_handler.h"
#include "services/server_data_handler.h"
#include "services/service_state.h"
#include "services/social_sdk.h"

namespace mr::game {

namespace {
constexpr std::string_view kFacebookApp = "com.facebook.katana";
constexpr std::string_view kInternetNotAvailable = "Internet Not Available";

void toast(Game& game, const std::string& text) {
    // Without the bridge the message is dropped silently.
    if (auto* bridge = QuillonLibHandler_Quillon::Instance(game)) bridge->ShowToast(text);
}
}  // namespace

FacebookHandler_Quillon* FacebookHandler_Quillon::Instance(Game& game) {
    return instance_of<FacebookHandler_Quillon>(game);
}

FacebookHandler_Quillon::FacebookHandler_Quillon() {
    bind("Initialize", [this] { Initialize(); });
    bind("Login", [this](const Value& v) { Login(value_int(v)); });
    bind("SignOut", [this] { SignOut(); });
}

void FacebookHandler_Quillon::awake() {
    set_instance(game(), *this);
}

void FacebookHandler_Quillon::Initialize() {
    // From here on LogEvent() writes its events; earlier ones are discarded.
    initialized_ = true;
}

void FacebookHandler_Quillon::Login(int what) {
    // Checked before the cast to SignIn. This relies on SHAREPOPUP being the highest member: one
    // added after it would be refused here.
    if (what < 0 || what > static_cast<int>(SignIn::SHAREPOPUP)) {
        log().errorf("Facebook: {} is no kind of login; nothing done", what);
        return;
    }
    Login(static_cast<SignIn>(what));
}

void FacebookHandler_Quillon::Login(SignIn what) {
    Game& g = game();
    auto* bridge = QuillonLibHandler_Quillon::Instance(g);
    // A missing bridge counts as the app not being installed.
    if (!bridge || !bridge->IsGameAlreadyInstalled(std::string(kFacebookApp)))
        social_sdk(g).use_web_share_dialog();
    // Stored before any branch, since both the immediate and the later path read it. A second
    // Login() before the answer arrives replaces the purpose of the first.
    signIn = what;
    if (!internet_available(g)) {
        toast(g, std::string(kInternetNotAvailable));
        return;
    }
    if (social_sdk(g).logged_in(SocialNetwork::Facebook)) {
        // No new answer comes in this case, so the picture address kept from the last successful
        // login is used.
        LoadProfilePicture(picture_address_);
        ContinueAsAuthenticated();
        return;
    }
    // The answer may come on the library's thread: it reaches the handler on the main one.
    std::shared_ptr<MainThreadQueue> queue = MainThread::queue(g);
    // The handler may be gone when the answer arrives. The reference then yields null and the
    // answer is dropped, where a captured `this` would dangle.
    Ref<FacebookHandler_Quillon> self(this);
    social_sdk(g).login(SocialNetwork::Facebook, [queue, self](SocialLogin result) {
        queue->Call([self, result = std::move(result)] {
            if (FacebookHandler_Quillon* h = self.get()) h->OnLogin(result);
        });
    });
}

void FacebookHandler_Quillon::OnLogin(const SocialLogin& result) {
    if (!result.ok) {
        log().errorf("Facebook: the login failed: {}", result.error);
        // Only a sign-in has someone waiting for the result; a failed login for a share is just
        // logged.
        if (signIn == SignIn::Authenticattion) {
            if (LoginHandler* login = LoginHandler::Instance(game()))
                login->OnAuthenticationFinished(false);
        }
        return;
    }
    picture_address_ = result.picture;
    LoadProfilePicture(picture_address_);
    // Set before continuing, so that LoginHandler finds the name in place when it is told of the
    // success.
    userName = result.name;
    ContinueAsAuthenticated();
}

void FacebookHandler_Quillon::LoadProfilePicture(const std::string& address) {
    // An empty address leaves the previous picture as it is.
    if (address.empty()) return;
    PlayerProfilePic = address;
    log().info("Facebook Profile Picture Loaded:::" + address);
}

void FacebookHandler_Quillon::ContinueAsAuthenticated() {
    switch (signIn) {
        case SignIn::SHARE:
        case SignIn::SHAREPOPUP: {
            Ref<FacebookHandler_Quillon> self(this);
            // The share goes through the main thread's queue, with the same guard against a
            // handler that is gone.
            MainThread::Call(game(), [self] {
                if (FacebookHandler_Quillon* h = self.get()) h->ShareLink();
            });
            break;
        }
        case SignIn::Authenticattion:
            if (LoginHandler* login = LoginHandler::Instance(game()))
                login->OnAuthenticationFinished(true);
            break;
        case SignIn::NONE:
            break;
    }
}

void FacebookHandler_Quillon::ShareLink() {
    Game& g = game();
    const ServerDataHandler* data = ServerDataHandler::Instance(g);
    // The address to share comes from the game record, so there is nothing to share until it has
    // loaded.
    if (!data || !data->BaseData) {
        log().info("Facebook: the game record is not loaded; nothing is shared");
        return;
    }
    std::shared_ptr<MainThreadQueue> queue = MainThread::queue(g);
    Ref<FacebookHandler_Quillon> self(this);
    social_sdk(g).share_link(data->BaseData->Share.FacebookShare,
                             [queue, self](bool ok, std::string message) {
                                 queue->Call([self, ok, message = std::move(message)] {
                                     FacebookHandler_Quillon* h = self.get();
                                     if (!h) return;
                                     // The player sees the library's message on success and on
                                     // failure; only the log tells them apart.
                                     toast(h->game(), message);
                                     if (ok)
                                         h->log().info("Facebook: shared: " + message);
                                     else
                                         h->log().error("Facebook: the share failed: " + message);
                                 });
                             });
}

void FacebookHandler_Quillon::SignOut() {
    SocialSdk& sdk = social_sdk(game());
    if (sdk.logged_in(SocialNetwork::Facebook)) sdk.logout(SocialNetwork::Facebook);
}

}  // namespace mr::game
