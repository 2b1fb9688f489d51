// The game's own screens drawn in a real window: the language screen and the settings
// panel in Arabic and Japanese, reached by scripts as a player would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include "app/desktop/display_fixture.h"
#include "app/desktop/scene_frame.h"
#include "app/headless/runner.h"
#include "level/camera_manager.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/ui.h"
#include "scenes/game_setup.h"

namespace mr::desktop {
namespace {

using testing::DisplayTest;

class SceneRenderTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        data_ = std::filesystem::temp_directory_path() /
                ("mr-scene-render-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(data_);
    }
    void TearDown() override {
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
        EXPECT_EQ(runner_->run_script(script, out, err), 0) << err.str();
        return draw_and_capture(SceneFrameBuilder().build(runner_->game()), shot);
    }
    Game& game() { return runner_->game(); }

    // Share of pixels inside the label `name` that differ clearly from the label's
    // background, sampled from the rectangle's corners.
    double ink_in_label(const Image& img, const std::string& name) {
        GameObject* o = game().find(name);
        EXPECT_NE(o, nullptr) << name;
        if (!o) return 0;
        const Rect r = o->get_component<Label>()->screen_rect();
        const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
        const int x1 = static_cast<int>(r.x + r.w), y1 = static_cast<int>(r.y + r.h);
        const auto* corner =
            img.at(std::clamp(x0, 0, img.width - 1), std::clamp(y0, 0, img.height - 1));
        int ink = 0, total = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) {
                const auto* p = img.at(x, y);
                ++total;
                if (std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) +
                        std::abs(p[2] - corner[2]) >
                    150)
                    ++ink;
            }
        }
        return total ? static_cast<double>(ink) / total : 0;
    }

    std::filesystem::path data_;
    std::unique_ptr<headless::Runner> runner_;
};

TEST_F(SceneRenderTest, LanguageScreenShowsEveryLanguageName) {
    const Image img = play_and_draw("until-scene SelectLanguage 15\nframes 2\n", "language_screen");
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
    const glm::vec3 at = project_to_window(frame.camera, glm::vec3(centre.x, centre.y, -centre.z),
                                           {img.width, img.height});
    ASSERT_GT(at.z, 0) << "the bus is behind the camera";
    ASSERT_TRUE(at.x > 0 && at.x < img.width && at.y > 0 && at.y < img.height)
        << at.x << "," << at.y;
    // School-bus yellow around that point: strong red and green, little blue.
    int yellow = 0, total = 0;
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

// Pixels of `rect` (reference pixels, drawn 1:1 at 1280 x 800) that differ clearly between
// two pictures, as a share of the rectangle.
double changed_share(const Image& a, const Image& b, const Rect& rect) {
    int changed = 0, total = 0;
    for (int y = std::max(0, static_cast<int>(rect.y));
         y < std::min(a.height, static_cast<int>(rect.y + rect.h)); ++y) {
        for (int x = std::max(0, static_cast<int>(rect.x));
             x < std::min(a.width, static_cast<int>(rect.x + rect.w)); ++x) {
            const auto* p = a.at(x, y);
            const auto* q = b.at(x, y);
            ++total;
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60)
                ++changed;
        }
    }
    return total ? static_cast<double>(changed) / total : 0;
}

