#include "app/desktop/desktop_app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "app/desktop/audio.h"
#include "app/desktop/frame_limiter.h"
#include "app/desktop/renderer.h"
#include "app/desktop/scene_frame.h"
#include "app/headless/drive_commands.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace mr::desktop {

namespace {
// Hands the window's events to the game's input.
void feed_input(Game& game, const InputFrame& in, std::vector<int>& fingers) {
    Input& input = game.input();
    for (const PointerEvent& p : in.pointer) {
        switch (p.phase) {
            case PointerPhase::down:
                input.feed_pointer_down(p.position);
                break;
            case PointerPhase::move:
                input.feed_pointer_move(p.position);
                break;
            case PointerPhase::up:
                input.feed_pointer_move(p.position);
                input.feed_pointer_up();
                break;
        }
    }
    for (const KeyEvent& k : in.keys) {
        if (k.repeat) continue;
        if (k.pressed)
            input.feed_key_down(k.key);
        else
            input.feed_key_up(k.key);
    }
    // Extra fingers are listed whole every frame: forget the old set, take the new one.
    for (const int id : std::exchange(fingers, {})) input.feed_touch_up(id);
    for (const auto& [id, at] : in.extra_touches) {
        input.feed_touch(static_cast<int>(id), at);
        fingers.push_back(static_cast<int>(id));
    }
    input.set_axis("steer", in.controller.connected ? in.controller.steering : 0.0f);
    input.set_axis("throttle", in.controller.connected ? in.controller.accelerate : 0.0f);
    input.set_axis("brake", in.controller.connected ? in.controller.brake : 0.0f);
}
}  // namespace

int run_window(const headless::RunOptions& options, const std::string& screenshot, int frames) {
    headless::Runner runner(options, [](Game& g) { game::register_game(g); });
    // The same script commands as --headless: a script that drives runs in a window too.
    headless::register_drive_commands(runner);
    // A run refused on its data folder (another copy holds it, or there is no safe one)
    // says why and ends before a window opens.
    if (!runner.startup_error().empty()) return runner.run(std::cout, std::cerr);
    Game& game = runner.game();

    WindowOptions wo;
    wo.vsync = screenshot.empty();
    auto window = Window::create(wo, game.log());
    if (!window) {
        std::cerr << "morning-route: the window could not be opened; running without one instead\n";
        return runner.run(std::cout, std::cerr);
    }
    RendererOptions ro;
    ro.asset_root = game.asset_dir();
    auto renderer = Renderer::create(ro, game.log());
    if (!renderer) {
        std::cerr << "morning-route: the renderer could not start (see the log)\n";
        return 1;
    }
    AudioOptions ao;
    ao.asset_root = game.asset_dir();
    ao.open_device = screenshot.empty();
    AudioMixer mixer(ao, game.log());

    const glm::ivec2 size = window->drawable_size();
    game.set_screen_size(size.x, size.y);

    // A script runs first, at full speed and without drawing (screenshots of a state).
    int code = 0;
    if (!options.script.empty()) {
        code = runner.run(std::cout, std::cerr);
        if (code != 0) return code;
    } else if (!game.boot(options.scene)) {
        std::cerr << "morning-route: no scene \"" << options.scene << "\" to start in\n";
        return 2;
    }

    SceneFrameBuilder builder;
    std::vector<int> fingers;  // extra fingers fed to the game last frame
    // Without vsync an interactive window is held to the display's rate (60 Hz when it
    // does not say); screenshot runs step a fixed 1/60 s and are never slowed down.
    std::optional<FrameLimiter> limiter;
    if (screenshot.empty() && !window->vsync()) limiter.emplace(window->refresh_rate());
    auto last = std::chrono::steady_clock::now();
    int drawn = 0;
    FrameDescription frame;  // its storage is reused from frame to frame
    while (!game.quit_requested()) {
        const InputFrame in = window->poll_events();
        if (in.quit_requested) game.app().quit();
        if (in.resized) game.set_screen_size(in.resized->x, in.resized->y);
        feed_input(game, in, fingers);

        const auto now = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        // Screenshots use the headless frame so that they repeat exactly; a stalled
        // window (dragged, debugger) never feeds the game one huge frame.
        dt = screenshot.empty() ? std::clamp(dt, 0.0, 0.1) : headless::Runner::kFrameTime;
        game.frame(dt);

        builder.build(game, frame);
        renderer->draw(frame, window->drawable_size());
        mixer.submit(frame.sound);
        ++drawn;
        if (!screenshot.empty() && drawn >= std::max(frames, 1)) {
            if (!renderer->write_screenshot(screenshot)) {
                std::cerr << "morning-route: could not write " << screenshot << "\n";
                return 1;
            }
            std::cout << "morning-route: wrote " << screenshot << " after " << drawn << " frames\n";
            break;
        }
        window->swap();
        if (limiter) limiter->wait();
    }
    game.notify_quit();
    if (!runner.trace_complete()) {
        std::cerr << "morning-route: the trace file " << options.trace.string()
                  << " could not be written completely\n";
        return 2;
    }
    return code;
}

}  // namespace mr::desktop
