// Animated buttons: each animation type's halves, hold and pause on the tweens, the
// random pick and random pauses, single shots, stopping (also a target's tweens), hiding
// halfway through a move, and a bad animation type in the scene file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "frontend/button_anims.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace mr::game {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class ButtonAnimsTest : public ::testing::Test {
protected:
    ButtonAnimsTest() : game(config()) {
        game.scenes().registry().add("Empty", [](Game&) {});
        game.boot("Empty");
        canvas = &game.create_object("Canvas");
        canvas->add_component<Canvas>();
        button = &game.create_object("Play", canvas);
        button->add_component<Image>();
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }

    /// A ButtonAnims on the button, started by itself after the default 0.3 s.
    ButtonAnims& add(AnimType type, float amount, float time = 1.0f, float pause = 1.0f) {
        ButtonAnims& a = button->add_component<ButtonAnims>();
        a.TargetAnim = type;
        a.Amount = amount;
        a.TargetTime = time;
        a.WaitTimeToLoop = pause;
        a.IsDefault = true;
        return a;
    }
    /// Runs the first frame (the component wakes and its chain starts); the times below
    /// count from there.
    void begin() {
        game.frame(kFrame);
        t0 = game.time().time();
    }
    /// Runs frames until `seconds` after begin().
    void run_to(double seconds) {
        while (game.time().time() < t0 + seconds - 1e-9) game.frame(kFrame);
    }

    Game game;
    GameObject* canvas = nullptr;
    GameObject* button = nullptr;
    double t0 = 0;
};

float z_angle(const GameObject& o) {
    return std::remainder(o.transform().local_euler_angles().z, 360.0f);
}

