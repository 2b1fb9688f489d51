/*
 * Carries a login from the social library back to the login scene. Login() starts it, the
 * library's callback puts the result on the main-thread queue, and OnLogin then runs from that
 * queue to keep the name and tell LoginHandler.
 */
#include "services/twitter_handler.h"

#include "platform/game.h"
#include "services/instance.h"
#include "services/login_handler.h"
#include "services/main_thread.h"
#include "services/social_sdk.h"

namespace mr::game {

TwitterHandler* TwitterHandler::Instance(Game& game) {
    return instance_of<TwitterHandler>(game);
}

TwitterHandler::TwitterHandler() {
    bind("Login", [this] { Login(); });
    bind("SignOut", [this] { SignOut(); });
}

void TwitterHandler::awake() {
    set_instance(game(), *this);
}

void TwitterHandler::start() {
    // The library starts with the handler: the seam is made here.
    social_sdk(game());
}

void TwitterHandler::Login() {
    // The queue is fetched before the login starts and held by the callback, which then needs
    // neither the game nor this handler to post its result.
    std::shared_ptr<MainThreadQueue> queue = MainThread::queue(game());
    Ref<TwitterHandler> self(this);
    social_sdk(game()).login(SocialNetwork::Twitter, [queue, self](SocialLogin result) {
        // The result is moved into the queued call because the callback's own parameter is gone by
        // the time that call runs.
        queue->Call([self, result = std::move(result)] {
            if (TwitterHandler* h = self.get()) h->OnLogin(result);
        });
    });
}

void TwitterHandler::OnLogin(const SocialLogin& result) {
    // A failed login leaves an earlier Name in place.
    if (result.ok) {
        Name = result.name;
    } else {
        log().errorf("Twitter: the login failed: {}", result.error);
    }
    if (LoginHandler* login = LoginHandler::Instance(game()))
        login->OnAuthenticationFinished(result.ok);
}

void TwitterHandler::SignOut() {
    SocialSdk& sdk = social_sdk(game());
    if (sdk.logged_in(SocialNetwork::Twitter)) sdk.logout(SocialNetwork::Twitter);
}

}  // namespace mr::game
