#pragma once
// GooglePlayGamesHandler: the games service's sign-in, its screens, the saved game that
// holds the GameData record, and score and achievement reports. It sits on the service
// object; the service behind it is the one of games_service_port() (the desktop's folder
// service unless a test or a script puts another).
//
// Cloud data (SignIn(CLOUD_DATA)): sign in -> open the saved game "GameName" -> read it ->
// reconcile it with the local file "GameData.dat" -> leave the base scene. The device's
// record wins whenever it exists; the cloud copy is taken only on a device without one:
//
//   cloud   local   kept                 local file   cloud
//   empty   empty   a fresh record       written      the fresh record committed
//   empty   some    local                written      local committed
//   some    empty   cloud                written      unchanged
//   some    some    local                written      local committed
//
// Cloud bytes are outside input: more than 64 KiB, or a text that is not a GameData object
// (a JSON object whose "isRated", when there, is a flag) counts as an empty cloud (logged).
// Every failure on the way (offline, sign-in, open, read) loads the local record and leaves
// the base scene all the same. Answers of the service reach the handler through MainThread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "services/games_service.h"

namespace mr {
class ComponentTypes;
}

namespace mr::game {

enum class SignInType { LEADERBOARD = 0, ACHEIVMENTS = 1, CLOUD_DATA = 2, NONE = 3 };

class GooglePlayGamesHandler final : public Component {
public:
    static GooglePlayGamesHandler* Instance(Game& game);

    /// The cloud-data path has finished (either way).
    bool isInitialized = false;
    SignInType signInType = SignInType::NONE;
    bool isSignIn = false;
    /// The opened saved game (absent until one is opened).
    std::optional<SavedGameMetadata> savedGame;

    GooglePlayGamesHandler();
    void awake() override;

    void Initialize(SignInType type);
    void SignIn(SignInType type);
    void Logout();
    void OpenSavedGames(const std::string& filename);

    // The service's answers (on the main thread).
    void OnAuthenticated(bool success, const std::string& message);
    void OnSavedGameOpened(bool success, const SavedGameMetadata& metadata);
    void OnSavedGameDataRead(bool success, std::span<const std::uint8_t> bytes);
    void OnSavedGameWritten(bool /*success*/) {}

    /// Dropped while the service cannot be reached; the service's result is ignored.
    void ReportScore(const std::string& leaderboardID, std::int64_t score);
    void ReportProgress(const std::string& achievmentID, double progress);
    void IncrementAchievement(const std::string& achievmentID, int steps);

    /// True when the network is there (the start-up probe's result) or the service needs
    /// none (the desktop's folder).
    bool reachable();

private:
    GamesService& service();
    void note(std::string method, std::vector<std::string> args = {});
    /// Hands an answer to the main thread through MainThread (runs it at once without one);
    /// nothing runs once the handler is gone.
    using Poster = std::function<void(std::function<void(GooglePlayGamesHandler&)>)>;
    Poster poster();
    void commit(const std::string& json);
    void cloud_failed();
    void leave_base_scene();
};

/// Registers GooglePlayGamesHandler and the desktop's games screens (GamesServiceScreen).
void register_games_service_components(ComponentTypes& types);

}  // namespace mr::game
