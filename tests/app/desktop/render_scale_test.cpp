// The automatic render scale: steps down when frames run over the budget, back up when the
// larger view would fit with room to spare, and not soon again to a scale found too slow.

#include "app/desktop/render_scale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mr::desktop {
namespace {

constexpr double kBudget = 1000.0 / 60.0;

// Feeds `frames` frames, each costing `cost(scale)` milliseconds at the scale in use.
template <typename Cost>
float run(RenderScaleGovernor& g, std::size_t frames, Cost cost) {
    for (std::size_t i = 0; i < frames; ++i) g.update(cost(g.scale()));
    return g.scale();
}

// A fill-bound frame: `fixed` ms plus `fill` ms for the whole window's pixels.
auto fill_bound(double fixed, double fill) {
    return [=](float s) { return fixed + fill * static_cast<double>(s) * s; };
}

TEST(RenderScaleGovernor, SettlesOnTheLargestScaleThatKeepsTheRate) {
    struct Case {
        const char* name;
        double fixed, fill;
        float expected;
    };
    const std::vector<Case> cases{
        {"fast machine stays at full scale", 2.0, 8.0, 1.0f},
        {"a little slow steps one down", 2.0, 17.0, 0.85f},
        {"small machine goes far down", 4.0, 30.0, 0.6f},
        {"slower than the smallest stays there", 20.0, 30.0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderScaleGovernor g(kBudget, false);
        EXPECT_EQ(run(g, 20 * RenderScaleGovernor::kWindow, fill_bound(c.fixed, c.fill)),
                  c.expected);
        const double settled = fill_bound(c.fixed, c.fill)(g.scale());
        if (c.expected > RenderScaleGovernor::kSteps.back()) {
            EXPECT_LE(settled, kBudget);
        }
    }
}

TEST(RenderScaleGovernor, DecidesOnTheMedianOfAWindowOfFrames) {
    RenderScaleGovernor g(kBudget, false);
    // One long frame in each window (a scene load, a stall) changes nothing.
    for (int w = 0; w < 5; ++w) {
        g.update(200.0);
        run(g, RenderScaleGovernor::kWindow - 1, [](float) { return 10.0; });
    }
    EXPECT_EQ(g.scale(), 1.0f);
    // A slow window only takes effect once it is full.
    run(g, RenderScaleGovernor::kWindow - 1, [](float) { return 30.0; });
    EXPECT_EQ(g.scale(), 1.0f);
    g.update(30.0);
    EXPECT_LT(g.scale(), 1.0f);
}

TEST(RenderScaleGovernor, StepsBackUpWhenTheWorkGetsLighterButNotSoonToAScaleFoundTooSlow) {
    RenderScaleGovernor g(kBudget, false);
    run(g, 10 * RenderScaleGovernor::kWindow, fill_bound(2.0, 40.0));
    const float low = g.scale();
    ASSERT_LT(low, 0.7f);
    // Lighter work: up again, but 1.0 (too slow before) stays out of reach for a while...
    EXPECT_EQ(run(g, 10 * RenderScaleGovernor::kWindow, fill_bound(1.0, 5.0)), 0.85f);
    // ...and is tried again once kRetryWindows windows have passed since.
    EXPECT_EQ(run(g, RenderScaleGovernor::kRetryWindows * RenderScaleGovernor::kWindow,
                  fill_bound(1.0, 5.0)),
              1.0f);
    // A fresh start forgets at once.
    run(g, 10 * RenderScaleGovernor::kWindow, fill_bound(2.0, 40.0));
    g.reset();
    EXPECT_EQ(g.scale(), 1.0f);
    EXPECT_EQ(run(g, 3 * RenderScaleGovernor::kWindow, fill_bound(1.0, 5.0)), 1.0f);
}

TEST(RenderScaleGovernor, WithVsyncOnlyMissedRefreshesStepDown) {
    RenderScaleGovernor g(kBudget, true);
    // Keeping up with vsync measures about one refresh per frame: no change.
    EXPECT_EQ(run(g, 10 * RenderScaleGovernor::kWindow, [](float) { return kBudget * 1.05; }),
              1.0f);
    // Missing refreshes (two per frame) steps down.
    run(g, RenderScaleGovernor::kWindow, [](float) { return kBudget * 2.0; });
    const float low = g.scale();
    EXPECT_LT(low, 1.0f);
    // Light frames never show headroom under vsync: no step up on a guess.
    EXPECT_EQ(run(g, 10 * RenderScaleGovernor::kWindow, [](float) { return kBudget; }), low);
}

}  // namespace
}  // namespace mr::desktop
