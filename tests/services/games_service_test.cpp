// The desktop's games service: saved games as files in a folder, achievements and the
// leaderboard in the store; and the progress that follows the player to a second computer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/game.h"
#include "platform/store.h"
#include "platform/time.h"
#include "scenes/game_setup.h"
#include "services/games_service.h"
#include "services/games_service_screen.h"
#include "services/google_play_games_handler.h"
#include "services/menu_ad_handler.h"
#include "services_fixture.h"
#include "state/game_data.h"
#include "state/game_data_handler.h"

namespace mr::game {
namespace {

using services_test::ScratchDir;

// The step of one frame, a sixtieth of a second, which makes the 300-frame waits below 5 s of game
// time.
constexpr double kFrame = 1.0 / 60.0;

// Opened in binary so that the bytes are compared exactly as stored, with no line-end translation.
// A file that is missing gives an empty text, which then fails the comparison.
std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SavedGameNames, ANameNeverLeavesTheFolder) {
    // Each character that is not allowed becomes one underscore, dots included: the six characters
    // of "../../" turn into six underscores, so no path step is left. A name that is empty or has
    // 65 characters is refused outright and not shortened, as two long names could otherwise end
    // up as the same file.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"GameName", "GameName.save"},
        {"../../etc/passwd", "______etc_passwd.save"},
        {"a/b", "a_b.save"},
        {"..", "__.save"},
        {"", std::nullopt},
        {std::string(65, 'x'), std::nullopt},
        {"sp ace\n", "sp_ace_.save"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(saved_game_file_name(name), file) << name;
}

TEST(SavedGameBytes, TheCloudFormIsAsciiWithQuestionMarksForTheRest) {
    // The replacement goes by character, not by byte: the two bytes of the accented e give one
    // question mark, and so do the three bytes of the last character.
    const std::string text = "{\"n\":\"G\xC3\xA9rard \xE6\x97\xA5\"}";
    const auto bytes = ascii_bytes(text);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "{\"n\":\"G?rard ?\"}");
    // 0xFF can never occur in valid UTF-8. The byte is replaced by itself and its neighbours are
    // kept.
    const std::vector<std::uint8_t> raw = {'a', 0xFF, 'b'};
    EXPECT_EQ(ascii_text(raw), "a?b");
}

// One game on a data folder, with the folder service on `cloud`.
struct FolderGame {
    // Plays one whole start-up: by the end of the constructor the game is on "Splash" and the
    // reconciliation with the cloud is over, so a test can look at the files at once. The folder
    // has to be set before boot() for the start-up to use it.
    FolderGame(const std::filesystem::path& data, const std::filesystem::path& cloud) {
        GameConfig config;
        config.data_dir = data;
        config.echo_log = false;
        game = std::make_unique<Game>(std::move(config));
        register_game(*game);
        set_cloud_folder(*game, cloud);
        EXPECT_TRUE(game->boot());
        for (int i = 0; i < 300 && game->scenes().active_scene_name() != "Splash"; ++i)
            game->frame(kFrame);
        EXPECT_EQ(game->scenes().active_scene_name(), "Splash");
    }
    GameDataHandler& saved() { return *GameDataHandler::Instance(*game); }
    std::unique_ptr<Game> game;
};

// Each block is one run of the game, ended by its closing brace, so the next start finds only what
// is in the files. The value goes from false in the cloud, to true in the first computer's file,
// to true in the cloud at its next start, and from there to the second computer, which has no file
// of its own.
TEST(FolderGamesService, ProgressRatedOnOneComputerFollowsThePlayerToASecond) {
    ScratchDir root;
    const auto cloud = root.path() / "synced";
    const auto first = root.path() / "first", second = root.path() / "second";
    {
        FolderGame g(first, cloud);
        EXPECT_EQ(file_text(cloud / "GameName.save"), R"({"isRated":false})")
            << "a fresh record goes to the empty cloud";
        ASSERT_TRUE(g.saved().GameData);
        g.saved().GameData->isRated = true;  // the rating panel closed
        g.saved().CheckInItSave();
    }
    {
        // The next start on the first computer pushes its local change.
        FolderGame g(first, cloud);
        EXPECT_EQ(file_text(cloud / "GameName.save"), R"({"isRated":true})");
    }
    {
        FolderGame g(second, cloud);  // a new device
        ASSERT_TRUE(g.saved().GameData);
        EXPECT_TRUE(g.saved().GameData->isRated);
        Log log(false);
        // Reads the file as well as the memory, since the second computer must keep the record for
        // a start without the cloud.
        const auto on_disk = read_game_data_file(second / "GameData.dat", log);
        ASSERT_TRUE(on_disk);
        EXPECT_TRUE(on_disk->isRated);
        EXPECT_TRUE(services_test::logged(g.game->log(), R"(Cloud Data::::{"isRated":true})"));
    }
    // The saved game's temporary file must not stay behind, as a synced folder would carry it to
    // the other computers too.
    EXPECT_FALSE(std::filesystem::exists(cloud / "GameName.save.tmp"));
}

TEST(FolderGamesService, ASavedGameThatIsNoPlainSmallFileIsNotRead) {
    ScratchDir root;
    const auto cloud = root.path() / "synced";
    std::filesystem::create_directories(cloud);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one
        // receives the path of the saved game and puts something unsuitable there.
        void (*make)(const std::filesystem::path&);
    } cases[] = {
        {"larger than 64 KiB",
         [](const std::filesystem::path& f) {
             // One byte over the limit, the smallest size that must be refused. The temporary
             // stream closes at the end of the statement, so the file is complete before the game
             // starts.
             std::ofstream(f) << std::string(kMaxSavedGameBytes + 1, ' ');
         }},
        {"a link",
         [](const std::filesystem::path& f) {
             // The target holds a valid record with isRated true. If the link were followed, the
             // check for false below would fail.
             std::ofstream(f.parent_path() / "elsewhere") << R"({"isRated":true})";
             std::filesystem::create_symlink(f.parent_path() / "elsewhere", f);
         }},
        {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty cloud folder. A link is removed as a link, and its target
        // goes because it lies in the same folder.
        std::filesystem::remove_all(cloud);
        std::filesystem::create_directories(cloud);
        c.make(cloud / "GameName.save");
        // A data folder of its own makes each case a new device, so the record expected below is a
        // fresh one with isRated false.
        const auto data = root.path() / c.name;
        FolderGame g(data, cloud);
        ASSERT_TRUE(g.saved().GameData) << "the read failure loads the local record";
        EXPECT_FALSE(g.saved().GameData->isRated);
        EXPECT_GE(services_test::errors_containing(g.game->log(), "Saved games:"), 1);
    }
}

// --- achievements and the leaderboard in the store ---------------------------------------------

class StoreReports : public ::testing::Test {
protected:
    // The game is neither registered nor booted: these tests use only its preferences and its
    // clock, and they call the service directly.
    StoreReports() {
        GameConfig config;
        config.echo_log = false;
        game = std::make_unique<Game>(std::move(config));
        service = std::make_unique<FolderGamesService>(*game);
    }
    void progress(const std::string& id, double p) {
        service->report_progress(id, p, [](bool) {});
    }
    std::unique_ptr<Game> game;
    // Declared after the game it was built on, so it is destroyed first.
    std::unique_ptr<FolderGamesService> service;
};

TEST_F(StoreReports, ProgressIsKeptInPercentAndNeverGoesBack) {
    // The steps build on each other, so their order matters. 20 after 40 changes nothing, 99.9 is
    // cut to 99 so that it does not pass for complete, 250 is capped at 100, and -5 leaves the 100
    // in place.
    const std::pair<double, int> steps[] = {{40, 40}, {20, 40}, {99.9, 99}, {250, 100}, {-5, 100}};
    for (const auto& [reported, kept] : steps) {
        progress("Level10Cleared", reported);
        EXPECT_EQ(achievement_percent(game->prefs(), "Level10Cleared"), kept) << reported;
    }
    progress("NoSuchAchievement", 100);
    // An unknown name must leave no key behind, or mistyped reports would pile up in the store.
    EXPECT_FALSE(game->prefs().has_key("GamesAchievementNoSuchAchievement"));
}

TEST_F(StoreReports, StepsCountTowardsTheirTotal) {
    // Five single steps out of 25 give 5 / 25 = 20 %. Thirty more make 35, past the total, and the
    // result stays at 100 %.
    for (int i = 0; i < 5; ++i) service->increment("SchoolRuns25", 1, [](bool) {});
    EXPECT_EQ(achievement_percent(game->prefs(), "SchoolRuns25"), 20);
    service->increment("SchoolRuns25", 30, [](bool) {});
    EXPECT_EQ(achievement_percent(game->prefs(), "SchoolRuns25"), 100);
    // Starts as true so that only a callback that really ran with false can pass the check.
    bool ok = true;
    service->increment("FirstBusBought", 1, [&](bool r) { ok = r; });
    EXPECT_FALSE(ok) << "an achievement without steps";
}

TEST_F(StoreReports, TheLeaderboardKeepsTheTenBestScoresWithTheirDays) {
    // Fixes the clock, since each entry is stored with the day on which it was reported.
    game->time().set_utc_seconds(static_cast<double>(*parse_utc_date("2027-03-05")));
    // Twelve scores in no order, two more than are kept. Sorted, 20 and 5 drop out, which leaves
    // 50 as the tenth and last.
    for (std::int64_t s : {300, 100, 1200, 700, 50, 900, 1000, 20, 400, 800, 600, 5})
        service->report_score(std::string(kCoinsLeaderboard), s, [](bool) {});
    const auto entries = leaderboard_entries(game->prefs(), kCoinsLeaderboard);
    ASSERT_EQ(entries.size(), kLeaderboardKept);
    EXPECT_EQ(entries.front(), (LeaderboardEntry{1200, "2027-03-05"}));
    EXPECT_EQ(entries.back().score, 50);
    // A damaged key keeps what can be read.
    game->prefs().set_string("GamesLeaderboardTotalCoinsBoard",
                             "10@2027-01-01;x@2027-01-01;20@notadate;30@2027-02-30;40@2027-01-02");
    // Three of the five entries are left out: "x" is no number, "notadate" is no date, and 30
    // February does not exist. The other two come back with the higher score first, although they
    // were stored the other way round.
    const auto kept = leaderboard_entries(game->prefs(), kCoinsLeaderboard);
    EXPECT_EQ(kept, (std::vector<LeaderboardEntry>{{40, "2027-01-02"}, {10, "2027-01-01"}}));
}

// --- the base scene is left once --------------------------------------------------------------

TEST(BaseSceneExit, TheCloudPathAndTheHouseAdLeaveTheBaseSceneOnce) {
    ScratchDir dir;
    GameConfig config;
    config.data_dir = dir.path();
    config.echo_log = false;
    Game game(std::move(config));
    register_game(game);
    set_cloud_folder(game, dir.path() / "cloud");
    auto service = std::make_unique<ScriptedGamesService>();
    service->network = false;
    games_service_port(game).install(std::move(service));
    std::vector<std::string> scenes;
    game.scenes().on_scene_loaded([&](const std::string& n) { scenes.push_back(n); });
    ASSERT_TRUE(game.boot());
    // Stops as soon as the base scene is active, so that the ad's request below is made while the
    // cloud path is still at work.
    for (int i = 0; i < 300 && game.scenes().active_scene_name() != "BaseScene"; ++i)
        game.frame(kFrame);
    ASSERT_EQ(game.scenes().active_scene_name(), "BaseScene");
    // The house ad's way out asks first, in the frame the cloud path answers.
    MenuAdHandler_Quillon* menu = MenuAdHandler_Quillon::Instance(game);
    ASSERT_NE(menu, nullptr);
    menu->Close();
    // Runs on well past the first switch, so that a second load of "Splash" by the slower of the
    // two ways out would show in the count.
    for (int i = 0; i < 10; ++i) game.frame(kFrame);
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "Splash"), 1);
    EXPECT_EQ(game.scenes().active_scene_name(), "Splash");
}

