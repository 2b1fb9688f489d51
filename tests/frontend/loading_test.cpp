// The three loading screens: their labels by language, their music, when each of them
// lets the next scene in, what the progress shows, and the in-game loading screen
// waiting on a driver scene that is not in the game yet.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/loading.h"
#include "frontend/screen_language.h"
#include "frontend_fixture.h"
#include "platform/component_types.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;
using frontend_test::kFrame;

// One loading component of `type` on an object with a sound source, `frames` animation
// frames, and labels whose scene texts and sizes are easy to tell apart; the labels name
// their keys and per-language sizes as the game's loading scenes do.
nlohmann::json screen_doc(const std::string& type, int frames) {
    std::string text = R"({"objects": [
      {"name": "Screen", "components": [
        {"type": "AudioSource", "clip": "music_loading", "loop": true},
        {"type": "TYPE", "loading": "Bar", "per": "Percent", "morph": "Animation",
         "morphimg": {"pattern": "splash/frame_###.png", "count": COUNT},
         "LoadingText": "LoadingText", "PleaseWait": "PleaseWait", "BgAudio": "music_loading"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Animation", "components": [{"type": "Image"}]},
        {"name": "Bar", "components": [{"type": "Image", "fill": 0}]},
        {"name": "Percent", "components": [{"type": "Label", "text": "scene percent"}]},
        {"name": "LoadingText", "components": [{"type": "Label", "key": "LoadingText",
          "text": "scene loading", "font_size": 20,
          "font_sizes": {"English": 45, "Arabic": 45, "Japanese": 45, "French": 40, "Finnish": 40,
                         "German": 35, "Italian": 30, "Norwegian": 40, "Dutch": 40}}]},
        {"name": "PleaseWait", "components": [{"type": "Label", "key": "PleaseWait",
          "text": "scene wait", "font_size": 21,
          "font_sizes": {"English": 45, "Arabic": 45, "Japanese": 45, "French": 35, "Finnish": 45,
                         "German": 35, "Italian": 35, "Norwegian": 35, "Swedish": 35,
                         "Dutch": 35}}]}]}]})";
    text.replace(text.find("TYPE"), 4, type);
    text.replace(text.find("COUNT"), 5, std::to_string(frames));
    return nlohmann::json::parse(text);
}

// Registers the test screen as scene "Screen" and builds it.
void boot_screen(FrontEnd& fe, const std::string& type, int frames) {
    const nlohmann::json doc = screen_doc(type, frames);
    fe.game().scenes().registry().add(
        "Screen", [doc](Game& g) { SceneFileLoader(g).load(doc, "test screen"); });
    fe.boot("Screen");
}

// Stands in for the driver scene, which a later part of the game builds.
void add_driver_scene(FrontEnd& fe) {
    fe.game().scenes().registry().add(std::string(scene_names::kDriverScene), [](Game&) {});
}

const char* const kTypes[] = {"Loading", "Loading1", "LoadingNew"};

TEST(LoadingTest, LabelsFollowTheLanguageOfEveryLoadingScreen) {
    struct Case {
        int language;
        const char* loading;
        int loading_size;
        const char* wait;
        int wait_size;
    };
    // Scene texts are "scene loading" (20) and "scene wait" (21).
    const std::vector<Case> cases{
        {0, "scene loading", 20, "scene wait", 21},
        {1, "Loading..", 45, "Please wait..", 45},
        {2, "جار التحميل", 45, "أرجو الإنتظار", 45},
        {3, "読み込んでいます", 45, "お待ちください", 45},
        {4, "Chargement..", 40, "S'il vous plaît, attendez", 35},
        {5, "Ladataan", 40, "Odota", 45},
        {6, "Laden", 35, "Warten Sie mal", 35},
        {7, "Caricamento in corso", 30, "attendere prego", 35},
        {8, "Laster", 40, "Vennligst vent", 35},
        {9, "Läser in", 20, "Vänta", 35},
        {10, "het laden", 40, "Even geduld aub", 35},
        {11, "scene loading", 20, "scene wait", 21},
        {-1, "scene loading", 20, "scene wait", 21},
    };
    for (const char* type : kTypes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type) + " language " + std::to_string(c.language));
            FrontEnd fe;
            fe.prefs().set_int(keys::kSelectedLanguage, c.language);
            boot_screen(fe, type, 10);
            fe.frames(1);
            EXPECT_EQ(fe.text("LoadingText"), c.loading);
            EXPECT_EQ(fe.component<Label>("LoadingText")->font_size, c.loading_size);
            EXPECT_EQ(fe.text("PleaseWait"), c.wait);
            EXPECT_EQ(fe.component<Label>("PleaseWait")->font_size, c.wait_size);
            const bool bad = c.language < 0 || c.language > 10;
            EXPECT_EQ(fe.game().log().contains("no language number"), bad);
        }
    }
}

