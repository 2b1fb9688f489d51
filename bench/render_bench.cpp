// Frame-time benchmarks of the desktop renderer at 1280 x 800 with vsync off, in a real
// GL window (a private Xvfb with software GL when there is no display).
//
//   BM_DrivingGround: ground, a 40-segment road loop, 30 trees and houses, a bus, 20
//                     obstacles, shadows on; the bus drives round the loop, chase camera.
//   BM_MenuFrame:     40 interface quads and 25 text labels in several languages.
//   BM_Scenery/K:     a town of 500 trees and 200 houses along a street grid, a bus and
//                     the chase camera driving down a street, shadows on. K = 0: the
//                     built-in composite models; 1: the model files (assets/models/) of
//                     the same two; 2: the model files, three kinds of tree and of house.
//                     Repeated meshes are drawn instanced, one draw call per mesh and
//                     picture (the draw_calls counter), not per tree.
//   BM_TestGroundScene/P: the game's own "TestGround" with the 3D view at P % of the
//                     window (P = 0: the window's automatic render scale; the render_scale
//                     counter is where it settled).
//   BM_PassengerLevelScene/1: three stops of five children boarding at once, pick-up view;
//                     /0 the same level without them.
//   BM_TestGroundScene/P, BM_MenuScene: the game's own "TestGround" and "Menu" scenes,
//                     each frame a whole game frame, its translation and its drawing.
//   BM_BusiestLevelScene/N: the generated level N (29, the one placing the most, and its
//                     neighbours 28 and 30) in the chase view with its HUD, the bus driving
//                     off. Target: median under 8 ms.
//   BM_TestLevelScene/S/P: the game's "TestLevel" with its HUD, countdown and pop-ups:
//                     the time pop-up open over the HUD (S = 0), the HUD while driving
//                     (S = 1); the 3D view at P % (0: automatic). Target: median under 8 ms.
//
// Each draws 30 warm-up frames (shaders linked on first use, textures uploaded, texts
// shaped: the first one's time is the first_frame_ms counter), then times 600 frames.
// A timed frame is draw + swap + the wait until the GL has finished it (glFinish) + the
// event pump: software GL rasterises on its own threads, and without the wait a frame
// would count only the commands handed over, whether the driver drew it or not yet. It
// reports the median and 95th percentile frame time in milliseconds as counters. Targets:
// driving median under 16.6 ms, menu median under 5 ms; on 2 cores (taskset -c 0,1) the
// test ground with the automatic scale (BM_TestGroundScene/0) under 16.7 ms.
//
// Knobs for comparing set-ups: MR_BENCH_MSAA=<samples> (default: automatic),
// MR_BENCH_NO_SHADOWS=1, MR_BENCH_SHADOW_SIZE=<texels>.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/frame_description.h"
#include "app/desktop/render_scale.h"
#include "app/desktop/renderer.h"
#include "app/desktop/scene_frame.h"
#include "app/desktop/virtual_display.h"
#include "app/desktop/window.h"
#include "app/headless/runner.h"
#include "level/level_builder.h"
#include "passenger_level.h"
#include "platform/game.h"
#include "platform/log.h"
#include "scenes/game_setup.h"

namespace {

using namespace mr::desktop;

constexpr int kFrames = 600;
constexpr int kWarmupFrames = 30;
constexpr float kLoopRadius = 60.0f;

// Window, renderer and (when needed) the private X server, for one benchmark.
struct Stage {
    mr::Log log{false};
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;

