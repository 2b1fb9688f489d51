// Prefab files: the input is a prefab that a small scene instances twice (once with an
// override), in an asset folder of the fuzzer's own that also holds the game's real
// prefabs, so the input may instance those in turn. Then one frame is run.

#include "fuzz_support.h"
#include "platform/component_types.h"
#include "scenes/game_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path assets = [] {
        const std::filesystem::path dir = mr::fuzz::scratch_dir() / "assets";
        std::filesystem::create_directories(dir);
        std::filesystem::copy(std::filesystem::path(MR_DEFAULT_ASSET_DIR) / "prefabs",
                              dir / "prefabs",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        return dir;
    }();
    mr::fuzz::write_input("assets/prefabs/fuzzed.json", data, size);
    mr::GameConfig config = mr::fuzz::quiet_game();
    config.asset_dir = assets;
    mr::Game game(std::move(config));
    mr::game::register_game(game);
    const nlohmann::json scene = {{"objects",
                                   {{{"prefab", "prefabs/fuzzed.json"}},
                                    {{"prefab", "prefabs/fuzzed.json"},
                                     {"name", "Second"},
                                     {"position", {1, 0, 2}},
                                     {"overrides", {{"active", true}}}}}}};
    if (mr::SceneFileLoader(game).load(scene, "fuzzed scene")) game.frame(1.0 / 60.0);
    return 0;
}