TEST(LoadingTest, MusicFollowsMusicOnExceptOnTheLaunchScreen) {
    struct Case {
        const char* type;
        int music_on;
        bool plays;
    };
    // The launch screen sets its clip but leaves it alone; it also turns music back on.
    const std::vector<Case> cases{
        {"Loading", 0, true},     {"Loading", 1, false},  {"LoadingNew", 0, true},
        {"LoadingNew", 1, false}, {"Loading1", 0, false}, {"Loading1", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " MusicOn " + std::to_string(c.music_on));
        FrontEnd fe;
        fe.prefs().set_int(keys::kMusicOn, c.music_on);
        boot_screen(fe, c.type, 10);
        fe.frames(1);
        auto* audio = fe.component<AudioSource>("Screen");
        EXPECT_EQ(audio->clip, "music_loading");
        EXPECT_EQ(audio->is_playing(), c.plays);
        if (std::string(c.type) == "Loading1") {
            EXPECT_EQ(fe.prefs().get_int(keys::kMusicOn), 0) << "the launch turns music on";
        }
    }
}

TEST(LoadingTest, WhenEachScreenLetsTheNextSceneIn) {
    struct Case {
        const char* type;
        int frames;
        std::optional<double> switch_after;  ///< seconds after start; none: never
        const char* next;
    };
    const std::vector<Case> cases{
        // Frame 200 gives exactly 1.0 in single precision: 201 waits of 0.025 s.
        {"Loading", 201, 5.025, "DriverScene"},
        {"Loading", 240, 5.025, "DriverScene"},
        // Without a frame 200 the 10 s call lets the driver scene in.
        {"Loading", 200, 10.0, "DriverScene"},
        {"LoadingNew", 201, 5.025, "SelectLanguage"},
        {"LoadingNew", 240, 5.025, "SelectLanguage"},
        // The language loading screen has only its animation to move on.
        {"LoadingNew", 200, std::nullopt, nullptr},
        {"Loading1", 240, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " with " + std::to_string(c.frames) + " frames");
        FrontEnd fe;
        add_driver_scene(fe);
        boot_screen(fe, c.type, c.frames);
        fe.frames(1);
        const double started = fe.game().time().time();
        while (fe.scene() == "Screen" && fe.game().time().time() - started < 15.0) fe.frames(1);
        // A screen that can only wait for frame 200 says so when its animation is too short.
        const bool stuck = std::string(c.type) == "LoadingNew" && c.frames <= 200;
        EXPECT_EQ(fe.game().log().contains("will stay until then"), stuck);
        if (!c.switch_after) {
            EXPECT_EQ(fe.scene(), "Screen");
            continue;
        }
        EXPECT_EQ(fe.scene(), c.next);
        const double after = fe.game().time().time() - started;
        EXPECT_GE(after, *c.switch_after - 1e-6);
        EXPECT_LE(after, *c.switch_after + 2 * kFrame);
    }
}

