// morning-route: the game's executable.
//
//   morning-route                      the game in a window (headless demo without a display)
//   morning-route --headless [...]     the headless runner (README "Headless runner")
//
// This file builds two programs. `morning-route` is the lean one: it links no display,
// audio or font library, runs everything headless itself and, for a window, replaces
// itself with `morning-route-window` from its own folder (the same command line, the same
// options; built with MR_WINDOW_FRONT_END). Tests, scripts and automated play never load
// the desktop stack.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "app/headless/drag_commands.h"
#include "app/headless/drive_commands.h"
#include "app/headless/overview_commands.h"
#include "app/headless/paint_commands.h"
#include "app/headless/play_commands.h"
#include "app/headless/runner.h"
#include "app/headless/walk_commands.h"
#include "platform/asset_dir.h"
#include "platform/http_client.h"
#include "platform/time.h"
#include "scenes/game_setup.h"

#ifdef MR_WINDOW_FRONT_END
#include "app/desktop/desktop_app.h"
#endif

namespace {

// Printed by itself after an unknown option and ahead of kHelp for --help. The options named here,
// those in kHelp and the tests in parse() are separate lists that have to be changed together.
constexpr std::string_view kUsage =
    "usage: morning-route [--headless] [--data-dir DIR] [--scene NAME] [--script FILE]\n"
    "                     [--trace FILE] [--seed N] [--seconds S] [--date DATE]\n"
    "                     [--screenshot FILE.png --frames N] [--render-scale auto|S]\n"
    "                     [--service-url URL] [--cloud-folder DIR] [--ads-demo]\n";

constexpr std::string_view kHelp =
    "\n"
    "Without --headless the game opens a 1280 x 800 window; without a display it says so\n"
    "and runs the headless demo instead.\n"
    "\n"
    "  --headless          run without a window on a fixed 1/60 s frame (same script, same\n"
    "                      run every time)\n"
    "  --data-dir DIR      where the game keeps its store (default\n"
    "                      $XDG_DATA_HOME/morning-route or ~/.local/share/morning-route)\n"
    "  --scene NAME        start in scene NAME instead of the first one, e.g. TestGround\n"
    "  --script FILE       run the commands of FILE (README \"Headless runner\"); in the\n"
    "                      window the script runs first, without drawing\n"
    "  --trace FILE        write what happens (scenes, log, store, sounds, links) to FILE,\n"
    "                      one JSON object per line\n"
    "  --seed N            seed of the random generator, 0 to 2^64 - 1 (default 1)\n"
    "  --seconds S         without a script, run S seconds of game time (default 30)\n"
    "  --date DATE         the game's calendar clock (UTC) at start: YYYY-MM-DD or\n"
    "                      YYYY-MM-DDTHH:MM:SS (default: the computer's clock)\n"
    "  --screenshot FILE   window: render --frames N frames, write FILE as PNG and exit\n"
    "  --frames N          frames to render before the screenshot (default 1); without\n"
    "                      --screenshot, close the window after N frames (start-up timing)\n"
    "  --render-scale S    window: draw the 3D view at S (0.25 to 1) of the window and scale\n"
    "                      it up, or auto (by the frame time); default: the settings panel\n"
    "  --service-url URL   where the online services are (probe page, configuration,\n"
    "                      install counter), e.g. http://127.0.0.1:8089 from\n"
    "                      morning-route-services; headless runs take only 127.0.0.1 or\n"
    "                      localhost. Default: none, the game starts offline\n"
    "  --cloud-folder DIR  keep the saved-game record in sync with DIR, a folder you keep\n"
    "                      in sync between computers with your own tools: at start the\n"
    "                      game takes the record from DIR on a computer that has none and\n"
    "                      writes its own there otherwise. Default: \"cloud_folder\" in\n"
    "                      assets/services/service_settings.json, else off\n"
    "  --ads-demo          the ad networks' stand-ins fill every request (after a short\n"
    "                      load) and show a plain advertisement panel with a close button;\n"
    "                      rewarded videos count down and pay when watched to the end.\n"
    "                      Ads need the game online: bash scripts/run.sh --online --ads-demo\n"
    "  --help, -h          this text\n"
    "\n"
    "In the window: arrows or WASD drive, space is the handbrake, c applies the camera\n"
    "view, Escape or Backspace is the back key, F11 toggles fullscreen.\n"
    "\n"
    "Exit codes: 0 done (every expectation of the script held), 1 an expectation failed,\n"
    "2 bad usage, a malformed script, or a script or trace file that cannot be read or\n"
    "written, 3 the data folder cannot be used (another running copy holds it, or no\n"
    "safe folder for it exists).\n";

// What the command line asked for. run goes to the runner and the window alike; screenshot, frames
// and render_scale are handed to run_window alone, so a headless run or the demo accepts them and
// takes no notice.
struct Args {
    mr::headless::RunOptions run;
    bool headless = false;
    std::string screenshot;
    int frames = 0;
    std::optional<float> render_scale;  // window: 0 automatic, else the 3D view's scale
};

// Parses the command line; returns false (after printing why) on bad usage.
bool parse(int argc, char** argv, Args& a) {
    // Options are taken from left to right, and a repeated one replaces its earlier value. Parsing
    // stops at the first error, before any game is set up.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next word as the option's value and moves i past it, so the loop does not read
        // it as an option. A word with a dash is taken as well: in --seed -1 the -1 reaches the
        // seed's own check. arg still names the option in messages, as it views the entry i
        // pointed at before.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "morning-route: " << arg << " needs " << what << "\n";
                return nullptr;
            }
            return argv[++i];
        };
        // out is set even for refused text, so it counts only when this returns true. is_number
        // does the strict part: strtod alone would take 0x10, or the leading digits of 10s.
        auto number = [&](const char* text, double& out) {
            // Seconds and frames: decimal (no hexadecimal), from 0 up to about three years
            // of frames.
            out = std::strtod(text, nullptr);
            if (!mr::headless::is_number(text) || out < 0) {
                std::cerr << "morning-route: " << arg << " needs a number from 0 to 1e9, got \""
                          << text << "\"\n";
                return false;
            }
            return true;
        };
        if (arg == "--headless") {
            a.headless = true;
        } else if (arg == "--ads-demo") {
            a.run.ads_demo = true;
        } else if (arg == "--data-dir" || arg == "--scene" || arg == "--script" ||
                   arg == "--trace" || arg == "--screenshot" || arg == "--cloud-folder") {
            const char* v = value("a value");
            if (!v) return false;
            // An empty path would silently mean "not given" (for --data-dir: the
            // player's own store), so it is bad usage.
            if (!*v && arg != "--scene") {
                // --scene is exempt because an empty name stands for the first scene, the same as
                // leaving the option out.
                std::cerr << "morning-route: " << arg << " needs a path, got an empty one\n";
                return false;
            }
            if (arg == "--data-dir") a.run.data_dir = v;
            if (arg == "--scene") a.run.scene = v;
            if (arg == "--script") a.run.script = v;
            if (arg == "--trace") a.run.trace = v;
            if (arg == "--screenshot") a.screenshot = v;
            // Resolved against the current directory now, so a later change of directory cannot
            // move it.
            if (arg == "--cloud-folder") a.run.cloud_folder = std::filesystem::absolute(v);
        } else if (arg == "--seed") {
            // Every seed is its own run: read it whole, as an unsigned 64-bit number.
            const char* v = value("a number");
            if (!v) return false;
            const std::string_view text = v;
            std::uint64_t seed = 0;
            // For an unsigned type from_chars takes no sign, so -1 and +5 are refused, as is 2^64
            // for being out of range; the end test catches 12x. Reading through a double would not
            // do: above 2^53 it merges neighbours such as 9007199254740992 and 9007199254740993
            // into one seed.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
                std::cerr << "morning-route: --seed needs a whole number from 0 to "
                          << std::numeric_limits<std::uint64_t>::max() << ", got \"" << text
                          << "\"\n";
                return false;
            }
            a.run.seed = seed;
        } else if (arg == "--seconds" || arg == "--frames") {
            const char* v = value("a number");
            double n = 0;
            if (!v || !number(v, n)) return false;
            if (arg == "--seconds") a.run.seconds = n;
            // Drops a fraction, so 2.9 gives 2. The limit of 1e9 in number() keeps the value
            // within a 32-bit int.
            if (arg == "--frames") a.frames = static_cast<int>(n);
        } else if (arg == "--render-scale") {
            // The 3D view's size as a fraction of the window, or "auto" (by frame time).
            const char* v = value("auto or a number from 0.25 to 1");
            if (!v) return false;
            char* end = nullptr;
            // For "auto" this gives 0, so the word is compared before the range is tested. Text
            // that strtod reads as NaN passes the end test but fails both comparisons, and is
            // refused.
            const double n = std::strtod(v, &end);
            if (std::string_view(v) == "auto") {
                // 0 can stand for automatic because a scale given as a number is at least 0.25.
                a.render_scale = 0.0f;
            } else if (*v && end && *end == '\0' && n >= 0.25 && n <= 1.0) {
                a.render_scale = static_cast<float>(n);
            } else {
                std::cerr << "morning-route: --render-scale needs auto or a number from 0.25 to 1, "
                             "got \""
                          << v << "\"\n";
                return false;
            }
        } else if (arg == "--date") {
            const char* v = value("a date");
            if (!v) return false;
            a.run.date = mr::parse_utc_date(v);
            if (!a.run.date) {
                std::cerr << "morning-route: --date needs a UTC date YYYY-MM-DD or "
                             "YYYY-MM-DDTHH:MM:SS, got \""
                          << v << "\"\n";
                return false;
            }
        } else if (arg == "--service-url") {
            const char* v = value("an address");
            if (!v) return false;
            // Kept unchecked here: which addresses are allowed depends on --headless, which may
            // come later on the line, so main() tests it after parsing.
            a.run.service_url = v;
        } else if (arg == "--help" || arg == "-h") {
            // Ends the program at once with code 0, so words after --help are not looked at; an
            // error before it has already ended the parse.
            std::cout << kUsage << kHelp;
            std::exit(0);
        } else {
            std::cerr << "morning-route: unknown option " << arg << "\n" << kUsage;
            return false;
        }
    }
    return true;
}