    bool open(benchmark::State& state, bool model_files = true) {
        if (!has_display()) display = VirtualDisplay::start();
        if (!has_display()) {
            state.SkipWithError("no display and no Xvfb");
            return false;
        }
        WindowOptions options;
        options.vsync = false;
        if (const char* m = std::getenv("MR_BENCH_MSAA")) options.msaa_samples = std::atoi(m);
        window = Window::create(options, log);
        if (window) {
            RendererOptions ro;
            ro.load_model_files = model_files;
            if (std::getenv("MR_BENCH_NO_SHADOWS")) ro.shadows = false;
            if (const char* z = std::getenv("MR_BENCH_SHADOW_SIZE"))
                ro.shadow_map_size = std::atoi(z);
            renderer = Renderer::create(ro, log);
        }
        if (!renderer) {
            state.SkipWithError("no GL 3.3 window");
            return false;
        }
        state.SetLabel(window->gl_renderer() + ", MSAA " + std::to_string(window->msaa_samples()));
        return true;
    }
};

MeshInstance thing(Primitive kind, const glm::mat4& world, glm::vec4 colour,
                   std::string texture = {}) {
    MeshInstance m;
    m.primitive = kind;
    m.world = world;
    m.material.base_colour = colour;
    m.material.texture = std::move(texture);
    return m;
}

MeshInstance model(const std::string& name, glm::vec3 position, float yaw_radians) {
    MeshInstance m;
    m.primitive = Primitive::model;
    m.model = name;
    m.world =
        glm::rotate(glm::translate(glm::mat4(1.0f), position), yaw_radians, glm::vec3(0, 1, 0));
    return m;
}

glm::vec3 on_loop(float angle, float radius) {
    return {std::cos(angle) * radius, 0.0f, std::sin(angle) * radius};
}

FrameDescription driving_ground() {
    FrameDescription frame;
    MeshInstance ground =
        thing(Primitive::plane, glm::scale(glm::mat4(1.0f), glm::vec3(400, 1, 400)), glm::vec4(1),
              "gen:grass");
    ground.material.texture_repeat = {80, 80};
    ground.material.casts_shadow = false;
    frame.meshes.push_back(ground);
    // Road loop: 40 textured segments round a circle.
    const float segment = 2.0f * 3.14159265f * kLoopRadius / 40.0f;
    for (int i = 0; i < 40; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 40.0f;
        glm::mat4 w =
            glm::translate(glm::mat4(1.0f), on_loop(a, kLoopRadius) + glm::vec3(0, 0.02f, 0));
        w = glm::rotate(w, -a, glm::vec3(0, 1, 0));
        w = glm::scale(w, glm::vec3(8.0f, 1.0f, segment * 1.05f));
        MeshInstance road = thing(Primitive::plane, w, glm::vec4(1), "gen:road");
        road.material.texture_repeat = {1, 2};
        road.material.casts_shadow = false;
        frame.meshes.push_back(road);
    }
    // 30 trees and houses in two rings either side of the road.
    for (int i = 0; i < 30; ++i) {
        const float a = 2.0f * 3.14159265f * (static_cast<float>(i) + 0.5f) / 30.0f;
        const bool house = i % 3 == 0;
        const float radius =
            (i % 2 == 0) ? kLoopRadius + (house ? 16.0f : 10.0f) : kLoopRadius - 12.0f;
        frame.meshes.push_back(model(house ? "house" : "tree", on_loop(a, radius), -a + 1.5708f));
    }
    // 20 obstacles: cones, barrier blocks and a few stops with children.
    for (int i = 0; i < 20; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 20.0f + 0.07f;
        const glm::vec3 p = on_loop(a, kLoopRadius + ((i % 2) ? 3.0f : -3.0f));
        if (i % 5 == 0) {
            frame.meshes.push_back(model("bus_stop", on_loop(a, kLoopRadius + 6.0f), -a - 1.5708f));
            frame.meshes.push_back(
                model("child", on_loop(a + 0.02f, kLoopRadius + 5.5f), -a - 1.5708f));
        } else if (i % 2) {
            frame.meshes.push_back(model("cone", p, 0.0f));
        } else {
            glm::mat4 w = glm::translate(glm::mat4(1.0f), p + glm::vec3(0, 0.5f, 0));
            w = glm::rotate(w, -a, glm::vec3(0, 1, 0));
            frame.meshes.push_back(thing(Primitive::box, glm::scale(w, glm::vec3(2.0f, 1.0f, 0.4f)),
                                         {0.9f, 0.3f, 0.1f, 1}));
        }
    }
    frame.meshes.push_back(model("school_bus_3", {0, 0, 0}, 0.0f));  // placed each frame
    return frame;
}

// Moves the bus (the last mesh) round the loop and puts the chase camera behind it.
void drive(FrameDescription& frame, int step) {
    const float a = static_cast<float>(step) * 0.004f;
    const glm::vec3 position = on_loop(a, kLoopRadius);
    const glm::vec3 heading{-std::sin(a), 0.0f, std::cos(a)};
    frame.meshes.back().world = glm::rotate(glm::translate(glm::mat4(1.0f), position),
                                            std::atan2(heading.x, heading.z), glm::vec3(0, 1, 0));
    frame.camera = camera_looking_at(position - heading * 14.0f + glm::vec3(0, 5.5f, 0),
                                     position + heading * 6.0f + glm::vec3(0, 1.5f, 0), 60.0f);
}

// 500 trees and 200 houses round a 10 x 10 grid of streets 40 m apart.
FrameDescription scenery(bool kinds) {
    FrameDescription frame;
    MeshInstance ground =
        thing(Primitive::plane, glm::scale(glm::mat4(1.0f), glm::vec3(500, 1, 500)), glm::vec4(1),
              "gen:grass");
    ground.material.texture_repeat = {100, 100};
    ground.material.casts_shadow = false;
    frame.meshes.push_back(ground);
    for (int i = 0; i < 10; ++i) {
        const float c = -180.0f + 40.0f * static_cast<float>(i);
        for (bool along_x : {false, true}) {
            glm::mat4 w = glm::translate(glm::mat4(1.0f),
                                         along_x ? glm::vec3(0, 0.02f, c) : glm::vec3(c, 0.02f, 0));
            if (along_x) w = glm::rotate(w, 1.5708f, glm::vec3(0, 1, 0));
            MeshInstance road = thing(Primitive::plane, glm::scale(w, glm::vec3(8, 1, 400)),
                                      glm::vec4(1), "gen:road");
            road.material.texture_repeat = {1, 40};
            road.material.casts_shadow = false;
            frame.meshes.push_back(road);
        }
    }
    const char* trees[] = {"tree", "tree_pine", "tree_birch"};
    const char* houses[] = {"house", "house_2", "house_3"};
    // Houses face the street on both sides of every block; trees fill the gaps.
    for (int i = 0; i < 200; ++i) {
        const int street = i % 10;
        const int along = i / 10;  // 0..19
        const float side = (along % 2) ? 1.0f : -1.0f;
        const glm::vec3 p{-180.0f + 40.0f * static_cast<float>(street) + side * 12.0f, 0.0f,
                          -190.0f + 19.0f * static_cast<float>(along)};
        frame.meshes.push_back(
            model(kinds ? houses[i % 3] : "house", p, side > 0 ? -1.5708f : 1.5708f));
    }
    for (int i = 0; i < 500; ++i) {
        const int street = i % 10;
        const int along = i / 10;  // 0..49
        const float side = (along % 2) ? 1.0f : -1.0f;
        const glm::vec3 p{-180.0f + 40.0f * static_cast<float>(street) + side * 6.5f, 0.0f,
                          -195.0f + 7.8f * static_cast<float>(along)};
        frame.meshes.push_back(model(kinds ? trees[i % 3] : "tree", p, static_cast<float>(i)));
    }
    frame.meshes.push_back(model("school_bus_1", {0, 0, 0}, 0.0f));  // placed each frame
    return frame;
}

// Moves the bus (the last mesh) down the middle street, the chase camera behind it.
void drive_street(FrameDescription& frame, int step) {
    const glm::vec3 position{20.0f, 0.0f, -150.0f + static_cast<float>(step % 1200) * 0.25f};
    frame.meshes.back().world = glm::translate(glm::mat4(1.0f), position);
    frame.camera = camera_looking_at(position + glm::vec3(0, 5.5f, -14.0f),
                                     position + glm::vec3(0, 1.5f, 6.0f), 60.0f);
}

FrameDescription menu_frame() {
    FrameDescription frame;
    frame.clear_colour = {0.1f, 0.15f, 0.3f, 1};
    const std::vector<std::string> texts{"Play",          "Settings",
                                         "إعدادات",       "設定",
                                         "Paramètres",    "Asetukset",
                                         "Einstellungen", "Impostazioni",
                                         "Innstillinger", "Inställningar",
                                         "Instellingen",  "Loading..",
                                         "جار التحميل",   "読み込んでいます",
                                         "Chargement..",  "Ladataan",
                                         "Laden",         "Caricamento in corso",
                                         "Laster",        "Läser in",
                                         "het laden",     "Sound",
                                         "Music",         "صوت",
                                         "音楽"};
    for (int i = 0; i < 40; ++i) {
        UiQuad q;
        q.rect = {40.0f + static_cast<float>(i % 8) * 150.0f,
                  60.0f + static_cast<float>(i / 8) * 140.0f, 130, 110};
        q.colour = {0.9f, 0.6f + 0.01f * static_cast<float>(i), 0.2f, 0.9f};
        q.texture = (i % 2) ? "gen:checker" : "";
        q.fill = (i % 5 == 0) ? 0.6f : 1.0f;
        frame.ui.push_back(q);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        TextItem t;
        t.text = texts[i];
        t.font_size = 32;
        t.rect = {40.0f + static_cast<float>(i % 5) * 240.0f,
                  60.0f + static_cast<float>(i / 5) * 140.0f, 230, 110};
        frame.ui.push_back(t);
    }
    return frame;
}

void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["median_fps"] = 1000.0 / ms[ms.size() / 2];
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Shows a drawn frame and waits until the GL has really drawn and presented it.
void present(Stage& stage) {
    stage.window->swap();
    stage.renderer->finish();
    stage.window->poll_events();
}

void run_frames(benchmark::State& state, Stage& stage, FrameDescription& frame, bool driving,
                void (*move)(FrameDescription&, int) = nullptr) {
    std::vector<double> ms;
    ms.reserve(kFrames);
    int step = 0;
    for (int i = 0; i < kWarmupFrames; ++i, ++step) {
        const auto start = std::chrono::steady_clock::now();
        if (driving) drive(frame, step);
        if (move) move(frame, step);
        stage.renderer->draw(frame, stage.window->drawable_size());
        present(stage);
        if (i == 0) state.counters["first_frame_ms"] = ms_since(start);
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (driving) drive(frame, step);
        if (move) move(frame, step);
        stage.renderer->draw(frame, stage.window->drawable_size());
        present(stage);
        ms.push_back(ms_since(start));
        ++step;
    }
    report(state, ms);
    state.counters["instances"] = stage.renderer->stats().instances;
    state.counters["draw_calls"] = stage.renderer->stats().draw_calls;
}

void BM_DrivingGround(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    FrameDescription frame = driving_ground();
    run_frames(state, stage, frame, true);
}

void BM_Scenery(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state, state.range(0) > 0)) return;
    FrameDescription frame = scenery(state.range(0) == 2);
    run_frames(state, stage, frame, false, &drive_street);
}