TEST(LoadingTest, ProgressShowsPercentAndBarUpToFrame200) {
    FrontEnd fe;
    add_driver_scene(fe);
    // The driver scene takes long to load, so the screen can be seen after frame 200.
    fe.game().scenes().set_background_load_frames(100000);
    boot_screen(fe, "Loading", 240);
    fe.frames(1);
    auto* screen = fe.component<Loading>("Screen");
    auto* bar = fe.component<Image>("Bar");
    // Frame i shows at (i + 1) x 0.025 s after start.
    fe.run_for(101 * 0.025);
    EXPECT_EQ(fe.text("Percent"), "50%");
    EXPECT_FLOAT_EQ(bar->fill, 0.5f);
    EXPECT_EQ(fe.component<Image>("Animation")->picture, "splash/frame_100.png");
    fe.run_for(100 * 0.025);
    EXPECT_EQ(screen->tt, 1.0f);
    EXPECT_EQ(fe.text("Percent"), "100%");
    EXPECT_EQ(bar->fill, 1.0f);
    EXPECT_TRUE(screen->AsynObj->allow_scene_activation);
    // Frames after 200 only show while the next scene is on its way: still 100 %.
    fe.run_for(1.0);
    EXPECT_GT(screen->tt, 1.0f);
    EXPECT_EQ(fe.text("Percent"), "100%");
    EXPECT_EQ(bar->fill, 1.0f);
}

TEST(LoadingTest, LoadingScreenKeepsRunningWhileTheDriverSceneIsNotInTheGame) {
    // A game that has the loading screen but no driver walk-in.
    GameConfig config;
    config.echo_log = false;
    Game game(std::move(config));
    load_text_table(game);
    game.component_types().add<Loading>("Loading");
    game.scenes().registry().add(std::string(scene_names::kLoading), [](Game& g) {
        SceneFileLoader(g).load_file("scenes/loading.json");
    });
    ASSERT_TRUE(game.boot(scene_names::kLoading));
    game.frame(frontend_test::kFrame);
    EXPECT_TRUE(game.log().contains(
        "Scene \"DriverScene\" is not in the scene list; staying in \"Loading\""));
    EXPECT_EQ(game.shared<LoadingShared<Loading>>().levelname, "DriverScene");
    auto* screen = game.find_any("LoadingScreen")->get_component<Loading>();
    EXPECT_FALSE(screen->AsynObj);
    while (game.time().unscaled_time() < 12.0) game.frame(frontend_test::kFrame);
    EXPECT_EQ(game.scenes().active_scene_name(), "Loading");
    EXPECT_EQ(game.find_any("Percent")->get_component<Label>()->text, "100%");
    std::size_t errors = 0;
    for (const LogLine& l : game.log().lines()) errors += l.level == LogLevel::error;
    EXPECT_EQ(errors, 1u) << "the refused switch is logged once";
}

TEST(LoadingTest, LoadingScreenLeadsToTheDriverScene) {
    FrontEnd fe;
    fe.prefs().set_int(keys::kIntroLevelIsDone, 0);
    fe.boot(scene_names::kLoading);
    fe.frames(1);
    ASSERT_TRUE(fe.component<Loading>("LoadingScreen")->AsynObj);
    fe.run_for(5.0);
    EXPECT_EQ(fe.scene(), "Loading");
    EXPECT_TRUE(fe.run_until_scene(scene_names::kDriverScene, 0.2));
    EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
}

TEST(LoadingTest, FrameListIsReadFromAPatternOrAList) {
    FrontEnd fe;
    fe.boot(scene_names::kSplash);
    const auto* launch = fe.component<Loading1>("LoadingScreen");
    ASSERT_EQ(launch->morphimg.size(), 240u);
    EXPECT_EQ(launch->morphimg.front(), "splash/frame_000.png");
    EXPECT_EQ(launch->morphimg[200], "splash/frame_200.png");
    EXPECT_EQ(launch->morphimg.back(), "splash/frame_239.png");

    const std::vector<std::pair<const char*, const char*>> bad{
        {R"("splash/frame_000.png")", "expected a list of pictures"},
        {R"({"pattern": "splash/frame_###.png"})", "expected a list of pictures"},
        {R"(["splash/frame_000.png", "splash/nothing.png"])", "\"splash/nothing.png\" is missing"},
    };
    for (const auto& [field, message] : bad) {
        SCOPED_TRACE(field);
        FrontEnd other;
        nlohmann::json doc = screen_doc("Loading", 1);
        doc["objects"][0]["components"][1]["morphimg"] = nlohmann::json::parse(field);
        SceneFileLoader(other.game()).load(doc, "bad frames");
        EXPECT_TRUE(other.game().log().contains(message));
    }
}

}  // namespace
}  // namespace mr::game