// The commands must be registered before run(), since a script line whose first word has no shape
// counts as malformed. The runner is local, so it and its game are destroyed before the exit code
// gets back to main().
int run_headless(const Args& a) {
    mr::headless::Runner runner(a.run, [](mr::Game& g) { mr::game::register_game(g); });
    mr::headless::register_drive_commands(runner);
    mr::headless::register_drag_commands(runner);
    mr::headless::register_walk_commands(runner);
    mr::headless::register_play_commands(runner);
    mr::headless::register_paint_commands(runner);
    mr::headless::register_overview_commands(runner);
    return runner.run(std::cout, std::cerr);
}

// The demo walks what the game has so far, for runs without a window: a notice first
// (on standard error, where the game's log goes too, so it comes before the log), a
// closing line when it is over.
int run_demo(Args a, std::string_view why) {
    std::cerr << "morning-route: " << why << "; running the headless demo instead\n";
    // Noted before the default is filled in, as the path is not empty afterwards. A script given
    // with --script runs in place of the demo's and gets no closing line.
    const bool own_script = a.run.script.empty();
    if (own_script) a.run.script = mr::default_asset_dir() / "scripts" / "demo.txt";
    // The runner's code becomes the program's, so a fallback to the demo still reports failed
    // expectations to the caller.
    const int code = run_headless(a);
    if (own_script)
        std::cerr << "morning-route: the headless demo is done"
                  << (code == 0 ? "" : " (it stopped on an error, see above)")
                  << "; morning-route --help lists the options\n";
    return code;
}