// --- the desktop's screens --------------------------------------------------------------------

TEST(GamesServiceScreens, AchievementsShowTheirStateAndTheBackKeyClosesThem) {
    GameConfig config;
    config.echo_log = false;
    Game game(std::move(config));
    register_game(game);
    ASSERT_TRUE(game.boot());
    game.prefs().set_int("SelectedLanguage", 4);  // French
    // Writes the percentages straight into the keys the store uses, and before the screen is
    // opened, so its rows have them to show.
    game.prefs().set_int("GamesAchievementFirstSchoolRun", 100);
    game.prefs().set_int("GamesAchievementLevel10Cleared", 30);
    ASSERT_TRUE(show_games_service_screen(game, GamesScreen::Achievements));
    game.frame(kFrame);
    auto text = [&](const char* name) {
        // Inactive objects have to be found as well: the tick of the second row is looked up the
        // same way and is expected to be switched off.
        GameObject* o = game.find_any(name);
        Label* l = o ? o->get_component<Label>() : nullptr;
        return l ? l->text : std::string("(none)");
    };
    EXPECT_EQ(text("AchRow1State"), "Débloqué");
    EXPECT_EQ(text("AchRow2State"), "Verrouillé");
    EXPECT_EQ(text("AchRow2Progress"), "30 %");
    EXPECT_EQ(text("AchRow2Name"), "Niveau 10 réussi");
    EXPECT_TRUE(game.find_any("AchRow1Tick")->active_self());
    EXPECT_FALSE(game.find_any("AchRow2Tick")->active_self());

    game.input().feed_key_down("back");
    game.frame(kFrame);
    EXPECT_FALSE(games_service_screen_shown(game, GamesScreen::Achievements));
    // The screen must also mark the key press as used, so that the same press does not set off
    // another back-key action behind it.
    EXPECT_TRUE(game.input().back_taken());
}

}  // namespace
}  // namespace mr::game
