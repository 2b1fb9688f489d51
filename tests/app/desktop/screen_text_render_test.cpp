// Every front-end screen, the driver walk-in's, the level failed and the level complete
// screens drawn in every language in a real window: each label's text lands inside its
// rectangle, no character is drawn as the missing-glyph box, a panel's texts stay inside
// the panel's frame, and no two texts run into each other.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/desktop/display_fixture.h"
#include "app/desktop/scene_frame.h"
#include "app/headless/drag_commands.h"
#include "app/headless/runner.h"
#include "level/level_builder.h"
#include "platform/game.h"
#include "platform/math.h"
#include "platform/ui.h"
#include "scenes/game_setup.h"
#include "services/ads/ad_demo.h"
#include "services/plugin_manager.h"
#include "services/quillon_lib_handler.h"
#include "services/server_data_handler.h"

namespace mr::desktop {
namespace {

using testing::DisplayTest;

struct ScreenCase {
    const char* name;
    const char* script;  // run after "SelectedLanguage" is set
    const char* frame;   // object whose picture frames the texts ("" for the whole screen)
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

const ScreenCase kScreens[] = {
    // The start-up screen, visited again (the game left it in its first frame, offline).
    {"startup", "load SampleScene\nframes 3\nexpect-scene SampleScene\n", ""},
    {"splash", "load Splash\nframes 3\n", ""},
    {"language_screen", "load SelectLanguage\nframes 3\n", ""},
    {"loading", "load Loading\nframes 3\n", ""},
    {"daily_bonus", "set-date 2027-01-04\nload Menu\nframes 3\npress ClaimBtn\nframes 3\n",
     "BonusPanel"},
    {"menu", "load Menu\nframes 3\npress ClaimBtn\nwait 2\n", ""},
    {"settings", "load Menu\nframes 3\npress ClaimBtn\nwait 2\npress SettingsButton\nwait 1\n",
     "SettingsPanel"},
    {"puzzle", "load Puzzle\nframes 3\n", ""},
    {"puzzle_done",
     "load FoxPuzzle\nframes 2\npress CloseBtn\ndrag 1 Place1\ndrag 2 Place2\ndrag 3 Place3\n"
     "drag 4 Place4\ndrag 5 Place5\nwait 1.2\n",
     ""},
    {"quit_dialog", "load Menu\nframes 3\npress ClaimBtn\nwait 2\nkey back\nframes 3\n",
     "QuitPanel"},
    {"level_list", "set UnlockedLevels 12\nload LevelSelection\nframes 3\n", ""},
    // The level numbers show beneath the pop-up's dimmer, so the whole screen frames it.
    {"upgrade_popup", "load LevelSelection\nframes 3\npress GarageButton\nwait 1\n", ""},
    {"garage", "set TotalCoins 123456\nload BusSelection\nframes 3\n", ""},
    {"garage_locked_bus", "load BusSelection\nframes 3\npress Right\nwait 0.6\n", ""},
    {"driver_walk", "set IntroLevelIsDone 1\nload DriverScene\nwait 0.5\n", ""},
    {"driver_popup", "set IntroLevelIsDone 0\nload DriverScene\nwait 8.2\n", "popupbg"},
    {"driver_popup2", "set IntroLevelIsDone 0\nload DriverScene\nwait 8.2\nkey back\nwait 1.6\n",
     "popupbg1"},
    {"driver_pause", "set IntroLevelIsDone 1\nload DriverScene\nwait 0.3\npress Pause\n",
     "PausePanel"},
    {"failed_time", "set LevelFailCond 1\nload LevelFailed\nwait 1.2\n", "FailedPanel"},
    {"failed_crash", "set LevelFailCond 2\nload LevelFailed\nwait 1.2\n", "FailedPanel"},
    // The desktop's stand-ins for the phone library: a toast, the exit and update dialogs,
    // the exit panel.
    {"native_toast",
     "load NativeStandIns\nframes 3\ncall PluginManager ShowToast \"Internet Not "
     "Available\"\nframes 2\n",
     ""},
    {"native_exit_dialog", "load NativeStandIns\nframes 3\noffline\nkey back\nframes 2\n",
     "NativeAlertPanel"},
    {"native_update_dialog", "load NativeUpdatePrompt\nframes 4\n", "NativeAlertPanel"},
    {"native_exit_panel", "load NativeStandIns\nframes 3\nonline\nkey back\nframes 2\n",
     "NativeExitPage"},
    {"refused_level", "load RefusedLevelProbe\nframes 3\n", ""},
    // The level's frame: the pop-ups of the test level (played as level 16: three stops,
    // two schools) and of the tutorial, and the pause panel over the HUD.
    {"level_objective", "set SelectedLevel 16\nload TestLevel\nframes 3\n", "Level1PopUp"},
    {"level_task",
     "set SelectedLevel 2\nload TestLevel\nframes 3\npress Okbtn2\nframes 2\n"
     "set TaskPref 2\nframes 2\n",
     "Level1PopUp1"},
    {"level_time",
     "set SelectedLevel 2\nload TestLevel\nframes 3\npress Okbtn2\nframes 2\n"
     "set TimePopup 2\nframes 2\n",
     "Level1PopUp2"},
    {"level_camera",
     "set SelectedLevel 1\nload TestLevel\nframes 3\npress Okbtn2\nframes 2\n"
     "set CameraPopUp 2\nframes 2\n",
     "Level1PopUp3"},
    {"level_pause",
     "set SelectedLevel 2\nload TestLevel\nframes 3\npress Okbtn2\nframes 2\npress Pause\n"
     "frames 2\n",
     "PausePanel"},
    {"intro_popup", "load IntroLevel\nframes 3\n", "IntroLevelPopUpFrame"},
    {"intro_instructions", "load IntroLevel\nframes 3\npress OkBtn\nwait 1.2\n", "popupBg"},
    {"intro_first_pick_up",
     "load IntroLevel\nframes 3\npress OkBtn\nwait 1.2\ntap 640 400\nframes 2\n"
     "set FirstTimePickedUp 2\nframes 2\n",
     "ChildFrame"},
    {"level_complete_offer",
     "set IntroLevelIsDone 1\nset SelectedLevel 3\nset UnlockedLevels 3\nload LevelComplete\n"
     "wait 1\n",
     "CongratulationsPage"},
    {"level_complete_results",
     "set IntroLevelIsDone 1\nset SelectedLevel 3\nset UnlockedLevels 3\nload LevelComplete\n"
     "wait 1\npress NoThanks\nframes 2\n",
     "LevelCompletPage"},
    {"ad_demo_interstitial",
     "load AdDemoStandIn\nframes 2\ncall PluginManager RequestInterstitial\nwait 2\n"
     "call PluginManager ShowInterstialAd\nframes 2\nexpect-active AdDemo\n",
     "AdDemoFrame"},
    {"ad_demo_video",
     "load AdDemoStandIn\nframes 2\ncall PluginManager RequestRewardedVideoAd\nwait 2\n"
     "call PluginManager ShowRewardedVideoAd 0\nwait 1\nexpect-active AdDemo\n",
     "AdDemoFrame"},
    {"ad_demo_video_watched",
     "load AdDemoStandIn\nframes 2\ncall PluginManager RequestRewardedVideoAd\nwait 2\n"
     "call PluginManager ShowRewardedVideoAd 0\nwait 5.5\nexpect-active AdDemo\n",
     "AdDemoFrame"},
    {"rate_prompt",
     "set IntroLevelIsDone 1\nset SelectedLevel 1\nset UnlockedLevels 2\nload LevelComplete\n"
     "wait 1\npress NoThanks\nframes 2\npress Next\nframes 2\npress RateStar4\nframes 2\n",
     "RatePanel"},
    {"achievements",
     "set GamesAchievementFirstSchoolRun 100\nset GamesAchievementLevel10Cleared 40\n"
     "set GamesAchievementSchoolRuns25 8\nuntil-scene Splash 10\nload GamesScreenProbe\n"
     "frames 1\ncall PluginManager ShowAcheivments\nframes 3\n",
     "AchievementsPanel"},
    {"leaderboard",
     "set-text GamesLeaderboardTotalCoinsBoard 9600@2026-12-22;6400@2026-12-20;3200@2026-12-18\n"
     "until-scene Splash 10\nload GamesScreenProbe\nframes 1\n"
     "call PluginManager ShowLeaderboard\nframes 3\n",
     "LeaderboardPanel"},
    {"leaderboard_empty",
     "until-scene Splash 10\nload GamesScreenProbe\nframes 1\n"
     "call PluginManager ShowLeaderboard\nframes 3\n",
     "LeaderboardPanel"},
    // Sharing, rating and the login scene: the desktop share's toast, the rate dialog, the
    // rating panel over the menu (thank-you and rate), the login scene.
    {"native_share_copied",
     "load NativeStandIns\nframes 3\nonline\ncall PluginManager NativeSharing 4\nframes 2\n", ""},
    {"native_rate_dialog", "load NativeRatePrompt\nframes 4\n", "NativeAlertPanel"},
    {"rate_panel_thanks",
     "load Menu\nframes 3\npress ClaimBtn\nwait 2\npress RateUs\nframes 2\npress 2\nframes 2\n",
     "RatePanelQuillon"},
    {"rate_panel_rate",
     "load Menu\nframes 3\npress ClaimBtn\nwait 2\npress RateUs\nframes 2\npress 4\nframes 2\n",
     "RatePanelQuillon"},
    {"login_scene", "load LoginScene\nframes 3\n", "LoginPanel"},
};

// Shows the update prompt once the bridge has started.
struct UpdatePrompt : Component {
    void update() override {
        if (shown) return;
        shown = true;
        if (auto* bridge = game::QuillonLibHandler_Quillon::Instance(game()))
            bridge->ShowAlertDialog("Please Update The Game To Latest Version!!!", "Update",
                                    "Cancel", game::NativeDialogType::UPDATEPOPUP);
    }
    bool shown = false;
};

// Shows the rate dialog once the bridge has started.
struct RatePrompt : Component {
    void update() override {
        if (shown) return;
        shown = true;
        if (auto* bridge = game::QuillonLibHandler_Quillon::Instance(game()))
            bridge->ShowAlertDialog("Please Rate this game", "Rate US", "Cancel",
                                    game::NativeDialogType::RATEPOPUP);
    }
    bool shown = false;
};

// The game, two scenes holding the service object's bridge (the start-up scene that
// holds it in the game is built elsewhere) and a level the loader refuses.
void setup_game(Game& g) {
    game::register_game(g);
    auto service_object = [](Game& game) -> GameObject& {
        GameObject& pm = game.create_object("PluginManager");
        pm.add_component<game::QuillonLibHandler_Quillon>();
        return pm;
    };
    g.scenes().registry().add("NativeStandIns", service_object);
    g.scenes().registry().add("NativeUpdatePrompt", [service_object](Game& game) {
        service_object(game).add_component<UpdatePrompt>();
    });
    // An empty scene under the games service's screens (the start-up's service object
    // shows them over it).
    g.scenes().registry().add("GamesScreenProbe", [](Game&) {});
    g.scenes().registry().add("NativeRatePrompt", [service_object](Game& game) {
        service_object(game).add_component<RatePrompt>();
    });
    // The game's service object (from the start-up scene, which ran offline) online, with
    // the demonstration networks (--ads-demo).
    g.scenes().registry().add("AdDemoStandIn", [](Game& game) {
        auto* pm = game::PluginManager::Instance(game);
        auto* sdh = game::ServerDataHandler::Instance(game);
        if (!pm || !sdh) {
            game.log().error("AdDemoStandIn: the start-up scene's service object is not there");
            return;
        }
        pm->isInternetAvailable = true;
        game::BaseData d;
        d.InterstitialAds = std::vector<game::ADS>{game::ADS::APPLOVIN};
        d.RewardVideoAds = std::vector<game::ADS>{game::ADS::APPLOVIN};
        sdh->BaseData = d;
        game::enable_ads_demo(game);
    });
    // A level the loader refuses: its screen instead (a stop without children).
    game::add_level_scene(g, "RefusedLevelProbe",
                          std::string(MR_TEST_DATA_DIR) + "/levels/stop_without_children.json");
}

const char* const kLanguages[] = {"English", "Arabic",  "Japanese",  "French",  "Finnish",
                                  "German",  "Italian", "Norwegian", "Swedish", "Dutch"};

// The frame of panel.png (256 x 192, stretched to the panel's size): shadow, dark border
// and the light line inside it, in picture pixels from each side.
constexpr float kPanelPictureWidth = 256, kPanelPictureHeight = 192;
constexpr float kFrameLeft = 18, kFrameRight = 18, kFrameTop = 16, kFrameBottom = 20;

class ScreenTextRender : public DisplayTest,
                         public ::testing::WithParamInterface<std::tuple<ScreenCase, int>> {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // ctest runs the cases side by side: each has a folder of its own.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        data_ = std::filesystem::temp_directory_path() /
                ("mr-screen-text-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(data_);
    }
    void TearDown() override {
        runner_.reset();
        std::filesystem::remove_all(data_);
        DisplayTest::TearDown();
    }
    std::filesystem::path data_;
    std::unique_ptr<headless::Runner> runner_;
};

TEST_P(ScreenTextRender, EveryTextStaysInItsBoxWithEveryGlyph) {
    const auto& [screen, language] = GetParam();
    headless::RunOptions o;
    o.data_dir = data_;
    o.echo_log = false;
    runner_ = std::make_unique<headless::Runner>(o, setup_game);
    headless::register_drag_commands(*runner_);
    const std::string script =
        "set SelectedLanguage " + std::to_string(language) + "\n" + screen.script;
    std::ostringstream out, err;
    ASSERT_EQ(runner_->run_script(script, out, err), 0) << err.str();
    Game& game = runner_->game();
    draw_and_capture(SceneFrameBuilder().build(game),
                     std::string(screen.name) + "_" + kLanguages[language - 1]);

    const std::vector<DrawnText>& texts = renderer_->drawn_texts();
    ASSERT_FALSE(texts.empty());
    // The window is the reference size, so window pixels are reference pixels here.
    Rect frame{0, 0, 1280, 800};
    Rect panel_rect = frame;
    if (*screen.frame) {
        GameObject* panel = game.find(screen.frame);
        ASSERT_NE(panel, nullptr) << screen.frame;
        frame = panel_rect = panel->get_component<mr::Image>()->screen_rect();
        const float sx = frame.w / kPanelPictureWidth, sy = frame.h / kPanelPictureHeight;
        frame = {frame.x + kFrameLeft * sx, frame.y + kFrameTop * sy,
                 frame.w - (kFrameLeft + kFrameRight) * sx,
                 frame.h - (kFrameTop + kFrameBottom) * sy};
    }
    constexpr float kSlack = 1.0f;
    for (const DrawnText& t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(t.missing_glyphs, 0);
        EXPECT_GT(t.ink.width, 0) << "no ink";
        EXPECT_GE(t.ink.x, t.box.x - kSlack);
        EXPECT_GE(t.ink.y, t.box.y - kSlack);
        EXPECT_LE(t.ink.x + t.ink.width, t.box.x + t.box.width + kSlack);
        EXPECT_LE(t.ink.y + t.ink.height, t.box.y + t.box.height + kSlack);
        if (!*screen.frame) continue;
        // A text of the panel (its box's centre on the panel) sits inside the panel's
        // frame, not on it.
        const Vec2 centre{t.box.x + t.box.width / 2, t.box.y + t.box.height / 2};
        if (!panel_rect.contains(centre)) continue;
        EXPECT_GE(t.ink.x, frame.x);
        EXPECT_GE(t.ink.y, frame.y);
        EXPECT_LE(t.ink.x + t.ink.width, frame.x + frame.w);
        EXPECT_LE(t.ink.y + t.ink.height, frame.y + frame.h);
    }
    // No two texts run into each other (each may sit inside its own box and still cover a
    // neighbour's, when the boxes overlap).
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const ReferenceRect &a = texts[i].ink, &b = texts[j].ink;
            const bool apart = a.x + a.width <= b.x + kSlack || b.x + b.width <= a.x + kSlack ||
                               a.y + a.height <= b.y + kSlack || b.y + b.height <= a.y + kSlack;
            EXPECT_TRUE(apart) << "\"" << texts[i].text << "\" runs into \"" << texts[j].text
                               << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, ScreenTextRender,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Range(1, 11)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    kLanguages[std::get<1>(info.param) - 1];
                         });

}  // namespace
}  // namespace mr::desktop

