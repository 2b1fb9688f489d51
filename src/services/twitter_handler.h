#pragma once
// TwitterHandler, on the service object: the second social network's login for the login
// scene. A success tells LoginHandler and keeps the player's name; a failure logs the
// library's message and tells LoginHandler. The library sits behind the social seam
// (social_sdk.h), started when the handler starts; on the desktop the login fails at once.

#include <string>

#include "platform/component.h"

namespace mr::game {

struct SocialLogin;

class TwitterHandler final : public Component {
public:
    static TwitterHandler* Instance(Game& game);

    /// The player's name on the network after a login.
    std::string Name;

    TwitterHandler();
    void awake() override;
    void start() override;

    void Login();
    std::string GetName() const { return Name; }
    void SignOut();

private:
    void OnLogin(const SocialLogin& result);
};

}  // namespace mr::game