void BM_MenuFrame(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    FrameDescription frame = menu_frame();
    run_frames(state, stage, frame, false);
}

// The game's own scenes, each frame a whole game frame plus its translation and drawing.
// `scale_percent`: the 3D view's render scale in percent, 0 for the window's automatic
// choice (the same governor, fed the same frame times).
void run_game_frames(benchmark::State& state, const std::string& script, int scale_percent = 100,
                     const std::filesystem::path& passenger_level = {}) {
    Stage stage;
    if (!stage.open(state)) return;
    mr::headless::RunOptions options;
    options.data_dir = std::filesystem::temp_directory_path() / "mr-render-bench";
    std::filesystem::remove_all(options.data_dir);
    options.echo_log = false;
    mr::headless::Runner runner(options, [passenger_level](mr::Game& g) {
        mr::game::register_game(g);
        if (!passenger_level.empty())
            mr::game::add_level_scene(g, "PassengerLevel", passenger_level);
    });
    std::ostringstream out, err;
    if (runner.run_script(script, out, err) != 0) {
        state.SkipWithError(("script failed: " + err.str()).c_str());
        return;
    }
    SceneFrameBuilder builder;
    RenderScaleGovernor governor(1000.0 / 60.0, false);
    auto game_frame = [&] {
        stage.renderer->set_render_scale(scale_percent > 0 ? static_cast<float>(scale_percent) / 100
                                                           : governor.scale());
        runner.step();
        const FrameDescription frame = builder.build(runner.game());
        stage.renderer->draw(frame, stage.window->drawable_size());
        present(stage);
    };
    for (int i = 0; i < kWarmupFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        game_frame();
        const double took = ms_since(start);
        if (i == 0) state.counters["first_frame_ms"] = took;
        governor.update(took);
    }
    std::vector<double> ms;
    ms.reserve(kFrames);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        game_frame();
        ms.push_back(ms_since(start));
        governor.update(ms.back());
    }
    state.counters["render_scale"] = stage.renderer->render_scale();
    report(state, ms);
    state.counters["instances"] = stage.renderer->stats().instances;
    state.counters["draw_calls"] = stage.renderer->stats().draw_calls;
    std::filesystem::remove_all(options.data_dir);
}

