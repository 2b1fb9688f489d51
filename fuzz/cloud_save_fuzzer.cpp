// The cloud's saved game as it is read at start: its bytes reconciled with the local
// record, on a device with a local file and on one without (the first input byte says
// which).

#include "fuzz_support.h"
#include "services/games_service.h"
#include "services/google_play_games_handler.h"
#include "state/game_data.h"
#include "state/game_data_handler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool with_local = data[0] & 1;
    const std::filesystem::path folder = mr::fuzz::scratch_dir() / "data";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    mr::GameConfig config = mr::fuzz::quiet_game();
    config.app = std::make_unique<mr::LocalAppServices>(folder);
    mr::Game game(std::move(config));
    if (with_local && !mr::game::write_game_data_file(folder / "GameData.dat",
                                                      mr::game::GameData{true}, game.log()))
        std::abort();
    auto service = std::make_unique<mr::game::ScriptedGamesService>();
    auto* scripted = service.get();
    mr::game::games_service_port(game).install(std::move(service));
    mr::GameObject& pm = game.create_object("PluginManager");
    auto& saved = pm.add_component<mr::game::GameDataHandler>();
    auto& cloud = pm.add_component<mr::game::GooglePlayGamesHandler>();
    game.flush();
    cloud.savedGame = mr::game::SavedGameMetadata{"GameName"};
    cloud.OnSavedGameDataRead(true, std::span<const std::uint8_t>(data + 1, size - 1));
    // Whatever the cloud held: a record in memory, a whole one on disk, the device's own
    // kept when it had one, and every commit a record.
    if (!saved.GameData || !cloud.isInitialized) std::abort();
    if (with_local && !saved.GameData->isRated) std::abort();
    if (!mr::game::read_game_data_file(folder / "GameData.dat", game.log())) std::abort();
    for (const std::string& c : scripted->commits) {
        if (!mr::game::parse_game_data_json(c, game.log())) std::abort();
    }
    return 0;
}
