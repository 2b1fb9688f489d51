// Scene files: parsed, every object and component built with the game's component types,
// then one frame run so the components wake up with what the file gave them.

#include "fuzz_support.h"
#include "platform/component_types.h"
#include "scenes/game_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = mr::fuzz::write_input("scene.json", data, size);
    mr::Game game(mr::fuzz::quiet_game());
    mr::game::register_game(game);
    if (mr::SceneFileLoader(game).load_file(file.string())) game.frame(1.0 / 60.0);
    return 0;
}