// The test ground with the player's bus driving off from the start line.
// Argument: the render scale in percent; 0 chooses it automatically from the frame time.
void BM_TestGroundScene(benchmark::State& state) {
    run_game_frames(state, "set SelectedBusNo 1\nload TestGround\nframes 30\nhold up\n",
                    static_cast<int>(state.range(0)));
}

// Three stops of five children taking in the bus at once (bench/passenger_level.h), in
// the pick-up view: the fifteen children walk in and sit while the frames are timed.
// Argument 0: the same level without stops and children (chase view).
void BM_PassengerLevelScene(benchmark::State& state) {
    run_game_frames(state,
                    "set SelectedBusNo 1\nset SelectedLevel 25\nload PassengerLevel\nframes 150\n",
                    100, mr::bench::passenger_level_file(state.range(0) != 0));
}

// A generated level in the chase view, the bus driving off down the first street with
// the objective closed: the argument is the level's number. Level 29 places the most
// (235 objects in its file: 102 trees, 17 houses, four stops); 28 and 30 are beside it.
void BM_BusiestLevelScene(benchmark::State& state) {
    const std::string n = std::to_string(state.range(0));
    run_game_frames(state,
                    "set SelectedLanguage 1\nset IntroLevelIsDone 1\nset SelectedBusNo 1\n"
                    "set SelectedLevel " +
                        n + "\nset UnlockedLevels " + n + "\nload Level" + n +
                        "\nframes 3\npress Okbtn2\nframes 2\nhold up\n");
}

