#include "app/desktop/desktop_app.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/audio.h"
#include "app/desktop/desktop_notifications.h"
#include "app/desktop/frame_limiter.h"
#include "app/desktop/input_feed.h"
#include "app/desktop/open_address.h"
#include "app/desktop/overview.h"
#include "app/desktop/render_scale.h"
#include "app/desktop/renderer.h"
#include "app/desktop/scene_frame.h"
#include "app/headless/drag_commands.h"
#include "app/headless/drive_commands.h"
#include "app/headless/overview_commands.h"
#include "app/headless/paint_commands.h"
#include "app/headless/play_commands.h"
#include "app/headless/walk_commands.h"
#include "platform/game.h"
#include "scenes/game_setup.h"
#include "services/native_library.h"
#include "state/keys.h"

namespace mr::desktop {

namespace {
// Milliseconds since this process started (the `morning-route` that started the window
// front end: the exec keeps the process), to the kernel's 10 ms tick; -1 when unknown.
double ms_since_process_start() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold spaces) close with ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long start_ticks = 0;
    if (!(fields >> start_ticks)) return -1;
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
            static_cast<double>(start_ticks) / ticks) *
           1000.0;
}

}  // namespace

int run_window(const headless::RunOptions& options, const std::string& screenshot, int frames,
               std::optional<float> render_scale) {
    headless::Runner runner(options, [](Game& g) { game::register_game(g); });
    // The same script commands as --headless: a script that drives runs in a window too.
    headless::register_drive_commands(runner);
    headless::register_drag_commands(runner);
    headless::register_walk_commands(runner);
    headless::register_paint_commands(runner);
    headless::register_play_commands(runner);
    headless::register_overview_commands(runner);
    // A run refused on its data folder (another copy holds it, or there is no safe one)
    // says why and ends before a window opens.
    if (!runner.startup_error().empty()) return runner.run(std::cout, std::cerr);
    Game& game = runner.game();
    // A person at the window: addresses the game opens go to the desktop (https pages, the
    // store's web pages; anything else is only recorded), and reminders that fall due show
    // as desktop notifications. Screenshot runs open and show nothing.
    std::optional<DesktopNotifications> notifications;
    if (screenshot.empty()) {
        runner.app_services()->set_url_opener([&game](const std::string& address) {
            if (open_on_desktop(address))
                game.log().infof("window: {} opened on the desktop", address);
            else
                game.log().infof("window: {} is recorded, not opened", address);
        });
        // Sharing puts the invitation and the link on the desktop's clipboard.
        runner.app_services()->set_clipboard_writer([&game](const std::string& text) {
            if (SDL_SetClipboardText(text.c_str()) != 0)
                game.log().errorf("window: the clipboard was not written ({})", SDL_GetError());
        });
        notifications.emplace("Morning Route");
        if (notifications->ready()) {
            game::native_port(game).set_desktop_notifier(
                [&game, &notifications](const std::string& title, const std::string& text) {
                    std::string error;
                    if (!notifications->show(title, text, error))
                        game.log().errorf("window: the notification was not shown ({})", error);
                });
        }
    }

    WindowOptions wo;
    wo.vsync = screenshot.empty();
    // The GL renderer of the last run, kept in the data folder: a software rasteriser
    // opens without MSAA at once (a missing or unreadable note only costs the probe).
    const std::filesystem::path data_dir =
        options.data_dir.empty() ? headless::default_data_dir() : options.data_dir;
    const std::filesystem::path renderer_note =
        data_dir.empty() ? std::filesystem::path() : data_dir / "gl_renderer.txt";
    std::string last_renderer;
    if (!renderer_note.empty()) {
        std::ifstream note(renderer_note);
        std::getline(note, last_renderer);
    }
    wo.expect_software = is_software_renderer(last_renderer);
    auto window = Window::create(wo, game.log());
    if (window && !renderer_note.empty() && window->gl_renderer() != last_renderer) {
        std::ofstream note(renderer_note, std::ios::trunc);
        note << window->gl_renderer() << "\n";
    }
    if (!window) {
        std::cerr << "morning-route: the window could not be opened; running without one instead\n";
        return runner.run(std::cout, std::cerr);
    }
    RendererOptions ro;
    ro.asset_root = game.asset_dir();
    ro.data_root = game.app().persistent_data_path();  // downloaded pictures (the house ad)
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
    // The 3D view's scale: fixed by --render-scale or the settings panel's "RenderScale",
    // or chosen from the measured frame time (screenshots stay at full scale unless fixed).
    const int refresh = window->refresh_rate();
    RenderScaleGovernor governor(1000.0 / (refresh > 0 ? refresh : 60), window->vsync());
    std::optional<int> stored_scale;  // the last "RenderScale" read, raw
    int setting = game::render_scale::kAutomatic;
    bool last_was_3d = false;
    std::chrono::steady_clock::duration slept{};  // in the frame limiter, last frame

    auto last = std::chrono::steady_clock::now();
    int drawn = 0;
    FrameDescription frame;  // its storage is reused from frame to frame
    while (!game.quit_requested()) {
        const InputFrame in = window->poll_events();
        if (in.quit_requested) game.app().quit();
        // Focus lost or minimised: the game hears of a pause; back in use: of the resume.
        if (in.paused && *in.paused != game.paused()) game.set_paused(*in.paused);
        if (in.resized) {
            set_screen(*in.resized);
            governor.reset();
        }
        input.feed(game, in);

        const auto now = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        // The last frame's work: its whole time less the limiter's sleep. Only frames with
        // a 3D view tell how its scale does.
        if (last_was_3d)
            governor.update(std::chrono::duration<double, std::milli>(now - last - slept).count());
        last = now;
        // Screenshots use the headless frame so that they repeat exactly; a stalled
        // window (dragged, debugger) never feeds the game one huge frame.
        dt = screenshot.empty() ? std::clamp(dt, 0.0, 0.1) : headless::Runner::kFrameTime;
        game.frame(dt);

        builder.build(game, frame);
        if (headless::overview_wanted(game)) make_overview(frame);
        float scale = 0.0f;  // automatic
        if (render_scale) {
            scale = *render_scale;
        } else {
            const int raw = game.prefs().get_int(game::keys::kRenderScale);
            if (raw != stored_scale) {
                stored_scale = raw;
                setting = game::stored_render_scale(game.prefs(), game.log());
            }
            scale = static_cast<float>(setting) / 100.0f;
        }
        if (scale <= 0.0f) scale = screenshot.empty() ? governor.scale() : 1.0f;
        renderer->set_render_scale(scale);
        last_was_3d = !frame.meshes.empty();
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
        if (drawn == 1)
            game.log().infof("window: first frame shown {:.0f} ms after start",
                             ms_since_process_start());
        if (screenshot.empty() && frames > 0 && drawn >= frames) break;  // start-up timing
        if (limiter) {
            const auto before = std::chrono::steady_clock::now();
            limiter->wait();
            slept = std::chrono::steady_clock::now() - before;
        }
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