#if !defined(MR_WINDOW_FRONT_END)
// The same test as the window's own: an X11 or Wayland display is named.
bool display_named() {
    // getenv gives null for an unset variable; one that is set but empty counts as no display too.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

#ifdef MR_WINDOW_PROGRAM
// Replaces this process with the window front end beside this program; returns only when
// it cannot be started.
void exec_window_front_end(char** argv) {
    std::error_code ec;
    // On Linux this link names the running program's file, so the front end is found even when the
    // program was started through PATH or a symbolic link. argv[0] serves when the link cannot be
    // read.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path program =
        (ec ? std::filesystem::path(argv[0]) : self).parent_path() / MR_WINDOW_PROGRAM;
    // A successful execv does not return, so the message after it is reached on failure alone.
    // argv is passed on unchanged, and the front end parses the same options again.
    const std::string path = program.string();
    ::execv(path.c_str(), argv);
    std::cerr << "morning-route: the window front end " << path << " cannot be started ("
              << std::strerror(errno) << ")\n";
}
#endif
#endif

}  // namespace

// Bad usage ends with code 2 before a game or window exists. After that --headless is served
// first, then the window, with the demo as the fallback where no window can be shown.
int main(int argc, char** argv) {
    Args args;
    if (!parse(argc, argv, args)) return 2;
    // Headless runs (tests, automated play) reach no outside host.
    if (!args.run.service_url.empty() && args.headless &&
        !mr::headless::is_loopback_service_url(args.run.service_url)) {
        // Reached by a headless run alone; the same address without --headless goes on to the
        // wider test below, which asks for the scheme and not for the host.
        std::cerr << "morning-route: --service-url of a headless run must be an http address "
                     "on 127.0.0.1 or localhost, got \""
                  << args.run.service_url << "\"\n";
        return 2;
    }
    if (!args.run.service_url.empty() && !mr::is_http_address(args.run.service_url)) {
        std::cerr << "morning-route: --service-url needs an http or https address, got \""
                  << args.run.service_url << "\"\n";
        return 2;
    }
    // Decided before a display is looked for, so a headless run takes the same path on a machine
    // with or without one.
    if (args.headless) return run_headless(args);
#ifdef MR_WINDOW_FRONT_END
    if (!mr::desktop::has_display()) return run_demo(args, "no display found");
    return mr::desktop::run_window(args.run, args.screenshot, args.frames, args.render_scale);
#else
    // Asked before the exec, so without a display the desktop program is not started at all.
    if (!display_named()) return run_demo(args, "no display found");
#ifdef MR_WINDOW_PROGRAM
    exec_window_front_end(argv);
    // Reached when the exec failed and has printed its reason; this process is still intact and
    // runs the demo itself, with the run options already parsed.
    return run_demo(args, "the window front end did not start");
#else
    return run_demo(args, "this build has no window front end");
#endif
#endif
}
