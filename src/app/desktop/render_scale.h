#pragma once
// The automatic render scale: how large the 3D view is drawn, chosen from the measured
// frame time so that a small machine (software GL is fill-bound) keeps the display's rate.
// The interface is always drawn at full size; see Renderer::set_render_scale().

#include <array>
#include <cstddef>
#include <vector>

namespace mr::desktop {

class RenderScaleGovernor {
public:
    /// The scales it steps through, largest first.
    static constexpr std::array<float, 5> kSteps{1.0f, 0.85f, 0.7f, 0.6f, 0.5f};
    /// Frames measured before each decision (the median of them decides).
    static constexpr std::size_t kWindow = 30;
    /// Windows after which a scale found too slow may be tried again (about 10 s at 60 Hz).
    static constexpr int kRetryWindows = 20;

    /// `budget_ms`: the time a frame may take (one display refresh). `vsync`: whether the
    /// swap waits for the display, so that a frame that keeps up measures about the whole
    /// budget and shows no headroom.
    RenderScaleGovernor(double budget_ms, bool vsync);

    /// Takes the work time of one frame drawn at scale(), in milliseconds (the time from
    /// the frame's start to the next, less any sleep of the frame limiter); returns the
    /// scale for the next frame.
    ///
    /// After kWindow frames: a median over the budget (over 1.25 budgets with vsync, where
    /// a missed refresh costs a whole one) steps down, at least one step and on to the
    /// first step whose pixels would bring it under 0.85 budgets; a median that, grown with the
    /// pixels of the next larger step, stays under 0.7 budgets steps up (never with vsync,
    /// and not back to a step found too slow within the last kRetryWindows windows). Each
    /// step starts a fresh measurement.
    float update(double frame_ms);
    float scale() const { return kSteps[step_]; }
    /// Starts measuring afresh at full scale (the window was resized, a new scene).
    void reset();

private:
    double budget_ms_;
    bool vsync_;
    std::size_t step_ = 0;
    // The smallest scale (largest step) measured too slow; every larger one is too slow as
    // well. -1: none yet.
    int slowest_too_slow_ = -1;
    int windows_since_too_slow_ = 0;
    std::vector<double> frames_;
};

}  // namespace mr::desktop
