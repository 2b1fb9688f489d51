// The game's own screens drawn in a real window: the language screen and the settings
// panel in Arabic and Japanese, reached by scripts as a player would.

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <sstream>

#include "app/desktop/scene_frame.h"
#include "app/headless/runner.h"
#include "desktop/display_fixture.h"
#include "platform/game.h"
#include "platform/math.h"
#include "platform/ui.h"
#include "scenes/game_setup.h"

namespace mr::desktop {
namespace {

using testing::DisplayTest;

// Plays a script in a headless Runner, draws the game state it ends in and judges the captured
// pixels. play_and_draw() has to come first in a test, because it creates the Runner that game()
// and ink_in_label() read from. The language tests measure how much of a label's rectangle is
// covered by text, and the test ground test projects the bus to a pixel and samples the colours
// around it. Each test has its own data folder, emptied before it starts and removed when it ends.
class SceneRenderTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // For a parameterised test the name contains a slash, as in ".../Arabic", so that part
        // becomes a nested folder and each case still has its own.
        data_ = std::filesystem::temp_directory_path() /
                ("mr-scene-render-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(data_);
    }
    void TearDown() override {
        // The Runner goes before the folder it was given as its data folder, and the base class is
        // torn down last, the reverse of SetUp.
        runner_.reset();
        std::filesystem::remove_all(data_);
        DisplayTest::TearDown();
    }
    // Plays `script` headless, then draws the game's state.
    Image play_and_draw(const std::string& script, const std::string& shot) {
        headless::RunOptions o;
        o.data_dir = data_;
        o.echo_log = false;
        runner_ = std::make_unique<headless::Runner>(o, [](Game& g) { game::register_game(g); });
        std::ostringstream out, err;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. After a failed script the picture is still drawn.
        EXPECT_EQ(runner_->run_script(script, out, err), 0) << err.str();
        return draw_and_capture(SceneFrameBuilder().build(runner_->game()), shot);
    }
    Game& game() { return runner_->game(); }

    // Share of pixels inside the label `name` that differ clearly from the label's
    // background, sampled from the rectangle's corners.
    double ink_in_label(const Image& img, const std::string& name) {
        GameObject* o = game().find(name);
        EXPECT_NE(o, nullptr) << name;
        // The 0 returned here also fails the caller's minimum share.
        if (!o) return 0;
        // The rectangle is used as image pixels without scaling, so the interface and the captured
        // image must have the same size.
        const Rect r = o->get_component<Label>()->screen_rect();
        const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
        const int x1 = static_cast<int>(r.x + r.w), y1 = static_cast<int>(r.y + r.h);
        // Only the top left corner is sampled, clamped into the image for labels that hang over
        // its edge. A label whose background varies strongly would have part of it counted as ink.
        const auto* corner =
            img.at(std::clamp(x0, 0, img.width - 1), std::clamp(y0, 0, img.height - 1));
        int ink = 0, total = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) {
                const auto* p = img.at(x, y);
                ++total;
                // The differences of the three channels are added up: grey 200 on grey 240 gives
                // 120 and is not ink, black on white gives 765.
                if (std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) +
                        std::abs(p[2] - corner[2]) >
                    150)
                    ++ink;
            }
        }
        // A label with no area, or wholly outside the image, has no pixels to count and yields 0
        // instead of a division by zero.
        return total ? static_cast<double>(ink) / total : 0;
    }

    std::filesystem::path data_;
    std::unique_ptr<headless::Runner> runner_;
};

TEST_F(SceneRenderTest, LanguageScreenShowsEveryLanguageName) {
    const Image img = play_and_draw("until-scene SelectLanguage 15\nframes 2\n", "language_screen");
    // These are object names in the scene and must match it letter for letter, "ItalinText"
    // included.
    for (const char* label :
         {"USAText", "ArabicText", "JapaneseText", "FrenchText", "FinnishText", "GermanText",
          "ItalinText", "NorwegianText", "SwedishText", "DutchText"}) {
        EXPECT_GT(ink_in_label(img, label), 0.03) << label;
    }
}

TEST_F(SceneRenderTest, TestGroundShowsTheChosenBusInFrontOfTheChaseCamera) {
    const Image img =
        play_and_draw("set SelectedBusNo 1\nload TestGround\nframes 60\n", "test_ground");
    GameObject* bus = game().find_with_tag("Player");
    ASSERT_NE(bus, nullptr);
    // Where the middle of the bus lands on screen, through the same camera the frame used.
    const FrameDescription frame = SceneFrameBuilder().build(game());
    const Vec3 centre = bus->transform().position() + Vec3(0, 1.5f, 0);
    // The frame's z axis runs opposite to the game's, so z changes sign before the projection.
    const glm::vec3 at = project_to_window(frame.camera, glm::vec3(centre.x, centre.y, -centre.z),
                                           {img.width, img.height});
    ASSERT_GT(at.z, 0) << "the bus is behind the camera";
    // Checked before sampling, because the clamping below would otherwise move an off-screen point
    // to the edge and sample the wrong place.
    ASSERT_TRUE(at.x > 0 && at.x < img.width && at.y > 0 && at.y < img.height)
        << at.x << "," << at.y;
    // School-bus yellow around that point: strong red and green, little blue.
    int yellow = 0, total = 0;
    // 21 steps each way give 441 samples, so more than 110 of them must be yellow.
    for (int dy = -40; dy <= 40; dy += 4) {
        for (int dx = -40; dx <= 40; dx += 4) {
            const int x = std::clamp(static_cast<int>(at.x) + dx, 0, img.width - 1);
            const int y = std::clamp(static_cast<int>(at.y) + dy, 0, img.height - 1);
            const auto* p = img.at(x, y);
            ++total;
            if (p[0] > 170 && p[1] > 130 && p[2] < 90) ++yellow;
        }
    }
    EXPECT_GT(yellow, total / 4) << yellow << " of " << total << " samples are bus yellow";
    // And not everywhere: the top of the picture is sky.
    const auto* sky = img.at(img.width / 2, 10);
    EXPECT_GT(sky[2], sky[0]);
}

struct LanguageCase {
    const char* button;
    const char* settings_title;
};
// Test output names the case.
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.button;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from DisplayTest.
class SettingsInLanguage : public SceneRenderTest,
                           public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(SettingsInLanguage, SettingsLabelsAreDrawnInTheChosenScript) {
    const LanguageCase c = GetParam();
    const std::string script =
        std::string("until-scene SelectLanguage 15\npress ") + c.button +
        "\nuntil-scene Menu 2\npress SettingsButton\nwait 1\nexpect-label SettingsText " +
        c.settings_title + "\n";
    const Image img = play_and_draw(script, std::string("settings_") + c.button);
    for (const char* label : {"SettingsText", "Steering", "Sound", "Music", "GameBy"}) {
        EXPECT_GT(ink_in_label(img, label), 0.02) << label;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, SettingsInLanguage,
                         ::testing::Values(LanguageCase{"Arabic", "إعدادات"},
                                           LanguageCase{"Japanese", "設定"}),
                         [](const auto& info) { return std::string(info.param.button); });

}  // namespace
}  // namespace mr::desktop
