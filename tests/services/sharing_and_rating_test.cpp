// The service object's sharing, rating and store operations: the rate dialog only while
// the configuration and the saved game allow it, the share dialog for the listed levels,
// the store page, the publisher's games from the common record (only addresses made from
// a store identifier or an encoded publisher name), and the first network's login.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "services/social_fixture.h"

namespace mr::game {
namespace {

using services_test::errors_containing;
using services_test::SocialTest;

// The tests adjust the records or components that the SocialTest fixture built, call PluginManager
// directly or by message name, and read the effect from the recording library, the opened
// addresses, the scripted social SDK or the error log. SetUp starts a fresh game with
// default-built BaseData and CommonData, so a case must write its settings after it. Dialogs are
// only recorded: a test plays the player with answer() and runs frames before it looks at the
// result. dialogs() and opened() add up over one game, so later expectations include earlier
// calls.
constexpr const char* kRateQuestion = "Please Rate this game";
constexpr const char* kStorePage = "market://details?id=com.morningroute.game";

using SharingAndRatingTest = SocialTest;

// The question is asked for level 7 in each row. The first row meets all the conditions and each
// later row breaks one: {3, 8} lacks 7, and an empty list allows no level rather than all of them.
TEST_F(SharingAndRatingTest, TheRateDialogShowsOnlyForAListedLevelOfAnUnratedRecord) {
    struct Case {
        const char* name;
        bool enabled;
        std::vector<std::int32_t> levels;
        bool rated;
        bool record;
        bool base_data;
        bool shown;
    };
    const Case cases[] = {
        {"enabled, listed, not rated", true, {3, 7}, false, true, true, true},
        {"switched off", false, {3, 7}, false, true, true, false},
        {"level not listed", true, {3, 8}, false, true, true, false},
        {"no levels listed", true, {}, false, true, true, false},
        {"already rated", true, {7}, true, true, true, false},
        {"no saved game record", true, {7}, false, false, true, false},
        {"no configuration", true, {7}, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once; running it again gives each row its own game,
        // so a dialog from one row can't count in the next. It also replaces plugin_, data_ and
        // server_, so no copy of them may be kept across rows.
        SetUp();
        server_->BaseData->RatePopUp.isEnabled = c.enabled;
        server_->BaseData->RatePopUp.levelNumbers = c.levels;
        data_->GameData->isRated = c.rated;
        // The records are dropped only after their fields are written, because the lines above
        // write through them.
        if (!c.record) data_->GameData.reset();
        if (!c.base_data) server_->BaseData.reset();
        plugin_->ShowRatePopUp(7);
        EXPECT_EQ(dialogs(),
                  c.shown ? std::vector<std::string>{kRateQuestion} : std::vector<std::string>{});
    }
}

TEST_F(SharingAndRatingTest, RateUsInTheRateDialogOpensTheStorePage) {
    // No level is passed and BaseData stays as SetUp built it, yet the dialog is expected: this
    // form does not depend on a level list.
    plugin_->ShowRatePopUp();
    ASSERT_EQ(dialogs(), std::vector<std::string>{kRateQuestion});
    const NativeCall dialog = lib_->calls_of("showAlertDialog").front();
    EXPECT_EQ(native_arg_text(dialog.args.at(2)), "Rate US");
    EXPECT_EQ(native_arg_text(dialog.args.at(3)), "Cancel");
    lib_->answer("AlertCallback", "yes");
    frames(2);
    EXPECT_EQ(opened(), std::vector<std::string>{kStorePage});
}

TEST_F(SharingAndRatingTest, TheShareDialogShowsForListedLevelsWithTheConfiguredMessage) {
    server_->BaseData->SharePopUp.levelNumbers = {5, 8};
    server_->BaseData->SharePopUp.message = "Tell your friends!";
    // Level 4 is not in {5, 8}, so this call must ask nothing.
    plugin_->ShowSharePopUp(4);
    EXPECT_TRUE(dialogs().empty());
    plugin_->ShowSharePopUp(8);
    ASSERT_EQ(dialogs(), std::vector<std::string>{"Tell your friends!"});
    EXPECT_EQ(native_arg_text(lib_->calls_of("showAlertDialog").front().args.at(2)), "Share");
    // "Share" shares the game's store page.
    set_online(true);
    lib_->answer("AlertCallback", "yes");
    frames(2);
    ASSERT_EQ(lib_->calls_of("nativeIntentShare").size(), 1u);

    // Without the configuration both forms must stay silent. The size of 1 below is the dialog
    // already answered above.
    server_->BaseData.reset();
    plugin_->ShowSharePopUp();
    plugin_->ShowSharePopUp(8);
    EXPECT_EQ(dialogs().size(), 1u);
}

TEST_F(SharingAndRatingTest, TheDialogOperationsRunByNameWithOrWithoutALevel) {
    server_->BaseData->RatePopUp.isEnabled = true;
    server_->BaseData->RatePopUp.levelNumbers = {2};
    GameObject* pm = game_->find("PluginManager");
    // The message must find its receiver even though level 1 is not in {2}; being accepted and
    // showing a dialog are checked apart.
    ASSERT_TRUE(pm->send_message("ShowRatePopUp", Value(1)));
    EXPECT_TRUE(dialogs().empty());
    ASSERT_TRUE(pm->send_message("ShowRatePopUp", Value(2)));
    EXPECT_EQ(dialogs().size(), 1u);
    lib_->answer("AlertCallback", "no");
    frames(2);
    ASSERT_TRUE(pm->send_message("ShowSharePopUp"));
    EXPECT_EQ(dialogs().size(), 2u);
    // RateUS opens the page without a dialog. The exact match below also shows that the "no" given
    // earlier opened nothing.
    ASSERT_TRUE(pm->send_message("RateUS"));
    EXPECT_EQ(opened(), std::vector<std::string>{kStorePage});
}

TEST_F(SharingAndRatingTest, MoreGamesOpensOnlyAStoreIdentifierOrAnEncodedPublisher) {
    struct Case {
        const char* text;
        // Empty when the text must be refused, which also has to leave one error line.
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"com.quillon.pebblesprint", "market://details?id=com.quillon.pebblesprint"},
        {"Quillon", "market://search?q=pub:Quillon"},
        {"Quillon Games", "market://search?q=pub:Quillon%20Games"},
        {"Q&A id=1#x", "market://search?q=pub:Q%26A%20id%3D1%23x"},
        // A dot makes it an identifier, and this is none: nothing opens.
        {"com.quillon.game&referrer=x", std::nullopt},
        {"https://example.com/x", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        server_->CommonData->MoreGames = c.text;
        plugin_->MoreGames();
        if (c.address) {
            EXPECT_EQ(opened(), std::vector<std::string>{*c.address});
        } else {
            EXPECT_TRUE(opened().empty());
            EXPECT_EQ(errors_containing(log(), "MoreGames"), 1);
        }
    }
    // Without the common record nothing opens.
    SetUp();
    server_->CommonData.reset();
    plugin_->MoreGames();
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(errors_containing(log(), "the common record is not loaded"), 1);
}

TEST_F(SharingAndRatingTest, FacebookLoginGoesToTheHandlerAndNowhereWithoutOne) {
    ScriptedSocialSdk& sdk = scripted_social_sdk(*game_);
    set_online(true);
    plugin_->FacebookLogin(0);
    EXPECT_EQ(sdk.calls, (std::vector<std::string>{"web share dialog", "login facebook"}));
    // With the handler gone, the call must neither crash nor reach the SDK, so its list keeps the
    // two entries from before.
    game_->destroy(*facebook_);
    frames(1);
    plugin_->FacebookLogin(0);
    EXPECT_EQ(sdk.calls.size(), 2u);
}

}  // namespace
}  // namespace mr::game
