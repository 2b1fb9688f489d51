// Frame cost of the engine core: idle components, pending delayed calls and sequences,
// and leaving a large scene.
//
//   BM_LeaveScene/N   switching away from a scene of N objects (a third of them children
//                     of others, two components each); the complexity fit says how the
//                     cost grows with N. Target: linear, under 5 ms at 64,000 objects.
//   BM_LeavePhysicsScene/N  the same for N static boxes and N/10 crates with bodies.

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "platform/game.h"
#include "platform/physics_components.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

using mr::bench::quiet;

// Times only the switch away from `scene` (built and run one frame first, untimed) to a
// scene of one object.
void time_leaving(benchmark::State& state, mr::Game& game, const char* scene) {
    game.scenes().registry().add("Small", [](mr::Game& g) { g.create_object("Only"); });
    for (auto _ : state) {
        state.PauseTiming();
        game.boot(scene);
        game.frame(kFrame);
        game.scenes().load("Small");
        state.ResumeTiming();
        game.scenes().apply_pending();
    }
}

// A component that takes part in every frame and does next to nothing.
struct Idle : mr::Component {
    int ticks = 0;
    void update() override { ++ticks; }
};

// A component with no per-frame callbacks at all.
struct Passive : mr::Component {
    int value = 0;
};

struct Waiter : mr::Component {
    Waiter() {
        bind("Later", [] {});
    }
    mr::Sequence wait_long() { co_await mr::wait_seconds(1e6); }
};

void BM_FrameWithIdleComponents(benchmark::State& state) {
    mr::Game game(quiet());
    game.scenes().registry().add("Idle", [](mr::Game& g) {
        // 2,000 objects, 5,000 components: 2,500 with a per-frame callback, the rest without.
        for (int i = 0; i < 2000; ++i) {
            auto& o = g.create_object("Object" + std::to_string(i));
            o.add_component<Idle>();
            if (i % 2 == 0) o.add_component<Idle>();
            o.add_component<Passive>();
            if (i % 2 == 1) o.add_component<Passive>();
        }
    });
    game.boot("Idle");
    game.frame(kFrame);
    for (auto _ : state) game.frame(kFrame);
    state.counters["components"] = 5000;
}
BENCHMARK(BM_FrameWithIdleComponents)->Unit(benchmark::kMicrosecond);

void BM_FrameWithPendingCallsAndSequences(benchmark::State& state) {
    mr::Game game(quiet());
    game.scenes().registry().add("Waiting", [](mr::Game& g) {
        auto& o = g.create_object("Waiters");
        for (int i = 0; i < 100; ++i) o.add_component<Waiter>();
    });
    game.boot("Waiting");
    game.frame(kFrame);
    int n = 0;
    for (auto* w : game.find_objects_of_type<Waiter>()) {
        for (int i = 0; i < 50; ++i, ++n) w->invoke("Later", 1e6 + i);
        for (int i = 0; i < 50; ++i, ++n) w->start_sequence(w->wait_long());
    }
    for (auto _ : state) game.frame(kFrame);
    state.counters["pending"] = n;
}
BENCHMARK(BM_FrameWithPendingCallsAndSequences)->Unit(benchmark::kMicrosecond);

// Due calls cost in proportion to their number.
void BM_DueCalls(benchmark::State& state) {
    mr::Game game(quiet());
    game.scenes().registry().add("Waiting",
                                 [](mr::Game& g) { g.create_object("W").add_component<Waiter>(); });
    game.boot("Waiting");
    auto* w = game.find_object_of_type<Waiter>();
    const auto due = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < due; ++i) w->invoke("Later", 0);
        state.ResumeTiming();
        game.frame(kFrame);
    }
    state.SetComplexityN(due);
}
BENCHMARK(BM_DueCalls)->Arg(10)->Arg(100)->Arg(1000)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_SwitchAwayFromLargeScene(benchmark::State& state) {
    mr::Game game(quiet());
    game.scenes().registry().add("Large", [](mr::Game& g) {
        for (int i = 0; i < 2000; ++i) {
            auto& o = g.create_object("Object" + std::to_string(i));
            o.add_component<Idle>();
            o.add_component<Passive>();
        }
    });
    time_leaving(state, game, "Large");
}
BENCHMARK(BM_SwitchAwayFromLargeScene)->Unit(benchmark::kMillisecond);

void BM_LeaveScene(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    mr::Game game(quiet());
    game.scenes().registry().add("Large", [n](mr::Game& g) {
        mr::GameObject* parent = nullptr;
        for (int i = 0; i < n; ++i) {
            // Houses of three: a root with two children, like a level's props.
            auto& o = g.create_object("Object" + std::to_string(i), i % 3 ? parent : nullptr);
            if (i % 3 == 0) parent = &o;
            o.add_component<Idle>();
            o.add_component<Passive>();
        }
    });
    time_leaving(state, game, "Large");
    state.SetComplexityN(n);
}
BENCHMARK(BM_LeaveScene)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(64000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_LeavePhysicsScene(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    mr::Game game(quiet());
    game.scenes().registry().add("Boxes", [n](mr::Game& g) {
        for (int i = 0; i < n; ++i) {
            auto& o = g.create_object("Box" + std::to_string(i));
            o.transform().set_position(
                {static_cast<float>(i % 200) * 2.0f, 0.5f, static_cast<float>(i / 200) * 2.0f});
            o.add_component<mr::BoxCollider>();
            if (i % 10 == 0) o.add_component<mr::Rigidbody>().is_kinematic = true;
        }
    });
    time_leaving(state, game, "Boxes");
    state.SetComplexityN(n);
}
BENCHMARK(BM_LeavePhysicsScene)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