TEST_F(ButtonAnimsTest, EachTypeRunsItsHalvesHoldAndPauseOnTheTweens) {
    struct Sample {
        double at;
        float value;
    };
    struct Case {
        const char* name;
        AnimType type;
        float amount;
        bool euler;
        std::function<float(const GameObject&)> read;
        float tolerance;
        std::vector<Sample> samples;
    };
    const auto scale_x = [](const GameObject& o) { return o.transform().local_scale().x; };
    const auto pos_x = [](const GameObject& o) { return o.transform().local_position().x; };
    const auto pos_y = [](const GameObject& o) { return o.transform().local_position().y; };
    // TargetTime 1, pause 1, first repeat at 0.3 s: the first half to 0.8 s, the hold to
    // 0.85 s, the second half to 1.35 s, the next repeat at 0.85 + 0.5 + 1 = 2.35 s.
    const std::vector<Sample> there_and_back = {{0.2, 0},    {0.55, 0.5f}, {0.82, 1},
                                                {1.1, 0.5f}, {2.3, 0},     {2.6, 0.5f}};
    const auto scaled = [&](float at_rest, float amplitude) {
        std::vector<Sample> out;
        for (const Sample& s : there_and_back) out.push_back({s.at, at_rest + amplitude * s.value});
        return out;
    };
    const Case cases[] = {
        {"zoom in and out", AnimType::ZOOMINOUT, 0.1f, false, scale_x, 0.01f, scaled(1, -0.1f)},
        {"up and down", AnimType::UPDOWN, 10, false, pos_y, 0.8f, scaled(0, 10)},
        {"left and right", AnimType::LEFTRIGHT, 10, false, pos_x, 0.8f, scaled(0, 10)},
        {"rock", AnimType::ROTATE, 10, true, z_angle, 0.8f, scaled(0, 10)},
        {"rock back the other way", AnimType::ROTATE, -10, true, z_angle, 0.8f, scaled(0, -10)},
        // A punch over the whole time that settles back at 1.3 s; the next one 0.5 + 1 s
        // after the first began. Its peak is an eighth of the way in.
        {"bounce",
         AnimType::BOUNCE,
         10,
         false,
         pos_y,
         1.5f,
         {{0.2, 0}, {0.425, 8.75f}, {1.5, 0}, {1.75, 0}, {1.925, 8.75f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->transform().set_local_position({0, 0, 0});
        button->transform().set_local_euler_angles({0, 0, 0});
        button->transform().set_local_scale({1, 1, 1});
        ButtonAnims& a = add(c.type, c.amount);
        a.RotateEulerAngles = c.euler;
        begin();
        for (const Sample& s : c.samples) {
            run_to(s.at);
            EXPECT_NEAR(c.read(*button), s.value, c.tolerance) << "at " << s.at << " s";
        }
        game.destroy(a);
        game.frame(kFrame);
        game.tweens().stop_all(*button);
        game.frame(kFrame);
    }
}

TEST_F(ButtonAnimsTest, PopUpSquashesItsOwnObjectEvenWithATarget) {
    GameObject& picture = game.create_object("Picture", button);
    picture.transform().set_local_scale({2, 2, 1});
    ButtonAnims& a = add(AnimType::POPUPEFFECT, 0.2f);
    a.TargetObj = &picture;
    begin();
    run_to(0.29);
    EXPECT_EQ(button->transform().local_scale(), Vec3(1, 1, 1));
    // Starts squashed (x 0.8, y 1.2) and springs back over the whole time.
    float widest_y = 0, narrowest_x = 2;
    while (game.time().time() < t0 + 0.4) {
        game.frame(kFrame);
        widest_y = std::max(widest_y, button->transform().local_scale().y);
        narrowest_x = std::min(narrowest_x, button->transform().local_scale().x);
    }
    EXPECT_GT(widest_y, 1.1f);
    EXPECT_LT(narrowest_x, 0.9f);
    run_to(1.32);
    EXPECT_NEAR(button->transform().local_scale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(button->transform().local_scale().y, 1.0f, 1e-4f);
    // The next pop TargetTime + pause after the first: at 2.3 s.
    run_to(2.28);
    EXPECT_NEAR(button->transform().local_scale().y, 1.0f, 1e-4f);
    run_to(2.34);
    EXPECT_GT(button->transform().local_scale().y, 1.05f);
    EXPECT_EQ(picture.transform().local_scale(), Vec3(2, 2, 1));
}

TEST_F(ButtonAnimsTest, TheRandomPickMovesOneWayOrTheOtherAndAlwaysComesBack) {
    add(AnimType::LEFTRIGHTORUPDOWN, 10, 0.2f, 0.2f);
    begin();
    // Repeats start at 0.3 s and every 0.15 + 0.1 + 0.2 = 0.45 s after: sample each one's
    // widest point (the hold) and its rest just before the next.
    int ups = 0, sideways = 0;
    for (int k = 0; k < 40; ++k) {
        const double start = 0.3 + 0.45 * k;
        run_to(start + 0.12);
        const Vec3 p = button->transform().local_position();
        EXPECT_TRUE((std::abs(p.x - 10) < 0.5f && std::abs(p.y) < 1e-4f) ||
                    (std::abs(p.y - 10) < 0.5f && std::abs(p.x) < 1e-4f))
            << "repeat " << k << " at " << p.x << ", " << p.y;
        ups += p.y > 5;
        sideways += p.x > 5;
        run_to(start + 0.42);
        EXPECT_NEAR(button->transform().local_position().x, 0, 1e-3f) << "repeat " << k;
        EXPECT_NEAR(button->transform().local_position().y, 0, 1e-3f) << "repeat " << k;
    }
    EXPECT_GT(ups, 5);
    EXPECT_GT(sideways, 5);
}

// The times at which the button began to shrink, over `seconds`.
std::vector<double> shrink_starts(Game& game, GameObject& button, double seconds) {
    std::vector<double> out;
    float last = button.transform().local_scale().x;
    const double end = game.time().time() + seconds;
    while (game.time().time() < end) {
        game.frame(kFrame);
        const float now = button.transform().local_scale().x;
        if (now < last && std::abs(last - 1.0f) < 1e-5f) out.push_back(game.time().time());
        last = now;
    }
    return out;
}

TEST_F(ButtonAnimsTest, ASingleShotRunsOnceAfterTheDefaultWait) {
    ButtonAnims& a = add(AnimType::ZOOMINOUT, 0.1f);
    a.SingleShot = true;
    begin();
    const std::vector<double> starts = shrink_starts(game, *button, 10);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NEAR(starts[0] - t0, 0.3, 1.5 * kFrame);
    EXPECT_EQ(button->transform().local_scale(), Vec3(1, 1, 1));
    EXPECT_EQ(game.tweens().size(), 0u);
}

TEST_F(ButtonAnimsTest, RandomPausesLieBetweenThePauseAndTenTimesIt) {
    ButtonAnims& a = add(AnimType::ZOOMINOUT, 0.1f, 0.2f, 2.0f);
    a.LoopAtRandom = true;
    begin();
    const std::vector<double> starts = shrink_starts(game, *button, 400);
    ASSERT_GT(starts.size(), 20u);
    double shortest = 1e9, longest = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // Between two starts: the first half and hold (0.15 s), the second half (0.1 s),
        // then the pause.
        const double pause = starts[i] - starts[i - 1] - 0.25;
        shortest = std::min(shortest, pause);
        longest = std::max(longest, pause);
    }
    EXPECT_GE(shortest, 2.0 - 2 * kFrame);
    EXPECT_LE(longest, 20.0 + 2 * kFrame);
    // Drawn afresh for every repeat, over the whole span.
    EXPECT_LT(shortest, 6.0);
    EXPECT_GT(longest, 14.0);
}

TEST_F(ButtonAnimsTest, StopBeforeARepeatEndsTheChainUntilStartedAgain) {
    ButtonAnims& a = add(AnimType::ZOOMINOUT, 0.1f);
    begin();
    run_to(0.1);
    a.StopAnim();
    EXPECT_TRUE(a.shouldStopAnim);
    run_to(3);
    EXPECT_EQ(button->transform().local_scale(), Vec3(1, 1, 1));
    EXPECT_FALSE(a.shouldStopAnim);  // the repeat that did not run cleared it
    a.StartAnim(0.5f);
    run_to(3.5 + 0.25);
    EXPECT_NEAR(button->transform().local_scale().x, 0.95f, 0.01f);
}

TEST_F(ButtonAnimsTest, StopHoldsATargetWhereItStands) {
    GameObject& picture = game.create_object("Picture", button);
    struct Case {
        const char* name;
        AnimType type;
        std::function<float()> read;
    };
    const Case cases[] = {
        {"zoom", AnimType::ZOOMINOUT, [&] { return picture.transform().local_scale().x; }},
        {"sway", AnimType::LEFTRIGHT, [&] { return picture.transform().local_position().x; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picture.transform().set_local_scale({1, 1, 1});
        picture.transform().set_local_position({0, 0, 0});
        ButtonAnims& a = add(c.type, 0.1f);
        a.TargetObj = &picture;
        begin();
        run_to(0.55);  // halfway through the first half
        const float held = c.read();
        ASSERT_NE(held, c.type == AnimType::ZOOMINOUT ? 1.0f : 0.0f);
        a.StopAnim();
        EXPECT_EQ(game.tweens().count(picture), 0u);
        run_to(0.8);
        EXPECT_FLOAT_EQ(c.read(), held);
        game.destroy(a);
        game.frame(kFrame);
        game.tweens().stop_all(picture);
    }
}

TEST_F(ButtonAnimsTest, HiddenHalfwayTheButtonRestsAndStartsAfreshWhenShown) {
    button->transform().set_local_position({100, 50, 0});
    add(AnimType::LEFTRIGHT, 20);
    begin();
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        run_to(0.55);  // halfway right
        ASSERT_GT(button->transform().local_position().x, 105.0f);
        button->set_active(false);
        game.frame(kFrame);
        EXPECT_EQ(button->transform().local_position(), Vec3(100, 50, 0));
        EXPECT_EQ(game.tweens().count(*button), 0u);
        game.frame(kFrame);
        EXPECT_EQ(button->transform().local_position(), Vec3(100, 50, 0));
        button->set_active(true);
        begin();
    }
    run_to(2);  // a whole repeat: back where the scene put it
    EXPECT_NEAR(button->transform().local_position().x, 100, 1e-3f);
}

TEST_F(ButtonAnimsTest, AnUnknownTypeInTheSceneFileIsLoggedAndZooms) {
    register_engine_components(game.component_types());
    game.component_types().add<ButtonAnims>("ButtonAnims");
    const auto doc = nlohmann::json::parse(R"({"objects": [
        {"name": "Odd", "components": [
            {"type": "ButtonAnims", "TargetAnim": 9, "Amount": 0.1, "IsDefault": true}]}]})");
    ASSERT_TRUE(SceneFileLoader(game).load(doc, "test"));
    bool logged = false;
    for (const LogLine& l : game.log().lines())
        logged |= l.level == LogLevel::error && l.text.find("TargetAnim") != std::string::npos;
    EXPECT_TRUE(logged);
    GameObject* odd = game.find("Odd");
    ASSERT_NE(odd, nullptr);
    ASSERT_NE(odd->get_component<ButtonAnims>(), nullptr);
    EXPECT_EQ(odd->get_component<ButtonAnims>()->TargetAnim, AnimType::ZOOMINOUT);
    begin();
    run_to(0.55);
    EXPECT_NEAR(odd->transform().local_scale().x, 0.95f, 0.01f);
}

}  // namespace
}  // namespace mr::game
