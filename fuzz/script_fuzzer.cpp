// Headless runner scripts: parsed against every command the runner knows (nothing is run).

#include <string_view>

#include "app/headless/drag_commands.h"
#include "app/headless/drive_commands.h"
#include "app/headless/runner.h"
#include "app/headless/script.h"
#include "fuzz_support.h"
#include "scenes/game_setup.h"

// The table of command shapes is built on the first input and kept for the later ones, so a run
// costs only the parse. The runner that supplies it is gone before any parsing starts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mr::headless::CommandShapes shapes = [] {
        mr::headless::RunOptions options;
        options.data_dir = mr::fuzz::scratch_dir() / "data";
        options.echo_log = false;
        mr::headless::Runner runner(options, [](mr::Game& g) { mr::game::register_game(g); });
        mr::headless::register_drive_commands(runner);
        mr::headless::register_drag_commands(runner);
        return runner.command_shapes();
    }();
    // The view carries its own length, so the bytes need no terminator and may hold zeros.
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    mr::headless::parse_script(source, shapes);
    return 0;
}