// The main menu with its settings panel open.
void BM_MenuScene(benchmark::State& state) {
    run_game_frames(state,
                    "load Menu\nframes 2\npress ClaimBtn\nwait 2\npress SettingsButton\nwait 1\n");
}

// The test level (played as level 2) with its frame. First argument 0: the time pop-up
// open over the HUD, the game frozen under it; 1: the HUD while the bus drives off (the
// route pop-ups already seen). Second: the 3D view's render scale in percent, 0 for the
// window's automatic choice (the game's default setting).
void BM_TestLevelScene(benchmark::State& state) {
    const std::string start =
        "set SelectedLevel 2\nset SelectedBusNo 1\nload TestLevel\nframes 3\npress Okbtn2\n"
        "frames 2\n";
    run_game_frames(state,
                    state.range(0) == 0
                        ? start + "set TimePopup 2\nframes 2\n"
                        : start + "set TaskPref 3\nset TimePopup 3\nset CameraPopUp 3\nhold up\n",
                    static_cast<int>(state.range(1)));
}

}  // namespace

BENCHMARK(BM_TestLevelScene)
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TestGroundScene)
    ->Arg(100)
    ->Arg(75)
    ->Arg(50)
    ->Arg(0)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PassengerLevelScene)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BusiestLevelScene)
    ->Arg(29)
    ->Arg(28)
    ->Arg(30)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MenuScene)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrivingGround)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MenuFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scenery)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
