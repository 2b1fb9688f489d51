// Push start-up: never on the desktop (no service there), never on a "LAVA" device, and
// otherwise with the game's push application id and the privacy-consent switch.

#include "services/push_notification_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/game.h"
#include "services/services_fixture.h"
#include "services/social_sdk.h"

namespace mr::game {
namespace {

TEST(PushNotificationHandlerTest, StartsWithTheAppIdExceptOnTheDesktopAndOnLavaDevices) {
    struct Case {
        const char* name;
        const char* model;
        bool scripted;  // a push service is there
        bool consent;
        bool started;
    };
    const Case cases[] = {
        {"desktop", "Desktop", false, false, false},
        {"a phone", "Pixel 7", true, false, true},
        {"a phone asking for consent", "Pixel 7", true, true, true},
        {"a LAVA phone", "LAVA Z2", true, false, false},
        {"LAVA inside the model", "IRIS-LAVA-X", true, false, false},
        // The exclusion is by the model text as it stands.
        {"lava in small letters", "lava z2", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game(services_test::quiet_config());
        game.scenes().registry().add("Street", [](Game&) {});
        ASSERT_TRUE(game.boot("Street"));
        static_cast<LocalAppServices&>(game.app()).set_device_model(c.model);
        ScriptedSocialSdk* sdk = nullptr;
        if (c.scripted) {
            sdk = &scripted_social_sdk(game);
            sdk->push_available = true;
        }
        PushNotificationHandler_Quillon::requiresUserPrivacyConsent(game) = c.consent;
        GameObject& pm = game.create_object("PluginManager");
        auto& push = pm.add_component<PushNotificationHandler_Quillon>();
        push.PushAppID = "push-app-id-1234";
        game.frame(1.0 / 60);
        game.frame(1.0 / 60);
        EXPECT_EQ(push.started(), c.started);
        if (!sdk) continue;
        if (c.started) {
            ASSERT_EQ(sdk->push_starts.size(), 1u);
            EXPECT_EQ(sdk->push_starts[0].app_id, "push-app-id-1234");
            EXPECT_EQ(sdk->push_starts[0].requires_user_privacy_consent, c.consent);
            EXPECT_TRUE(sdk->push_starts[0].verbose_log);
            EXPECT_TRUE(sdk->push_starts[0].foreground_as_system);
        } else {
            EXPECT_TRUE(sdk->calls.empty());
        }
        // The id is a setting: it never reaches the log.
        for (const LogLine& l : game.log().lines())
            EXPECT_EQ(l.text.find("push-app-id-1234"), std::string::npos) << l.text;
    }
}

}  // namespace
}  // namespace mr::game
