#include "app/desktop/frame_limiter.h"

#include <thread>

namespace mr::desktop {

FrameLimiter::FrameLimiter(double rate_hz)
    : period_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(1.0 / (rate_hz >= 1.0 ? rate_hz : 60.0)))) {}

void FrameLimiter::wait() {
    const auto now = std::chrono::steady_clock::now();
    if (!started_) {
        started_ = true;
        next_ = now + period_;
        return;
    }
    if (now < next_) {
        std::this_thread::sleep_until(next_);
        next_ += period_;
    } else if (now - next_ > period_) {
        next_ = now + period_;
    } else {
        // A little late: keep the rhythm so the average rate stays put.
        next_ += period_;
    }
}

}  // namespace mr::desktop
