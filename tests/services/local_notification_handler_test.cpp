/*
 * Checks how the notification handler turns days into millisecond delays and how pausing and
 * resuming the game reach the native bridge. The fixture tests pause the game or call the handler
 * directly, then read the recorded native calls back as texts. Scheduling appends ids to the
 * "NotificationIds" preference and cancelling reads them from there and empties it, so calls and
 * preference are compared together. The recorded calls are cleared after start(), so that what the
 * start-up itself sent does not count.
 */
#include "services/local_notification_handler.h"

#include <gtest/gtest.h>

#include <limits>

#include "services/native_bridge_fixture.h"

namespace mr::game {
namespace {

using services_test::BridgeTest;
using Args = std::vector<std::string>;

TEST(NotificationDelays, DaysInMillisecondsDoNotOverflow) {
    using N = LocalNotificationHandler_Quillon;
    EXPECT_EQ(N::DaysToMilliSeconds(1), 86'400'000);
    // 25 * 86,400,000 = 2,160,000,000 is past the 32-bit limit of 2,147,483,647, while 24 days
    // (2,073,600,000) would still fit, so 25 is the smallest whole number of days that shows a
    // product computed in 32 bits.
    EXPECT_GT(N::DaysToMilliSeconds(25), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(N::DaysToMilliSeconds(25), 2'160'000'000LL);
    EXPECT_EQ(N::HoursToMilliSeconds(N::DaysToHours(30)), N::DaysToMilliSeconds(30));
    EXPECT_EQ(N::SecondsToMilliSeconds(N::MinutesToSeconds(N::HoursToMinutes(2))),
              N::HoursToMilliSeconds(2));
}

TEST_F(BridgeTest, PauseSchedulesOnePerDayAndResumeCancelsThem) {
    start();
    lib_->calls.clear();
    game_->set_paused(true);
    const auto set = calls("SetNotification");
    ASSERT_EQ(set.size(), 3u);
    const char* texts[] = {"The children are waiting at the bus stop!",
                           "Your school bus is ready for a new route.",
                           "Collect today's coins and drive on!"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(set[i][0], std::to_string(1001 + i));
        EXPECT_EQ(set[i][1], std::to_string(86'400'000LL * (i + 1)));
        EXPECT_EQ(set[i][2], "Morning Route");
        // Which text falls on which day is left open; it just has to be one of the three.
        EXPECT_TRUE(set[i][3] == texts[0] || set[i][3] == texts[1] || set[i][3] == texts[2])
            << set[i][3];
        EXPECT_EQ(set[i][6], "com.morningroute.game");
        EXPECT_EQ(set[i][7], "channel_id");
        EXPECT_EQ(set[i].size(), 8u);
    }
    EXPECT_EQ(game_->prefs().get_string("NotificationIds"), "1001#1002#1003#");

    game_->set_paused(false);
    EXPECT_EQ(calls("CancelNotification"), (std::vector<Args>{{"1001"}, {"1002"}, {"1003"}}));
    EXPECT_EQ(game_->prefs().get_string("NotificationIds"), "");

    // Two pauses without a resume append the same ids again (the engine tells a pause once;
    // a phone may tell it twice).
    notes_->on_application_pause(true);
    notes_->on_application_pause(true);
    EXPECT_EQ(game_->prefs().get_string("NotificationIds"), "1001#1002#1003#1001#1002#1003#");
}

TEST_F(BridgeTest, TextsAreWrittenInThePlayersLanguage) {
    start();
    // The second entry has no translation, so it must come out unchanged instead of empty or
    // dropped.
    notes_->notificationTexts = {"NotificationCoins", "a text that is no key"};
    game_->prefs().set_int("SelectedLanguage", 6);  // German
    lib_->calls.clear();
    game_->set_paused(true);
    for (const auto& c : calls("SetNotification"))
        EXPECT_TRUE(c[3] == "Hol dir die Münzen von heute und fahr weiter!" ||
                    c[3] == "a text that is no key")
            << c[3];
}

TEST_F(BridgeTest, CancellingSkipsPiecesThatAreNoIds) {
    start();
    lib_->calls.clear();
    // The pieces to skip are a word, two numbers above the 32-bit limit, a negative one, zero, an
    // empty piece between two separators and digits followed by a letter.
    game_->prefs().set_string("NotificationIds",
                              "1001#abc#99999999999#2147483648#-5#0#1002##12x#1003");
    notes_->CancelNotifications();
    EXPECT_EQ(calls("CancelNotification"), (std::vector<Args>{{"1001"}, {"1002"}, {"1003"}}));
    EXPECT_EQ(game_->prefs().get_string("NotificationIds"), "");
}

TEST_F(BridgeTest, ALongDelayTravelsWhole) {
    start();
    lib_->calls.clear();
    notes_->currentNotification = 7;
    notes_->ScheduleNotification(30, "NotificationBusStop");
    const auto set = calls("SetNotification");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0][0], "7");
    EXPECT_EQ(set[0][1], "2592000000");
    // The text "2592000000" does not show which type carried the value, so the variant itself is
    // checked for 64 bits.
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(lib_->calls.back().args[1]));
}

TEST_F(BridgeTest, NothingIsScheduledWithoutTextsOrBridge) {
    start();
    notes_->notificationTexts.clear();
    lib_->calls.clear();
    game_->set_paused(true);
    EXPECT_TRUE(calls("SetNotification").empty());
    EXPECT_EQ(game_->prefs().get_string("NotificationIds"), "");

    notes_->notificationTexts = {"NotificationCoins"};
    game_->destroy(*bridge_);
    frames(1);
    game_->set_paused(true);
    EXPECT_TRUE(calls("SetNotification").empty());
}

}  // namespace
}  // namespace mr::game