TEST_F(SceneRenderTest, OnScreenSteeringWheelIsDrawnTurnedAsFarAsTheBusSteers) {
    // Take the top of the wheel (centre 180, 630) and drag it a quarter turn clockwise.
    std::string script =
        // The launch screen writes the control type at its start: choose it after that.
        "frames 2\nset SelectedBusNo 1\nset ControltypeSelected 2\nload TestGround\nframes 30\n"
        "pointer-down 180 530\n";
    for (int i = 1; i <= 10; ++i) {
        const float a = glm::radians(-90.0f + 9.0f * static_cast<float>(i));
        script += "pointer-move " + std::to_string(180 + 100 * std::cos(a)) + " " +
                  std::to_string(630 + 100 * std::sin(a)) + "\n";
    }
    script += "frames 1\n";
    const Image turned = play_and_draw(script, "steering_wheel_turned");
    GameObject* wheel = game().find_any("SteeringWheel");
    ASSERT_NE(wheel, nullptr);
    ASSERT_TRUE(wheel->active_in_hierarchy());
    auto* image = wheel->get_component<mr::Image>();

    FrameDescription frame = SceneFrameBuilder().build(game());
    UiQuad* quad = nullptr;
    for (UiItem& item : frame.ui) {
        if (auto* q = std::get_if<UiQuad>(&item); q && q->texture == image->picture) quad = q;
    }
    ASSERT_NE(quad, nullptr);
    // Turned clockwise on screen by about the quarter turn the finger made.
    EXPECT_NEAR(quad->rotation_degrees, 90.0f, 3.0f);

    // Drawn upright, the picture would differ clearly inside the wheel's square.
    quad->rotation_degrees = 0;
    const Image upright = draw_and_capture(frame, "steering_wheel_upright");
    EXPECT_GT(changed_share(turned, upright, image->screen_rect()), 0.1);
}

// Bounding box, in window pixels, of where two pictures differ clearly.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
Box difference(const Image& a, const Image& b) {
    Box box;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const auto* p = a.at(x, y);
            const auto* q = b.at(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 60)
                continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x);
            box.y1 = std::max(box.y1, y);
        }
    }
    return box;
}

struct WindowShape {
    const char* name;
    int width, height;
};

void PrintTo(const WindowShape& c, std::ostream* os) {
    *os << c.name;
}

class MenuInWindowShape : public SceneRenderTest,
                          public ::testing::WithParamInterface<WindowShape> {
protected:
    // The frame without the items drawn for object `name` (its picture or its text).
    static FrameDescription without(FrameDescription frame, const std::string& match) {
        std::erase_if(frame.ui, [&](const UiItem& item) {
            if (const auto* q = std::get_if<UiQuad>(&item)) return q->texture == match;
            if (const auto* t = std::get_if<TextItem>(&item)) return t->text == match;
            return false;
        });
        return frame;
    }
};

TEST_P(MenuInWindowShape, RoundButtonsStayRoundAndLabelsStayInTheirButtons) {
    const WindowShape shape = GetParam();
    window_->set_size(shape.width, shape.height);
    for (int i = 0; i < 20 && window_->drawable_size() != glm::ivec2(shape.width, shape.height);
         ++i)
        window_->poll_events();
    ASSERT_EQ(window_->drawable_size(), glm::ivec2(shape.width, shape.height));
    play_and_draw("load Menu\nframes 3\npress ClaimBtn\nwait 2\nframes 30\n", "menu_before_resize");
    // The game's screen is the window's game viewport, as in the window loop.
    const ReferenceRect vp = game_viewport(window_->drawable_size());
    game().set_screen_size(static_cast<int>(vp.width), static_cast<int>(vp.height));
    runner_->game().frame(headless::Runner::kFrameTime);
    const FrameDescription frame = SceneFrameBuilder().build(game());
    const Image menu = draw_and_capture(frame, std::string("menu_") + shape.name);

    // The round play button: as wide as it is high on screen.
    const Box play = difference(menu, draw_and_capture(without(frame, "ui/button_play.png"),
                                                       std::string("menu_no_play_") + shape.name));
    ASSERT_FALSE(play.empty());
    // (Its drop shadow makes the picture a little taller than wide: 5 % leeway.)
    EXPECT_NEAR(static_cast<double>(play.width()) / play.height(), 1.0, 0.05)
        << play.width() << " x " << play.height() << ": the play button is drawn as an oval";

    // "More games" stays inside its button.
    const Box button =
        difference(menu, draw_and_capture(without(frame, "ui/button_generic.png"),
                                          std::string("menu_no_more_") + shape.name));
    const Box text = difference(menu, draw_and_capture(without(frame, "More games"),
                                                       std::string("menu_no_text_") + shape.name));
    ASSERT_FALSE(button.empty());
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.x0, button.x0);
    EXPECT_LE(text.x1, button.x1);
    EXPECT_GE(text.y0, button.y0);
    EXPECT_LE(text.y1, button.y1);
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuInWindowShape,
                         ::testing::Values(WindowShape{"Square700", 700, 700},
                                           WindowShape{"Wide1920x1080", 1920, 1080},
                                           WindowShape{"Reference1280x800", 1280, 800}),
                         [](const auto& info) { return std::string(info.param.name); });

