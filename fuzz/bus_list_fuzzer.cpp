// The bus list (vehicles/buses.json), read when a level is built: the input stands in for
// it in an asset folder of the fuzzer's own, beside the game's real tuning file.

#include "fuzz_support.h"
#include "level/level_builder.h"
#include "level/level_data.h"
#include "scenes/game_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path assets = [] {
        const std::filesystem::path dir = mr::fuzz::scratch_dir() / "assets";
        std::filesystem::create_directories(dir / "vehicles");
        std::filesystem::copy_file(
            std::filesystem::path(MR_DEFAULT_ASSET_DIR) / "vehicles" / "bus_types.json",
            dir / "vehicles" / "bus_types.json", std::filesystem::copy_options::overwrite_existing);
        return dir;
    }();
    mr::fuzz::write_input("assets/vehicles/buses.json", data, size);
    mr::GameConfig config = mr::fuzz::quiet_game();
    config.asset_dir = assets;
    mr::Game game(std::move(config));
    mr::game::register_game(game);
    mr::game::level_scene_document(game, mr::game::LevelData{});
    return 0;
}
