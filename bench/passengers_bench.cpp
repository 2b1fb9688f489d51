// Game logic and physics of a level with passengers, headless, one 1/60 s frame per
// iteration:
//
//   BM_PassengerFrame/1   three stops of five children taking in the bus at once: the
//                         fifteen children queue, walk in along their waypoints and sit
//                         (animated: the pose chosen from the animator every frame), the
//                         doors swing, the drop-off zones wait; 20 s of play from the
//                         moment the stops fired, until all fifteen are seated.
//   BM_PassengerFrame/0   the same level without the stops and children, to compare.
//
// Target: under 0.5 ms per frame with the children.

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "level/level_builder.h"
#include "passenger_level.h"
#include "passengers/children_test.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace {

using namespace mr;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFrames = 1200;

void BM_PassengerFrame(benchmark::State& state) {
    const bool children = state.range(0) != 0;
    Game game(mr::bench::quiet());
    game::register_game(game);
    game.prefs().set_int("SelectedBusNo", 1);
    game.prefs().set_int("SelectedLevel", 25);
    game::add_level_scene(game, "PassengerLevel", mr::bench::passenger_level_file(children));
    if (!game.boot("PassengerLevel")) {
        state.SkipWithError("level not built");
        return;
    }
    for (int i = 0; i < 30; ++i) game.frame(kFrame);  // the stops have fired
    for (auto _ : state) game.frame(kFrame);
    state.counters["objects"] = static_cast<double>(game.all_objects().size());
    int seated = 0;
    for (const auto* c : game.find_objects_of_type<game::ChildrenTest>())
        seated += c->seated() ? 1 : 0;
    state.counters["children_seated"] = seated;
}

}  // namespace

BENCHMARK(BM_PassengerFrame)->Arg(1)->Arg(0)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
