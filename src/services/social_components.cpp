/*
 * Binds seven component classes to their text names, among them one from the results folder; each
 * string has to match the name used in scene files, whatever the class itself is called in the
 * code.
 */
#include "services/social_components.h"

#include "platform/component_types.h"
#include "results/adsto_show_lf_and_lc.h"
#include "services/login_handler.h"
#include "services/push_notification_handler.h"
#include "services/rate_pop_up.h"
#include "services/twitter_handler.h"

namespace mr::game {

void register_social_components(ComponentTypes& types) {
    types.add<TwitterHandler>("TwitterHandler");
    types.add<LoginHandler>("LoginHandler");
    types.add<LoginSceneCalls>("LoginSceneCalls");
    types.add<PushNotificationHandler_Quillon>("PushNotificationHandler_Quillon");
    types.add<RatePopUp_Quillon>("RatePopUp_Quillon");
    types.add<OnClickRate>("OnClickRate");
    types.add<AdstoShowLFandLC>("AdstoShowLFandLC");
}

}  // namespace mr::game