namespace mr::desktop {
namespace {

class SquareWindowText : public DisplayTest {};

TEST_F(SquareWindowText, MenuTextsStayInTheirButtonsInASquareWindow) {
    const auto data = std::filesystem::temp_directory_path() /
                      ("mr-square-window-text-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    headless::RunOptions o;
    o.data_dir = data;
    o.echo_log = false;
    auto runner = std::make_unique<headless::Runner>(o, [](Game& g) { game::register_game(g); });
    std::ostringstream out, err;
    ASSERT_EQ(
        runner->run_script("set SelectedLanguage 6\nload Menu\nframes 3\npress ClaimBtn\nwait 2\n",
                           out, err),
        0)
        << err.str();
    // A 700 x 700 drawable, the game letterboxed into it: text sizes and boxes follow the
    // game's viewport, and every text stays in its box.
    renderer_->draw(SceneFrameBuilder().build(runner->game()), {700, 700});
    bool saw_more_games = false;
    for (const DrawnText& t : renderer_->drawn_texts()) {
        SCOPED_TRACE(t.text);
        saw_more_games = saw_more_games || t.text == "Weitere Spiele";
        EXPECT_GE(t.ink.x, t.box.x - 1);
        EXPECT_LE(t.ink.x + t.ink.width, t.box.x + t.box.width + 1);
    }
    EXPECT_TRUE(saw_more_games);
    runner.reset();
    std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace mr::desktop
