// The cloud save end to end: the start-up reaches "BaseScene" with cloud saves on, the
// saved game "GameName" is reconciled with "GameData.dat", and the game goes on to
// "Splash" whatever happens on the way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/game.h"
#include "scenes/game_setup.h"
#include "services/games_service.h"
#include "services/google_play_games_handler.h"
#include "services/native_library.h"
#include "services/service_state.h"
#include "services_fixture.h"
#include "state/game_data.h"
#include "state/game_data_handler.h"

namespace mr::game {
namespace {

using services_test::ScratchDir;

// The step given to Game::frame throughout, one sixtieth of a second, so the 300-frame limit in
// reach_splash() comes to 300 / 60 = 5 s of game time.
constexpr double kFrame = 1.0 / 60.0;

// A whole game on `data_dir`, started offline with cloud saves on and `service` as the
// games service (the desktop's folder service when null).
class CloudGame {
public:
    // Everything is in place before boot(): the cloud folder, the service and both listeners. A
    // listener attached later could miss what start-up reports, and the tests compare the scene
    // list from its very first entry. The callbacks capture this, so the object has to stay where
    // it was built.
    CloudGame(const std::filesystem::path& data_dir, const std::filesystem::path& cloud_folder,
              std::unique_ptr<GamesService> service) {
        GameConfig config;
        config.data_dir = data_dir;
        config.echo_log = false;
        game_ = std::make_unique<Game>(std::move(config));
        register_game(*game_);
        set_cloud_folder(*game_, cloud_folder);
        if (service) games_service_port(*game_).install(std::move(service));
        toasts_ = native_port(*game_).on_call([this](NativeCall c) {
            // The port passes on every native call, so other methods are filtered out, and the
            // argument list is checked before its first element is read.
            if (c.method == "showMessage" && !c.args.empty())
                toasts.push_back(native_arg_text(c.args[0]));
        });
        game_->scenes().on_scene_loaded([this](const std::string& n) { scenes.push_back(n); });
        // An ASSERT_ macro returns from the enclosing function and does not compile in a
        // constructor. A failed boot is therefore only recorded here, and the test stops at its
        // own reach_splash() check.
        EXPECT_TRUE(game_->boot());
    }
    // The subscription is released while the game whose native port it listens to still exists.
    // Resetting the game first would leave it tied to a destroyed port.
    ~CloudGame() {
        toasts_ = {};
        game_.reset();
    }
    Game& game() { return *game_; }
    /// Runs until "Splash"; false after 5 s of game time.
    bool reach_splash() {
        // The scene name is tested before each frame, so a game already on "Splash" runs no frame
        // at all, and a "Splash" first reached by the 300th frame still counts as too late.
        for (int i = 0; i < 300; ++i) {
            if (game_->scenes().active_scene_name() == "Splash") return true;
            game_->frame(kFrame);
        }
        return false;
    }
    // Dereferences the handler without a check, so the tests call it only after reach_splash() has
    // succeeded.
    GameDataHandler& saved() { return *GameDataHandler::Instance(*game_); }
    std::vector<std::string> toasts, scenes;

private:
    std::unique_ptr<Game> game_;
    Subscription toasts_;
};

// The scripted service that needs no network (reached offline, like the desktop's).
std::unique_ptr<ScriptedGamesService> reachable_service(std::string cloud) {
    auto s = std::make_unique<ScriptedGamesService>();
    // False means that the service does not ask for a connection, which lets the cloud path run in
    // a game that is offline.
    s->network = false;
    // Copied by iterator range and not as a C string, so text with zero bytes in it arrives at
    // full length.
    s->read_bytes.assign(cloud.begin(), cloud.end());
    return s;
}

// Reads the disk afresh, so a check on the result shows what was really written and not the copy
// in memory. The separate log keeps this read out of the game's own log, whose lines the tests
// compare.
std::optional<GameData> file_record(const std::filesystem::path& dir) {
    Log log(false);
    return read_game_data_file(dir / "GameData.dat", log);
}

// Has to run before the CloudGame is built, because the record is loaded during start-up.
// ASSERT_TRUE leaves only this helper, so after a failed write the calling test still goes on.
void write_local(const std::filesystem::path& dir, bool rated) {
    Log log(false);
    ASSERT_TRUE(write_game_data_file(dir / "GameData.dat", GameData{rated}, log));
}

// --- the reconciliation table ---------------------------------------------------------------

struct ReconcileCase {
    const char* name;
    std::string cloud;
    std::optional<bool> local;  // the file's isRated; none: no file
    bool kept;                  // isRated of the record kept (memory and file)
    // Texts the service was asked to store, in order. An empty list means that the cloud must not
    // be written at all.
    std::vector<std::string> commits;
    std::vector<std::string> lines;  // "Local Data::::" and "Cloud Data::::" lines, in order
};

// With a local record, that record stays in memory and in the file and is committed to the cloud:
// local true against cloud false ends as true on both sides. With only a cloud record, it is
// copied to the device and nothing is committed. With neither, a fresh record with isRated false
// is saved and committed.
TEST(CloudSave, TheReconciliationTableKeepsTheDevicesRecordWheneverItExists) {
    // The exact text of a record. Commits and log lines are compared with it character by
    // character, so a change of spacing in the written JSON fails these rows.
    const std::string t = R"({"isRated":true})", f = R"({"isRated":false})";
    const ReconcileCase cases[] = {
        {"both empty",
         "",
         std::nullopt,
         false,
         {f},
         {"Local Data::::New Data", "Cloud Data::::New Data"}},
        {"cloud empty, local record", "", true, true, {t}, {"Local Data::::" + t}},
        {"new device, cloud record", t, std::nullopt, true, {}, {"Cloud Data::::" + t}},
        {"local and a different cloud",
         f,
         true,
         true,
         {t},
         {"Local Data::::" + t, "Cloud Data::::" + f}},
    };
    for (const ReconcileCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.local) write_local(dir.path(), *c.local);
        auto service = reachable_service(c.cloud);
        // Taken before the move, since service is null afterwards. The pointer is good only while
        // g, which now holds the service, is alive.
        ScriptedGamesService* s = service.get();
        CloudGame g(dir.path(), dir.path() / "cloud", std::move(service));
        ASSERT_TRUE(g.reach_splash());
        // Comparing the whole list catches a skipped scene as well as one loaded twice on the way
        // to "Splash".
        EXPECT_EQ(g.scenes, (std::vector<std::string>{"SampleScene", "BaseScene", "Splash"}));
        ASSERT_TRUE(g.saved().GameData);
        EXPECT_EQ(g.saved().GameData->isRated, c.kept);
        ASSERT_TRUE(file_record(dir.path()));
        // The file is held to the same value as the memory, because a decision that reached only
        // one of them would be undone or lost at the next start.
        EXPECT_EQ(file_record(dir.path())->isRated, c.kept);
        EXPECT_EQ(s->commits, c.commits);
        // Both kinds of line in the order logged.
        std::vector<std::string> logged;
        for (const LogLine& l : g.game().log().lines()) {
            if (l.text.starts_with("Local Data::::") || l.text.starts_with("Cloud Data::::"))
                logged.push_back(l.text);
        }
        // When just one side has a record, only that side is logged. The "New Data" lines appear
        // as a pair, local first, when both are empty.
        EXPECT_EQ(logged, c.lines);
        EXPECT_TRUE(GooglePlayGamesHandler::Instance(g.game())->isInitialized);
    }
}

// --- every way the cloud path fails still loads the record and leaves the base scene --------

TEST(CloudSave, EveryFailureOnTheWayLoadsTheLocalRecordAndGoesOnToSplash) {
    // Each row breaks a single step and leaves the others working, so a failing row points at the
    // step whose way out is broken.
    struct Case {
        const char* name;
        // Here network true is the failure, as the service then needs a connection the game lacks.
        // For auth, open and read it is false that makes the step fail.
        bool network, auth, open, read;
        bool toast;  // "Internet Not Available"
    } cases[] = {
        {"offline (the service needs the network)", true, true, true, true, true},
        {"sign-in fails", false, false, true, true, false},
        {"open fails", false, true, false, true, false},
        {"read fails", false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_local(dir.path(), true);
        // The cloud holds the opposite of the local file, so a record with isRated true can only
        // have come from the device.
        auto service = reachable_service(R"({"isRated":false})");
        service->network = c.network;
        service->auth_ok = c.auth;
        service->open_ok = c.open;
        service->read_ok = c.read;
        ScriptedGamesService* s = service.get();
        CloudGame g(dir.path(), dir.path() / "cloud", std::move(service));
        ASSERT_TRUE(g.reach_splash()) << "the base scene was never left";
        ASSERT_TRUE(g.saved().GameData) << "the record is absent for the whole run";
        EXPECT_TRUE(g.saved().GameData->isRated) << "the local record";
        // A cloud whose content was not read is not overwritten either, or a passing fault could
        // wipe a record that is still good.
        EXPECT_TRUE(s->commits.empty());
        EXPECT_EQ(g.toasts.size(), c.toast ? 1u : 0u);
        if (c.toast) {
            EXPECT_EQ(g.toasts[0], "Internet Not Available");
        }
        // The handler counts as initialized after a failure too, not only after a completed
        // reconciliation.
        EXPECT_TRUE(GooglePlayGamesHandler::Instance(g.game())->isInitialized);
    }
}

// Unlike the rows above there is no local file to fall back on, so the failure path has to create
// the record itself and write it to disk, with isRated false.
TEST(CloudSave, AFailedOpenOnAFreshDeviceMakesAndSavesAFreshRecord) {
    ScratchDir dir;
    auto service = reachable_service("");
    service->open_ok = false;
    CloudGame g(dir.path(), dir.path() / "cloud", std::move(service));
    ASSERT_TRUE(g.reach_splash());
    ASSERT_TRUE(g.saved().GameData);
    ASSERT_TRUE(file_record(dir.path()));
    EXPECT_FALSE(file_record(dir.path())->isRated);
}

// --- the cloud's bytes are outside input ------------------------------------------------------

TEST(CloudSave, CloudTextThatIsNoRecordCountsAsAnEmptyCloud) {
    // Leading spaces are legal JSON, so this text would parse as a valid record. It is refused for
    // its length alone, 16 bytes over the limit.
    const std::string big = std::string(kMaxSavedGameBytes, ' ') + R"({"isRated":true})";
    // The wrong types matter as much as the broken text: neither "yes" nor 1 is taken as true. The
    // literal with the two high bytes is split because a hex escape runs on through every hex
    // digit, and the following "e" would become part of \xBC. The zero bytes need an explicit
    // length, as a C string would end at the first one.
    const std::string cases[] = {
        "not json at all",
        R"([true])",
        R"({"isRated":"yes"})",
        R"({"isRated":1})",
        big,
        "{\"isRated\":tr\xC3\xBC"
        "e}",  // non-ASCII bytes become '?'
        std::string("\0\0", 2),
    };
    for (const std::string& cloud : cases) {
        // Cut to 40 characters so that the oversized case does not flood the failure output.
        SCOPED_TRACE(cloud.substr(0, 40));
        // The flag is also the expected isRated: the local file is written with true, while a
        // record made for lack of one starts with false.
        for (const bool with_local : {false, true}) {
            SCOPED_TRACE(with_local ? "local record" : "no local record");
            ScratchDir dir;
            if (with_local) write_local(dir.path(), true);
            auto service = reachable_service(cloud);
            ScriptedGamesService* s = service.get();
            CloudGame g(dir.path(), dir.path() / "cloud", std::move(service));
            ASSERT_TRUE(g.reach_splash());
            ASSERT_TRUE(g.saved().GameData);
            EXPECT_EQ(g.saved().GameData->isRated, with_local);
            EXPECT_EQ(s->commits, std::vector<std::string>{with_local ? R"({"isRated":true})"
                                                                      : R"({"isRated":false})"})
                << "the kept record replaces what the cloud held";
            // This is what sets unusable text apart from a cloud that is really empty: the outcome
            // is the same, but an error must be logged.
            EXPECT_GE(services_test::errors_containing(g.game().log(), "Cloud Data:"), 1);
        }
    }
}

// --- sign-in, reports and the operations of the service object --------------------------------

class OfflineServiceObject : public ::testing::Test {
protected:
    // The service keeps its default need for the network and the game is offline, so requests are
    // turned away until a test sets s->network to false. The port owns the service after
    // install(), so s, like h, is valid only until the destructor resets the game.
    OfflineServiceObject() {
        auto service = std::make_unique<ScriptedGamesService>();  // needs the network
        s = service.get();
        GameConfig config;
        config.echo_log = false;
        game = std::make_unique<Game>(std::move(config));
        register_game(*game);
        games_service_port(*game).install(std::move(service));
        toasts_ = native_port(*game).on_call([this](NativeCall c) {
            if (c.method == "showMessage") toasts.push_back(native_arg_text(c.args.at(0)));
        });
        EXPECT_TRUE(game->boot());
        for (int i = 0; i < 5; ++i) game->frame(kFrame);
        h = GooglePlayGamesHandler::Instance(*game);
    }
    ~OfflineServiceObject() override {
        toasts_ = {};
        game.reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game->frame(kFrame);
    }
    std::unique_ptr<Game> game;
    ScriptedGamesService* s = nullptr;
    GooglePlayGamesHandler* h = nullptr;
    std::vector<std::string> toasts;

private:
    Subscription toasts_;
};

TEST_F(OfflineServiceObject, SignInOfflineToastsForEveryTypeButNone) {
    ASSERT_NE(h, nullptr);
    const std::pair<SignInType, bool> cases[] = {{SignInType::NONE, false},
                                                 {SignInType::LEADERBOARD, true},
                                                 {SignInType::ACHEIVMENTS, true}};
    for (const auto& [type, toast] : cases) {
        // Cleared for each row, so a toast from one sign-in type cannot count for the next.
        toasts.clear();
        h->SignIn(type);
        frames(2);
        EXPECT_EQ(toasts, toast ? std::vector<std::string>{"Internet Not Available"}
                                : std::vector<std::string>{})
            << static_cast<int>(type);
    }
    EXPECT_FALSE(h->isSignIn);
    EXPECT_TRUE(s->shown.empty());
}

TEST_F(OfflineServiceObject, ReportsAreDroppedOfflineAndUnlockReportsAHundredPercentOnline) {
    ASSERT_TRUE(
        call_plugin_manager(*game, "UnlockAchievment", Value(std::string("FirstBusBought"))));
    ASSERT_TRUE(call_plugin_manager(*game, "PushScoreToLeaderboard",
                                    Value(std::string("TotalCoinsBoard:5200"))));
    frames(2);
    EXPECT_TRUE(s->reports.empty()) << "nothing is sent offline";

    s->network = false;  // reached without the network now
    ASSERT_TRUE(
        call_plugin_manager(*game, "UnlockAchievment", Value(std::string("FirstBusBought"))));
    ASSERT_TRUE(call_plugin_manager(*game, "PushScoreToLeaderboard",
                                    Value(std::string("TotalCoinsBoard:5200"))));
    // Malformed by-name reports are refused, logged.
    ASSERT_TRUE(
        call_plugin_manager(*game, "PushScoreToLeaderboard", Value(std::string("NoScore"))));
    frames(2);
    // The list holds one pair although each report was made twice, which shows that the offline
    // pair was dropped and not queued for later. "TotalCoinsBoard:5200" is split at the colon into
    // the board and the score.
    EXPECT_EQ(s->reports, (std::vector<std::string>{"progress FirstBusBought 100",
                                                    "score TotalCoinsBoard 5200"}));
    // "NoScore" has no colon. The call by name still returns true, so the refusal shows only in
    // this one error and in the absence of a third report.
    EXPECT_EQ(services_test::errors_containing(game->log(), "is not ID:SCORE"), 1);
}

TEST_F(OfflineServiceObject, SignInShowsTheScreenAskedForAndGoogleSignInToggles) {
    s->network = false;
    ASSERT_TRUE(call_plugin_manager(*game, "ShowLeaderboard"));
    frames(2);
    ASSERT_TRUE(call_plugin_manager(*game, "ShowAcheivments"));
    frames(2);
    EXPECT_EQ(s->shown, (std::vector<std::string>{"leaderboard", "achievements"}));
    EXPECT_TRUE(h->isSignIn);
    // The log joins the result and the service's message with no separator, so "True" and "signed
    // in" run together. The message " no account" further down brings its own space.
    const std::string auth = "Authentication::::Truesigned in";
    EXPECT_TRUE(services_test::logged(game->log(), auth));

    // No frame is run before the checks, so signing out has to take effect within the call itself.
    ASSERT_TRUE(call_plugin_manager(*game, "GoogleSignIn"));  // signed in: signs out
    EXPECT_FALSE(h->isSignIn);
    EXPECT_EQ(s->sign_outs, 1);
    // With the sign-in made to fail, isSignIn stays false either way, and the log line is what
    // proves that the second toggle really tried to sign in.
    s->auth_ok = false;
    s->auth_message = " no account";
    ASSERT_TRUE(call_plugin_manager(*game, "GoogleSignIn"));  // signed out: signs in
    frames(2);
    EXPECT_FALSE(h->isSignIn);
    EXPECT_TRUE(services_test::logged(game->log(), "Authentication::::False no account"));
    EXPECT_EQ(s->shown.size(), 2u) << "a sign-in for nothing shows nothing";
}

}  // namespace
}  // namespace mr::game
