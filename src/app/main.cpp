// morning-route: the game's executable.
//
//   morning-route                      the game in a window (headless demo without a display)
//   morning-route --headless [...]     the headless runner (README "Headless runner")

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>

#include "app/headless/drive_commands.h"
#include "app/headless/runner.h"
#include "scenes/game_setup.h"

#if defined(MR_HAVE_DESKTOP) && __has_include("app/desktop/desktop_app.h")
#include "app/desktop/desktop_app.h"
#define MR_WINDOWED 1
#endif

namespace {

constexpr std::string_view kUsage =
    "usage: morning-route [--headless] [--data-dir DIR] [--scene NAME] [--script FILE]\n"
    "                     [--trace FILE] [--seed N] [--seconds S]\n"
    "                     [--screenshot FILE.png --frames N]\n";

struct Args {
    mr::headless::RunOptions run;
    bool headless = false;
    std::string screenshot;
    int frames = 0;
};

// Parses the command line; returns false (after printing why) on bad usage.
bool parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "morning-route: " << arg << " needs " << what << "\n";
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](const char* text, double& out) {
            char* end = nullptr;
            out = std::strtod(text, &end);
            // Seconds and frames: from 0 up to about three years of frames.
            if (!*text || !end || *end != '\0' || !std::isfinite(out) || out < 0 || out > 1e9) {
                std::cerr << "morning-route: " << arg << " needs a number from 0 to 1e9, got \""
                          << text << "\"\n";
                return false;
            }
            return true;
        };
        if (arg == "--headless") {
            a.headless = true;
        } else if (arg == "--data-dir" || arg == "--scene" || arg == "--script" ||
                   arg == "--trace" || arg == "--screenshot") {
            const char* v = value("a value");
            if (!v) return false;
            if (arg == "--data-dir") a.run.data_dir = v;
            if (arg == "--scene") a.run.scene = v;
            if (arg == "--script") a.run.script = v;
            if (arg == "--trace") a.run.trace = v;
            if (arg == "--screenshot") a.screenshot = v;
        } else if (arg == "--seed") {
            // Every seed is its own run: read it whole, as an unsigned 64-bit number.
            const char* v = value("a number");
            if (!v) return false;
            const std::string_view text = v;
            std::uint64_t seed = 0;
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
            if (arg == "--frames") a.frames = static_cast<int>(n);
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            std::cerr << "morning-route: unknown option " << arg << "\n" << kUsage;
            return false;
        }
    }
    return true;
}

int run_headless(const Args& a) {
    mr::headless::Runner runner(a.run, [](mr::Game& g) { mr::game::register_game(g); });
    mr::headless::register_drive_commands(runner);
    return runner.run(std::cout, std::cerr);
}

// The demo script walks what the game has so far, for runs without a window.
Args with_demo(Args a) {
    if (a.run.script.empty())
        a.run.script = std::filesystem::path(MR_DEFAULT_ASSET_DIR) / "scripts" / "demo.txt";
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parse(argc, argv, args)) return 2;
    if (args.headless) return run_headless(args);
#ifdef MR_WINDOWED
    if (!mr::desktop::has_display()) {
        std::cout << "morning-route: no display found; running the headless demo instead\n";
        return run_headless(with_demo(args));
    }
    return mr::desktop::run_window(args.run, args.screenshot, args.frames);
#else
    std::cout << "morning-route: this build has no window front end; running the headless demo\n";
    return run_headless(with_demo(args));
#endif
}
