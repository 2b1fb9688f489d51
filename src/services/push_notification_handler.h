#pragma once
// PushNotificationHandler_Quillon, on the service object: starts the push service when the
// game starts, except on devices whose model text contains "LAVA" (they are left without
// push). The service gets PushAppID (a setting; never logged), whether the player's privacy
// consent is required, a verbose library log without visual alerts, and shows messages
// that arrive while the game is in front as system notifications.
//
// The service sits behind the social seam (social_sdk.h); on the desktop there is none: the
// handler says so once and nothing is started.

#include <string>

#include "platform/component.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

class PushNotificationHandler_Quillon final : public Component {
public:
    /// Devices whose model text contains this never start push.
    static constexpr const char* kExcludedModel = "LAVA";

    /// The push service's application id (scene-set).
    std::string PushAppID;

    /// Class-wide: whether the service waits for the player's privacy consent.
    struct Shared {
        bool requiresUserPrivacyConsent = false;
    };
    static bool& requiresUserPrivacyConsent(Game& game);

    void load(FieldReader& r);
    void start() override;

    /// Whether start() started the service.
    bool started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace mr::game
