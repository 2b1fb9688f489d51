// Cost of describing a frame: the scene-to-frame translation the window runs before it
// draws, without a window.
//
//   BM_DescribeFrame/meshes/others  a camera, the sun and `meshes` meshes (a fifth of
//                                   them roots, each with four child meshes, like houses
//                                   with doors and windows), plus `others` objects that
//                                   draw nothing. Target: under 0.3 ms for 5,000 meshes,
//                                   and no growth with the objects that draw nothing.
//   BM_DescribeFreshFrame/meshes    the same into a new frame description each time.
//   BM_DescribeFrameMoving/meshes   the same while every root moves each frame, so every
//                                   world matrix is computed afresh.

#include <benchmark/benchmark.h>

#include <string>

#include "app/desktop/scene_frame.h"
#include "bench_support.h"
#include "platform/game.h"
#include "platform/render_components.h"

namespace {

using mr::bench::quiet;

struct Town {
    mr::Game game{quiet()};
    std::vector<mr::GameObject*> roots;

    Town(int meshes, int others) {
        game.scenes().registry().add("Town", [this, meshes, others](mr::Game& g) {
            auto& cam = g.create_object("Camera");
            cam.add_component<mr::Camera>();
            cam.transform().set_position({0, 20, -50});
            g.create_object("Sun").add_component<mr::Light>();
            mr::GameObject* root = nullptr;
            for (int i = 0; i < meshes; ++i) {
                auto& o = g.create_object("Part" + std::to_string(i), i % 5 ? root : nullptr);
                if (i % 5 == 0) {
                    root = &o;
                    roots.push_back(&o);
                    o.transform().set_position(
                        {static_cast<float>(i % 100), 0, static_cast<float>(i / 100)});
                    o.transform().set_euler_angles({0, static_cast<float>(i % 360), 0});
                } else {
                    o.transform().set_local_position({0.2f * static_cast<float>(i % 5), 1, 0});
                    o.transform().set_local_scale({0.5f, 0.5f, 0.5f});
                }
                auto& m = o.add_component<mr::MeshRenderer>();
                m.color = {0.8f, 0.6f, 0.4f, 1};
                if (i % 7 == 0) m.texture = "gen:checker";
            }
            for (int i = 0; i < others; ++i) g.create_object("Empty" + std::to_string(i));
        });
        game.boot("Town");
        game.frame(1.0 / 60);
    }
};

void BM_DescribeFrame(benchmark::State& state) {
    Town town(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    mr::desktop::SceneFrameBuilder builder;
    mr::desktop::FrameDescription f;  // kept from frame to frame, as the window does
    for (auto _ : state) {
        builder.build(town.game, f);
        benchmark::DoNotOptimize(f.meshes.data());
    }
    const std::size_t drawn = f.meshes.size();
    state.counters["meshes"] = static_cast<double>(drawn);
}
BENCHMARK(BM_DescribeFrame)
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({5000, 20000})
    ->Unit(benchmark::kMicrosecond);

// A fresh frame description each time (the form that returns one).
void BM_DescribeFreshFrame(benchmark::State& state) {
    Town town(static_cast<int>(state.range(0)), 0);
    mr::desktop::SceneFrameBuilder builder;
    for (auto _ : state) {
        const mr::desktop::FrameDescription f = builder.build(town.game);
        benchmark::DoNotOptimize(f.meshes.data());
    }
}
BENCHMARK(BM_DescribeFreshFrame)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_DescribeFrameMoving(benchmark::State& state) {
    Town town(static_cast<int>(state.range(0)), 0);
    mr::desktop::SceneFrameBuilder builder;
    mr::desktop::FrameDescription f;
    float x = 0;
    for (auto _ : state) {
        x += 0.01f;
        for (mr::GameObject* r : town.roots) r->transform().translate({x, 0, 0});
        builder.build(town.game, f);
        benchmark::DoNotOptimize(f.meshes.data());
    }
}
BENCHMARK(BM_DescribeFrameMoving)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
