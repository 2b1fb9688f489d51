/*
 * Keeps the record in memory and in step with its file. NoInternetLoadGameData reads the file
 * through JSON text, falls back to a fresh record, and writes the result back at once. Later
 * saves, on request or on a pause, go through SetLocalData, which does nothing until a record is
 * present. The instance and the computed path live in state shared per game, so two games don't
 * mix.
 */
#include "state/game_data_handler.h"

#include <system_error>

#include "platform/game.h"

namespace mr::game {

namespace {
struct GameDataShared {
    Ref<GameDataHandler> instance;
    // Unset means not computed yet; a set but empty path means there is no data folder. This keeps
    // the empty answer from being computed again.
    std::optional<std::filesystem::path> path;
};
}  // namespace

const std::filesystem::path& GameConstants_Quillon::LocalGameDataPath(Game& game) {
    auto& shared = game.shared<GameDataShared>();
    if (!shared.path) {
        const std::filesystem::path folder = game.app().persistent_data_path();
        shared.path =
            folder.empty() ? std::filesystem::path() : folder / std::string(kGameDataFileName);
    }
    return *shared.path;
}

GameDataHandler* GameDataHandler::Instance(Game& game) {
    return game.shared<GameDataShared>().instance.get();
}

GameDataHandler::GameDataHandler() {
    bind("NoInternetLoadGameData", [this] { NoInternetLoadGameData(); });
    bind("CheckInItSave", [this] { CheckInItSave(); });
    bind("InitGameData", [this] { InitGameData(); });
}

void GameDataHandler::awake() {
    game().shared<GameDataShared>().instance = Ref(*this);
}

void GameDataHandler::on_application_pause(bool paused) {
    if (paused && GameData) CheckInItSave();
}

std::string GameDataHandler::getLocalGameData(const std::filesystem::path& path) {
    if (path.empty()) return {};
    // The exists output isn't asked for, so a missing file and a damaged one both give the empty
    // text; the caller looks at the path to tell them apart.
    const auto record = read_game_data_file(path, log());
    return record ? game_data_json(*record) : std::string();
}

void GameDataHandler::InitGameData() {
    // The member GameData hides the type of that name inside the class, hence the game:: prefix.
    GameData = game::GameData{};
}

void GameDataHandler::SetLocalData(const std::filesystem::path& path, const game::GameData& data) {
    if (!GameData) return;
    if (path.empty()) {
        log().info("GameData: no data folder; the saved-game record is kept in memory only");
        return;
    }
    write_game_data_file(path, data, log());
}

void GameDataHandler::NoInternetLoadGameData() {
    const std::filesystem::path& path = GameConstants_Quillon::LocalGameDataPath(game());
    const std::string text = getLocalGameData(path);
    std::optional<game::GameData> parsed;
    if (!text.empty()) parsed = parse_game_data_json(text, log());
    if (parsed) {
        GameData = *parsed;
    } else {
        std::error_code ec;
        // With no file, as on a first start, nothing is moved or logged. The error code overloads
        // report failures through ec instead of throwing.
        if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
            // Kept for whoever wants to look at it; the fresh record replaces it.
            std::filesystem::path aside = path;
            aside += ".damaged";
            // On POSIX systems a rename replaces its target, so only the latest damaged file is
            // kept.
            std::filesystem::rename(path, aside, ec);
            if (ec)
                log().errorf(
                    "GameData: the damaged {} could not be moved aside ({}); it is replaced",
                    path.string(), ec.message());
            else
                log().errorf("GameData: the damaged file is kept as {}; a fresh record replaces it",
                             aside.string());
        }
        InitGameData();
    }
    // Both branches above leave a record in GameData, so the dereference is valid. This also
    // creates the file on a first start.
    SetLocalData(path, *GameData);
}

void GameDataHandler::CheckInItSave() {
    if (GameData) SetLocalData(GameConstants_Quillon::LocalGameDataPath(game()), *GameData);
}

}  // namespace mr::game
