// The saved-game record's file (GameData.dat): read the way the start-up reads it, through
// the handler's load, which keeps a damaged file aside and writes a fresh record.

#include "fuzz_support.h"
#include "state/game_data.h"
#include "state/game_data_handler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = mr::fuzz::scratch_dir() / "data";
    std::filesystem::create_directories(folder);
    mr::fuzz::write_input("data/GameData.dat", data, size);
    mr::GameConfig config = mr::fuzz::quiet_game();
    config.app = std::make_unique<mr::LocalAppServices>(folder);
    mr::Game game(std::move(config));
    auto& handler = game.create_object("PluginManager").add_component<mr::game::GameDataHandler>();
    game.flush();
    handler.NoInternetLoadGameData();
    // Whatever the file held, a record is in memory and a whole one is on disk.
    if (!handler.GameData) std::abort();
    if (!mr::game::read_game_data_file(folder / "GameData.dat", game.log())) std::abort();
    return 0;
}
