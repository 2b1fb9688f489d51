// Frame pacing of the interactive window without vsync. Only lower bounds on time are
// checked: a busy machine may make frames late, never early.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/desktop/frame_limiter.h"

namespace mr::desktop {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(FrameLimiter, HoldsTheLoopToItsRate) {
    FrameLimiter limiter(100.0);
    limiter.wait();  // the first frame is due at once
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) limiter.wait();
    EXPECT_GE(seconds_since(start), 0.095);
}

TEST(FrameLimiter, UnknownRateMeansSixtyHertz) {
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::microseconds>(FrameLimiter(0).period()).count(),
        16666);
}

TEST(FrameLimiter, AStallIsNotFollowedByABurstOfFrames) {
    FrameLimiter limiter(100.0);
    limiter.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(80));  // eight frames late
    limiter.wait();                                              // due: returns at once
    const auto start = Clock::now();
    limiter.wait();
    limiter.wait();
    EXPECT_GE(seconds_since(start), 0.019) << "frames after the stall came early";
}

}  // namespace
}  // namespace mr::desktop
