// _boost (pulsing alpha) and arrowrotate (spinning marker).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "level/arrowrotate.h"
#include "level/boost.h"
#include "level_components_fixture.h"
#include "platform/render_components.h"

namespace mr::game {
namespace {

using testing::kFrame;
using testing::LevelTest;

class BoostTest : public LevelTest {
protected:
    BoostTest() {
        renderer.color = {0.2f, 0.4f, 0.6f, 1.0f};
        boost.Timerepeat = 3.0f;
    }
    GameObject& marker = object("Glow");
    MeshRenderer& renderer = marker.add_component<MeshRenderer>();
    _boost& boost = marker.add_component<_boost>();
};

TEST_F(BoostTest, AlphaSwingsBetweenItsBounds) {
    frames(1);
    EXPECT_FLOAT_EQ(boost.FadeMax, 2.0f);
    // The first frame writes the alpha of the starting phase: (2 / 2) / 3.
    EXPECT_NEAR(renderer.color.a, 1.0f / 3.0f, 1e-5f);

    float lo = 1, hi = 0, fade_lo = 10, fade_hi = 0;
    int turns = 0;
    bool falling = true;
    float last = renderer.color.a;
    for (int i = 0; i < 300; ++i) {  // 5 s: about six full swings of 0.78 s
        frames(1);
        const float a = renderer.color.a;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        fade_lo = std::min(fade_lo, boost.FadeTime);
        fade_hi = std::max(fade_hi, boost.FadeTime);
        if (a != last && (a < last) != falling) {
            falling = a < last;
            ++turns;
        }
        last = a;
    }
    // Phase 1 .. 4.9 over FadeMax 2 and Timerepeat 3, give or take one frame's step (1/6).
    const float step = static_cast<float>(kFrame) * 10.0f;
    EXPECT_NEAR(lo, 0.5f / 3.0f, step / 2 / 3 + 1e-4f);
    EXPECT_NEAR(hi, 2.45f / 3.0f, step / 2 / 3 + 1e-4f);
    EXPECT_NEAR(fade_lo, 1.0f, step + 1e-4f);
    EXPECT_NEAR(fade_hi, 4.9f, step + 1e-4f);
    EXPECT_GE(turns, 10);
    EXPECT_FLOAT_EQ(renderer.color.r, 0.2f);
    EXPECT_FLOAT_EQ(renderer.color.g, 0.4f);
    EXPECT_FLOAT_EQ(renderer.color.b, 0.6f);
}

TEST_F(BoostTest, AlphaClampsAtOpaqueWhenThePhaseOutrunsTimerepeat) {
    boost.Timerepeat = 1.0f;  // any phase above FadeMax is fully opaque
    float hi = 0;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        hi = std::max(hi, renderer.color.a);
    }
    EXPECT_FLOAT_EQ(hi, 1.0f);
}

TEST_F(BoostTest, ZeroFadeTimeLeavesTheAlphaAlone) {
    boost.FadeTime = 0.0f;
    renderer.color.a = 0.7f;
    frames(60);
    EXPECT_FLOAT_EQ(renderer.color.a, 0.7f);
}

class ArrowRotateTest : public LevelTest {};

TEST_F(ArrowRotateTest, TurnsFiveDegreesAFrameAboutItsOwnYWhateverTheFrameTime) {
    GameObject& arrow = object("Arrow");
    arrow.transform().set_euler_angles({0, 0, 90});  // lying on its side: own y is world -x
    arrow.add_component<arrowrotate>();
    frames(1);
    const Vec3 up = arrow.transform().up();
    const Vec3 forward = arrow.transform().forward();
    frames(6);
    frames(6, 1.0 / 20.0);  // slower frames turn it no slower per frame
    EXPECT_NEAR(glm::length(arrow.transform().up() - up), 0.0f, 1e-4f);
    const float turned = glm::degrees(
        std::acos(std::clamp(glm::dot(forward, arrow.transform().forward()), -1.0f, 1.0f)));
    EXPECT_NEAR(turned, 60.0f, 1e-2f);
}

}  // namespace
}  // namespace mr::game
