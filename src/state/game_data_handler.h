#pragma once
// The service object's keeper of the saved-game record: the record in memory (absent
// until it is first loaded) and its file "GameData.dat" in the data folder.
//
// The file is written when the record is loaded (NoInternetLoadGameData), on request
// (CheckInItSave), on every pause of the application while the record is present, and by
// the native bridge before the game quits. A write before the first load does nothing, so
// an early pause never makes an empty file. A file that holds no record is kept beside the
// new one as "GameData.dat.damaged" (logged) and a fresh record takes its place.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/component.h"
#include "state/game_data.h"

namespace mr::game {

/// Where the record's file is: the data folder followed by "GameData.dat". Computed once
/// per game; empty when the game keeps nothing on disk (no data folder).
struct GameConstants_Quillon {
    static const std::filesystem::path& LocalGameDataPath(Game& game);
};

class GameDataHandler final : public Component {
public:
    /// The running game's instance, or null.
    static GameDataHandler* Instance(Game& game);

    /// The record in memory; absent until the first load.
    std::optional<game::GameData> GameData;

    GameDataHandler();
    void awake() override;
    void on_application_pause(bool paused) override;

    /// The JSON text of the record in the file at `path`; the empty text when there is no
    /// file or it holds no record.
    std::string getLocalGameData(const std::filesystem::path& path);
    /// A fresh record in memory (isRated false).
    void InitGameData();
    /// Writes `data` to `path`, only while the record in memory is present.
    void SetLocalData(const std::filesystem::path& path, const game::GameData& data);
    /// Loads the record from its file (or makes a fresh one) and writes it back.
    void NoInternetLoadGameData();
    /// Writes the record in memory to its file.
    void CheckInItSave();
};

}  // namespace mr::game
