#include "app/desktop/render_scale.h"

#include <algorithm>

namespace mr::desktop {

RenderScaleGovernor::RenderScaleGovernor(double budget_ms, bool vsync)
    : budget_ms_(budget_ms > 0.0 ? budget_ms : 1000.0 / 60.0), vsync_(vsync) {
    frames_.reserve(kWindow);
}

float RenderScaleGovernor::update(double frame_ms) {
    frames_.push_back(frame_ms);
    if (frames_.size() < kWindow) return scale();
    const auto middle = frames_.begin() + static_cast<std::ptrdiff_t>(frames_.size() / 2);
    std::nth_element(frames_.begin(), middle, frames_.end());
    const double median = *middle;
    frames_.clear();

    // A scale found too slow is tried again after a while: what made it slow (another
    // program busy, a heavy part of the level) may have passed.
    if (slowest_too_slow_ >= 0 && ++windows_since_too_slow_ >= kRetryWindows)
        slowest_too_slow_ = -1;
    const double too_slow = budget_ms_ * (vsync_ ? 1.25 : 1.0);
    if (median > too_slow) {
        slowest_too_slow_ = std::max(slowest_too_slow_, static_cast<int>(step_));
        windows_since_too_slow_ = 0;
        // Down at least one step, and on to the first whose pixels fit the budget if the
        // whole frame cost were fill (it is not quite: the next measurement corrects).
        const double now = kSteps[step_];
        while (step_ + 1 < kSteps.size()) {
            ++step_;
            const double shrink = kSteps[step_] / now;
            if (median * shrink * shrink <= budget_ms_ * 0.85) break;
        }
    } else if (!vsync_ && step_ > 0 && static_cast<int>(step_) - 1 > slowest_too_slow_) {
        // Software GL is fill-bound: the cost grows with the pixels drawn.
        const double grow = static_cast<double>(kSteps[step_ - 1]) / kSteps[step_];
        if (median * grow * grow < budget_ms_ * 0.7) --step_;
    }
    return scale();
}

void RenderScaleGovernor::reset() {
    step_ = 0;
    slowest_too_slow_ = -1;
    windows_since_too_slow_ = 0;
    frames_.clear();
}

}  // namespace mr::desktop
