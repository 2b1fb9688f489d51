// Level files: read, checked and built into the level's scene the way the game loads a
// level, then one frame run.

#include "fuzz_support.h"
#include "level/level_builder.h"
#include "scenes/game_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = mr::fuzz::write_input("level.json", data, size);
    mr::Game game(mr::fuzz::quiet_game());
    mr::game::register_game(game);
    mr::game::build_level_file(game, file);
    game.frame(1.0 / 60.0);
    return 0;
}