// Share of the pixels of a band of rows (fractions of the height) that `test` accepts.
template <typename Test>
double share_in_rows(const Image& img, double from, double to, Test test) {
    int hits = 0, total = 0;
    for (int y = static_cast<int>(img.height * from); y < static_cast<int>(img.height * to);
         y += 2) {
        for (int x = 0; x < img.width; x += 2) {
            ++total;
            if (test(img.at(x, y))) ++hits;
        }
    }
    return total ? static_cast<double>(hits) / total : 0;
}
bool bus_yellow(const std::uint8_t* p) {
    return p[0] > 150 && p[1] > 110 && p[2] < 90;
}
// The cab's plastics: dark to mid grey, without colour.
bool cab_grey(const std::uint8_t* p) {
    return p[0] < 140 && std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 25;
}

class BusViews : public SceneRenderTest, public ::testing::WithParamInterface<int> {
protected:
    Image view(int mode, const std::string& shot) {
        play_and_draw("frames 2\nset SelectedBusNo " + std::to_string(GetParam()) +
                          "\nload TestGround\nframes 30\n",
                      shot + "_chase");
        auto* cameras = game::CameraManager::find(game());
        EXPECT_NE(cameras, nullptr);
        if (!cameras) return {};
        cameras->SetCameraMode(mode);
        EXPECT_EQ(cameras->shownView(), mode);
        for (int i = 0; i < 3; ++i) game().frame(headless::Runner::kFrameTime);
        return draw_and_capture(SceneFrameBuilder().build(game()), shot);
    }
};

TEST_P(BusViews, CockpitShowsTheDashboardWithTheRoadAhead) {
    const Image img = view(2, "cockpit_bus" + std::to_string(GetParam()));
    // The lower part of the picture is the dashboard and the wheel, not bonnet paint;
    // above it the windscreen shows the sky.
    EXPECT_GT(share_in_rows(img, 0.85, 1.0, cab_grey), 0.5);
    EXPECT_LT(share_in_rows(img, 0.0, 1.0, bus_yellow), 0.15);
    EXPECT_GT(share_in_rows(img, 0.0, 0.3, [](const std::uint8_t* p) { return p[2] > p[0] + 20; }),
              0.3)
        << "no sky through the windscreen";
}

TEST_P(BusViews, WheelViewShowsTheFrontWheelAndTheRoad) {
    const Image img = view(3, "wheel_view_bus" + std::to_string(GetParam()));
    // The bus's side takes at most a fifth of the picture; there is sky above and road
    // or grass below, and the black tyre is in sight.
    EXPECT_LT(share_in_rows(img, 0.0, 1.0, bus_yellow), 0.2);
    EXPECT_GT(share_in_rows(img, 0.0, 0.25, [](const std::uint8_t* p) { return p[2] > p[0] + 20; }),
              0.3);
    EXPECT_GT(
        share_in_rows(img, 0.3, 1.0,
                      [](const std::uint8_t* p) { return p[0] < 25 && p[1] < 25 && p[2] < 25; }),
        0.005)
        << "no tyre in sight";
}

INSTANTIATE_TEST_SUITE_P(EveryBus, BusViews, ::testing::Range(1, 9),
                         [](const auto& info) { return "Bus" + std::to_string(info.param); });

struct LanguageCase {
    const char* button;
    const char* settings_title;
};
// Test output names the case.
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.button;
}

class SettingsInLanguage : public SceneRenderTest,
                           public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(SettingsInLanguage, SettingsLabelsAreDrawnInTheChosenScript) {
    const LanguageCase c = GetParam();
    const std::string script =
        std::string("until-scene SelectLanguage 15\npress ") + c.button +
        "\nuntil-scene Menu 2\nframes 1\npress ClaimBtn\nwait 2\npress SettingsButton\nwait 1\n"
        "expect-label SettingsText " +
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
