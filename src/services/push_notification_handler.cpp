/*
 * Passes the scene-set application id and the class-wide consent flag to the social seam's
 * start_push() and keeps its result for started().
 */
#include "services/push_notification_handler.h"

#include "platform/component_types.h"
#include "platform/game.h"
#include "services/social_sdk.h"

namespace mr::game {

bool& PushNotificationHandler_Quillon::requiresUserPrivacyConsent(Game& game) {
    return game.shared<Shared>().requiresUserPrivacyConsent;
}

void PushNotificationHandler_Quillon::load(FieldReader& r) {
    r.read("PushAppID", PushAppID);
}

void PushNotificationHandler_Quillon::start() {
    Game& g = game();
    // The search is case-sensitive and matches anywhere in the text: "X-LAVA-1" is left out, "Lava
    // 1" is not.
    if (g.app().device_model().find(kExcludedModel) != std::string::npos) return;
    PushStart settings;
    settings.app_id = PushAppID;
    settings.requires_user_privacy_consent = requiresUserPrivacyConsent(g);
    settings.verbose_log = true;
    settings.foreground_as_system = true;
    started_ = social_sdk(g).start_push(settings);
    if (!started_) log().info("Push notifications: not available here; nothing started");
}

}  // namespace mr::game
