// Delayed calls, timed sequences and the time scale.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/game.h"

namespace mr {
namespace {

// Waits below are chosen against this step: 0.1 s is six frames, 0.025 s one and a half.
constexpr double kFrame = 1.0 / 60.0;

class Timed : public Component {
public:
    std::vector<std::string> events;
    // Runs parallel to `events`: entry i is the game time at which event i was noted.
    std::vector<double> times;
    Timed() {
        // invoke() and its relatives find the operation by this name, not by a function pointer.
        bind("Ping", [this] { note("ping"); });
        bind("Other", [this] { note("other"); });
    }
    void note(std::string what) {
        events.push_back(std::move(what));
        times.push_back(game().time().time());
    }
    // The name is taken by value because a coroutine keeps its parameters across suspensions. A
    // reference to the caller's temporary string would dangle at the first resume.
    Sequence waits(std::string name, double seconds, int count) {
        for (int i = 0; i < count; ++i) {
            co_await wait_seconds(seconds);
            note(name + std::to_string(i));
        }
    }
    Sequence frames(std::string name, int count) {
        for (int i = 0; i < count; ++i) {
            co_await next_frame();
            note(name);
        }
    }
    Sequence nested() {
        note("outer-begin");
        co_await waits("inner", 0.1, 2);
        note("outer-end");
    }
};

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() : game(config()) {
        game.scenes().registry().add("Empty", [](Game&) {});
        game.boot("Empty");
        timed = &game.create_object("T").add_component<Timed>();
        game.flush();
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    void run(double seconds) {
        // Rounds to whole frames: 0.45 s gives 27 and 0.1 s gives 6. Without the added 0.5, a
        // quotient just below 6 would be cut to 5.
        const int n = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < n; ++i) game.frame(kFrame);
    }
    Game game;
    Timed* timed = nullptr;
};

TEST_F(SchedulerTest, DelayedCallRunsOnceAfterItsDelay) {
    timed->invoke("Ping", 0.5);
    run(0.45);
    EXPECT_TRUE(timed->events.empty());
    EXPECT_TRUE(timed->is_invoking("Ping"));
    run(0.1);
    EXPECT_EQ(timed->events, std::vector<std::string>{"ping"});
    EXPECT_FALSE(timed->is_invoking("Ping"));
}

TEST_F(SchedulerTest, RepeatingCallKeepsItsRateAndCancelByNameStopsOnlyThatName) {
    timed->invoke_repeating("Ping", 0.1, 0.25);
    timed->invoke("Other", 1.0);
    run(0.7);  // 0.1, 0.35, 0.6
    EXPECT_EQ(std::count(timed->events.begin(), timed->events.end(), "ping"), 3);
    timed->cancel_invoke("Ping");
    // "Other" is due at 1.0 s, which falls into this run and so after the cancel; it must still
    // fire.
    run(1.0);
    EXPECT_EQ(std::count(timed->events.begin(), timed->events.end(), "ping"), 3);
    EXPECT_EQ(std::count(timed->events.begin(), timed->events.end(), "other"), 1);
}

TEST_F(SchedulerTest, TimeScaleZeroFreezesCallsSequencesAndSceneTimeThenResumesExactly) {
    timed->invoke("Ping", 1.0);
    timed->start_sequence(timed->waits("w", 1.0, 1));
    run(0.5);
    const double scene_time = game.time().time_since_level_load();
    const double unscaled = game.time().unscaled_time();
    game.time().set_time_scale(0);
    run(10);
    EXPECT_TRUE(timed->events.empty());
    EXPECT_DOUBLE_EQ(game.time().time_since_level_load(), scene_time);
    EXPECT_GT(game.time().unscaled_time(), unscaled + 9.9);
    game.time().set_time_scale(1);
    // Half of each one-second wait was used up before the freeze. Now 0.5 + 0.45 = 0.95 s is still
    // short of it and the next 0.1 s goes past. Had the ten frozen seconds counted, both would
    // have fired at once.
    run(0.45);
    EXPECT_TRUE(timed->events.empty());
    run(0.1);
    // Both come due at the same time, and the delayed call goes before the sequence.
    EXPECT_EQ(timed->events, (std::vector<std::string>{"ping", "w0"}));
}

TEST_F(SchedulerTest, ChainOfShortWaitsKeepsItsOwnTimeline) {
    // 201 waits of 0.025 s end at 5.025 s although each is shorter than two frames.
    timed->start_sequence(timed->waits("f", 0.025, 201));
    // Each wait has to count from when the last one was due, not from the frame that resumed it.
    // Otherwise 0.025 s would stretch to two frames, and 201 waits would take 402 frames, or 6.7
    // s.
    run(5.0);
    EXPECT_LT(timed->events.size(), 201u);
    run(0.05);
    ASSERT_EQ(timed->events.size(), 201u);
    EXPECT_NEAR(timed->times.back(), 5.025, kFrame + 1e-9);
}

TEST_F(SchedulerTest, SequencesResumeInTheOrderTheyWereStarted) {
    timed->start_sequence(timed->frames("a", 2));
    timed->start_sequence(timed->frames("b", 2));
    timed->start_sequence(timed->waits("c", 0.0, 1));
    run(3 * kFrame);
    // A wait of zero seconds takes its turn with the next-frame waits: c0 follows the first a and
    // b and precedes their second round.
    EXPECT_EQ(timed->events, (std::vector<std::string>{"a", "b", "c0", "a", "b"}));
    EXPECT_EQ(timed->running_sequences(), 0u);
}

TEST_F(SchedulerTest, NestedSequenceRunsToItsEndFirst) {
    timed->start_sequence(timed->nested());
    run(0.5);
    EXPECT_EQ(timed->events,
              (std::vector<std::string>{"outer-begin", "inner0", "inner1", "outer-end"}));
}

TEST_F(SchedulerTest, WaitUntilResumesWhenTheConditionHolds) {
    bool ready = false;
    struct Waiter : Component {
        bool* ready;
        bool done = false;
        Sequence go() {
            co_await wait_until([this] { return *ready; });
            done = true;
        }
    };
    auto& w = game.create_object("W").add_component<Waiter>();
    w.ready = &ready;
    w.start_sequence(w.go());
    run(0.2);
    EXPECT_FALSE(w.done);
    ready = true;
    run(kFrame);
    EXPECT_TRUE(w.done);
}

TEST_F(SchedulerTest, SequencesAndCallsDieWithTheirComponent) {
    timed->invoke_repeating("Ping", 0.1, 0.1);
    timed->start_sequence(timed->waits("w", 0.1, 100));
    run(0.25);
    const auto seen = timed->events.size();
    game.destroy(timed->game_object());
    // One frame carries out the destruction, and both the repeating call and the sequence must be
    // gone with it.
    run(kFrame);
    EXPECT_EQ(game.scheduler().running_sequences(), 0u);
    EXPECT_EQ(game.scheduler().pending_calls(), 0u);
    (void)seen;
    run(1.0);  // nothing left to resume; a stale resume would crash under ASan
}

TEST_F(SchedulerTest, HidingTheObjectStopsItsSequencesButNotItsCalls) {
    timed->start_sequence(timed->waits("w", 0.5, 1));
    timed->invoke("Ping", 0.5);
    game.frame(kFrame);
    timed->game_object().set_active(false);
    run(1.0);
    EXPECT_EQ(timed->events, std::vector<std::string>{"ping"});
}

TEST_F(SchedulerTest, HidingEndsTheSequencesOfDisabledComponentsAndRefusesNewOnes) {
    timed->start_sequence(timed->waits("w", 0.1, 100));
    timed->set_enabled(false);  // sequences of a disabled component go on...
    run(0.15);
    EXPECT_EQ(timed->running_sequences(), 1u);
    timed->game_object().set_active(false);  // ...until its object is hidden
    game.frame(kFrame);
    EXPECT_EQ(timed->running_sequences(), 0u);
    const auto seen = timed->events.size();
    // The id 0 stands for a sequence that was not started.
    EXPECT_EQ(timed->start_sequence(timed->waits("late", 0.1, 1)), 0u);
    EXPECT_TRUE(game.log().contains("cannot start on \"T\": the object is inactive"));
    run(0.5);
    EXPECT_EQ(timed->events.size(), seen);
}

TEST_F(SchedulerTest, NothingOfAComponentBeingDestroyedRunsAgain) {
    struct Ticker : Component {
        int* ticks = nullptr;
        Ticker() {
            bind("Ping", [this] { ++*ticks; });
        }
        Sequence go() {
            for (;;) {
                co_await next_frame();
                ++*ticks;
            }
        }
    };
    struct Killer : Component {
        Ref<GameObject> victim;
        void update() override {
            if (victim) game().destroy(*victim);
        }
    };
    int ticks = 0;
    auto& t = game.create_object("Ticker").add_component<Ticker>();
    t.ticks = &ticks;
    t.start_sequence(t.go());
    // Due again in each frame, so the ticker has both a call and a sequence waiting when it is
    // destroyed.
    t.invoke_repeating("Ping", 0.0, kFrame);
    run(0.1);
    game.create_object("K").add_component<Killer>().victim = &t.game_object();
    game.frame(kFrame);  // the killer wakes up
    const int before = ticks;
    game.frame(kFrame);  // destroyed during update: later steps of the frame leave it alone
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(game.find_any("Ticker"), nullptr);
}

TEST_F(SchedulerTest, ACallThatCallsItselfAgainAtOnceWaitsForTheNextFrame) {
    int calls = 0;
    // Asks for itself again with no delay. If the new call could run in the same pass, the frame
    // would never end.
    timed->bind("Again", [&] {
        ++calls;
        timed->invoke("Again", 0);
    });
    timed->invoke("Again", 0);
    game.frame(kFrame);
    EXPECT_EQ(calls, 1);
    run(0.5);
    // One call from the first frame and one from each of the 30 frames in run(0.5).
    EXPECT_EQ(calls, 31);
    // A repeat faster than the frame still keeps its rate.
    int fast = 0;
    timed->bind("Fast", [&] { ++fast; });
    timed->invoke_repeating("Fast", 0.0, kFrame / 4);
    run(1.0);
    // Four calls per frame over 60 frames make 240. The margin of 4 is one frame's worth of calls.
    EXPECT_NEAR(fast, 240, 4);
}

TEST_F(SchedulerTest, ASequenceMayStopItself) {
    struct SelfStop : Component {
        int steps = 0;
        Sequence go() {
            co_await next_frame();
            ++steps;
            // Stops the very sequence that is running this line. The code goes on to the next
            // co_await and is not resumed from there, so `steps` stays at 1.
            stop_all_sequences();
            co_await next_frame();
            ++steps;
        }
    };
    auto& s = game.create_object("S").add_component<SelfStop>();
    s.start_sequence(s.go());
    run(0.2);
    EXPECT_EQ(s.steps, 1);
    EXPECT_EQ(s.running_sequences(), 0u);
}

TEST_F(SchedulerTest, CallOfAnUnknownOperationIsLogged) {
    timed->invoke("Nope", 0.1);
    run(0.2);
    EXPECT_TRUE(game.log().contains("Delayed call \"Nope\" has no such operation"));
}

}  // namespace
}  // namespace mr
