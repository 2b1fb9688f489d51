#pragma once
// Frame pacing for the interactive window when the driver refuses vsync: without it the
// loop would draw as fast as it can and keep a core busy for frames nobody sees.

#include <chrono>

namespace mr::desktop {

/// Sleeps a loop down to a steady frame rate.
class FrameLimiter {
public:
    /// Holds `rate_hz` frames per second; a rate below 1 (unknown) means 60.
    explicit FrameLimiter(double rate_hz);

    /// Returns when the next frame is due (the first call returns at once). A loop that fell
    /// more than a frame behind (a stall, a slow frame) starts counting again from now
    /// instead of rushing through frames to catch up.
    void wait();
    /// Time between frames.
    std::chrono::steady_clock::duration period() const { return period_; }

private:
    std::chrono::steady_clock::duration period_;
    std::chrono::steady_clock::time_point next_{};
    bool started_ = false;
};

}  // namespace mr::desktop
