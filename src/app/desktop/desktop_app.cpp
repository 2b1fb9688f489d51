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
#include "app/desktop/input_feed.h"
#include "app/desktop/renderer.h"
#include "app/desktop/scene_frame.h"
#include "app/headless/drive_commands.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace mr::desktop {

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

    // The game's screen is the part of the window it is drawn in (bars when the window
    // has another shape than 16:10).
    auto set_screen = [&game](glm::ivec2 drawable) {
        const ReferenceRect vp = game_viewport(drawable);
        game.set_screen_size(static_cast<int>(vp.width), static_cast<int>(vp.height));
    };
    set_screen(window->drawable_size());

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
    InputFeed input;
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
        if (in.resized) set_screen(*in.resized);
        input.feed(game, in);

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
