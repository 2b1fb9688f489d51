// The main-thread queues: many threads queue at once while the main thread drains; a
// drain runs what was queued before it and ends even when entries queue more. Built into
// game_tests and, under ThreadSanitizer, into tsan_tests (cmake --preset tsan).

#include "services/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mr::game {
namespace {

TEST(MainThreadQueue, ManyThreadsQueueWhileTheMainThreadDrains) {
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 100000;
    MainThreadQueue queue;
    // Written only by the entries, which run on this thread.
    std::vector<std::uint8_t> ran(static_cast<std::size_t>(kThreads) * kCallsEach, 0);
    std::atomic<int> producers_done{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kCallsEach; ++i) {
                const std::size_t id = static_cast<std::size_t>(t) * kCallsEach + i;
                // Half of them with an argument, half without.
                if (i % 2 == 0)
                    queue.Call([&ran, id] { ++ran[id]; });
                else
                    queue.Call([&ran](const std::any& a) { ++ran[std::any_cast<std::size_t>(a)]; },
                               std::any(id));
            }
            ++producers_done;
        });
    }
    std::size_t drained = 0;
    while (producers_done.load() < kThreads) drained += queue.drain();
    for (std::thread& p : producers) p.join();
    drained += queue.drain();

    EXPECT_EQ(drained, ran.size());
    EXPECT_EQ(queue.size(), 0u);
    std::size_t lost = 0, twice = 0;
    for (std::uint8_t n : ran) {
        lost += n == 0;
        twice += n > 1;
    }
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(twice, 0u);
}

TEST(MainThreadQueue, ADrainRunsOnlyWhatWasQueuedBeforeIt) {
    MainThreadQueue queue;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        queue.Call(again);  // queues itself for ever
    };
    queue.Call(again);
    for (int drain = 1; drain <= 3; ++drain) {
        EXPECT_EQ(queue.drain(), 1u);
        EXPECT_EQ(runs, drain);
    }
    EXPECT_EQ(queue.size(), 1u);
}

TEST(MainThreadQueue, CallsWithAnArgumentComeFirstEachInOrder) {
    MainThreadQueue queue;
    std::string order;
    queue.Call([&] { order += "f1 "; });
    queue.Call([&](const std::any& a) { order += std::any_cast<std::string>(a) + " "; },
               std::string("c1"));
    queue.Call([&] { order += "f2 "; });
    queue.Call([&](const std::any& a) { order += std::any_cast<std::string>(a) + " "; },
               std::string("c2"));
    queue.drain();
    EXPECT_EQ(order, "c1 c2 f1 f2 ");
}

TEST(MainThreadQueue, AnEntryThatThrowsIsReportedAndTheRestRun) {
    MainThreadQueue queue;
    std::vector<std::string> errors;
    int ran = 0;
    queue.Call([] { throw std::runtime_error("no session"); });
    queue.Call([&] { ++ran; });
    queue.Call([](const std::any& a) { (void)std::any_cast<int>(a); }, std::any(std::string("x")));
    EXPECT_EQ(queue.drain([&](const std::string& e) { errors.push_back(e); }), 3u);
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "no session");
}

}  // namespace
}  // namespace mr::game
