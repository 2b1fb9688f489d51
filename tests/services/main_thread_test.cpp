// MainThread on the service object: work handed over from another thread runs in the next
// frame, also while the game stands at time scale 0, and work it queues waits a frame.

#include "services/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/game.h"

namespace mr::game {
namespace {

TEST(MainThread, RunsHandedOverWorkEveryFrameEvenAtTimeScaleZero) {
    Game game;
    GameObject& o = game.create_object("PluginManager");
    o.add_component<MainThread>();
    game.flush();
    game.frame(1.0 / 60);
    ASSERT_EQ(MainThread::Instance(game), o.get_component<MainThread>());

    game.time().set_time_scale(0);
    int rewarded = 0;
    std::thread outside(
        [q = MainThread::queue(game), &rewarded] { q->Call([&rewarded] { ++rewarded; }); });
    outside.join();
    EXPECT_EQ(rewarded, 0);
    game.frame(1.0 / 60);
    EXPECT_EQ(rewarded, 1);

    // Queued by queued work: the next frame.
    int later = 0;
    MainThread::Call(game, [&] { MainThread::Call(game, [&] { ++later; }); });
    game.frame(1.0 / 60);
    EXPECT_EQ(later, 0);
    game.frame(1.0 / 60);
    EXPECT_EQ(later, 1);
}

}  // namespace
}  // namespace mr::game
