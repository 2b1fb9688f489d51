#pragma once
// The games service: sign-in, the achievements and leaderboard screens, saved games by
// name, score and achievement reports, sign-out. GooglePlayGamesHandler talks to it
// through this seam; answers may come on any thread, and the handler hands every one to
// MainThread before it touches the game.
//
//   GamesService          what a service does with a call
//   GamesServicePort      per game: the service in use (made on first use), the listeners
//                         that hear every call (the headless trace)
//   FolderGamesService    the desktop's service: signs in as the local player, keeps saved
//                         games as files in a folder the player may keep in sync with their
//                         own tools, achievements and the leaderboard in the game's store,
//                         its screens drawn by the game (GamesServiceScreen)
//   ScriptedGamesService  for tests and scripts: answers as told, records what it is given
//
// Saved games are bytes, read at most kMaxSavedGameBytes; a saved game's name becomes a
// file name only through saved_game_file_name, which never leaves the folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/listeners.h"

namespace mr {
class Game;
class KeyValueStore;
}  // namespace mr

namespace mr::game {

/// Saved game bytes larger than this are refused (read) or never trusted (cloud text).
inline constexpr std::size_t kMaxSavedGameBytes = 64 * 1024;
/// The saved game that holds the GameData record.
inline constexpr std::string_view kSavedGameName = "GameName";

/// What the service tells about an opened saved game.
struct SavedGameMetadata {
    std::string name;
};

class GamesService {
public:
    using Done = std::function<void(bool ok)>;
    using Authenticated = std::function<void(bool ok, std::string message)>;
    using Opened = std::function<void(bool ok, SavedGameMetadata metadata)>;
    using Read = std::function<void(bool ok, std::vector<std::uint8_t> bytes)>;

    virtual ~GamesService() = default;
    /// True when the service is reached over the network (calls are dropped offline).
    virtual bool needs_network() const { return true; }
    virtual void authenticate(Authenticated done) = 0;
    virtual void show_leaderboard() = 0;
    virtual void show_achievements() = 0;
    /// Opens the saved game `name` (made empty when there is none), keeping the most
    /// recently saved version when copies disagree.
    virtual void open(const std::string& name, Opened done) = 0;
    virtual void read(const SavedGameMetadata& game, Read done) = 0;
    /// Replaces the saved game's bytes (description and picture untouched).
    virtual void commit(const SavedGameMetadata& game, std::vector<std::uint8_t> bytes,
                        Done done) = 0;
    virtual void report_score(const std::string& leaderboard, std::int64_t score, Done done) = 0;
    virtual void report_progress(const std::string& achievement, double percent, Done done) = 0;
    virtual void increment(const std::string& achievement, int steps, Done done) = 0;
    virtual void sign_out() = 0;
};

/// One call into the service, for the trace: its name and arguments as texts.
struct GamesServiceCall {
    std::string method;
    std::vector<std::string> args;
};

/// The service of one game (Game::shared<GamesServicePort>()).
class GamesServicePort {
public:
    /// Puts `service` in place (a test's, a script's); replaces the one there.
    void install(std::unique_ptr<GamesService> service) { service_ = std::move(service); }
    /// The service in use: the one installed, else the desktop's, made on first use.
    GamesService& service(Game& game);
    GamesService* installed() const { return service_.get(); }
    /// Tells the listeners of a call (the handler does, before it calls the service).
    void note(GamesServiceCall call) { calls_.notify(call); }
    Subscription on_call(std::function<void(GamesServiceCall)> listener) {
        return calls_.subscribe(std::move(listener));
    }

private:
    std::unique_ptr<GamesService> service_;
    Listeners<GamesServiceCall> calls_;
};

GamesServicePort& games_service_port(Game& game);

/// Where the desktop keeps saved games, and whether the game syncs its record with them at
/// start (Game::shared<GamesServiceSettings>()). The command line's --cloud-folder sets
/// `cloud_folder`; else "cloud_folder" in assets/services/service_settings.json.
struct GamesServiceSettings {
    bool read = false;
    /// The folder the player keeps in sync; unset: cloud saves are off at start.
    std::optional<std::filesystem::path> cloud_folder;
};

/// Sets the cloud folder of this run (the command line's --cloud-folder).
void set_cloud_folder(Game& game, std::filesystem::path folder);
/// True when a cloud folder is set: the base scene reconciles the record with it.
bool cloud_save_on(Game& game);
/// The folder of the desktop's saved games: the cloud folder, else "cloud_saves" in the
/// data folder (empty without a data folder).
std::filesystem::path saved_games_folder(Game& game);

/// The file name of saved game `name` in its folder: letters, digits, '-' and '_' kept,
/// anything else '_', then ".save"; nullopt for an empty name or one over 64 characters.
std::optional<std::string> saved_game_file_name(std::string_view name);

/// The text as ASCII bytes: characters outside ASCII become '?' (a UTF-8 sequence is one
/// character).
std::vector<std::uint8_t> ascii_bytes(std::string_view text);
/// The bytes as ASCII text: a byte outside ASCII becomes '?'.
std::string ascii_text(std::span<const std::uint8_t> bytes);

// --- the game's achievements and leaderboard ------------------------------------------

struct AchievementInfo {
    std::string_view id;
    /// Keys of the text table: the name and what earns it.
    std::string_view name_key, description_key;
    /// Steps to complete it by IncrementAchievement (0: reported in percent only).
    int steps = 0;
};

namespace achievements {
inline constexpr std::string_view kFirstSchoolRun = "FirstSchoolRun";
inline constexpr std::string_view kLevel10 = "Level10Cleared";
inline constexpr std::string_view kLevel20 = "Level20Cleared";
inline constexpr std::string_view kLevel30 = "Level30Cleared";
inline constexpr std::string_view kCoinCollector = "CoinCollector";
inline constexpr std::string_view kFirstBus = "FirstBusBought";
inline constexpr std::string_view kSchoolRuns = "SchoolRuns25";
}  // namespace achievements

/// The game's leaderboard: the coin balance after each level complete.
inline constexpr std::string_view kCoinsLeaderboard = "TotalCoinsBoard";
/// The coin balance that completes CoinCollector.
inline constexpr std::int32_t kCoinCollectorCoins = 20000;
/// Scores kept per leaderboard on the desktop (the best ones).
inline constexpr std::size_t kLeaderboardKept = 10;

inline constexpr AchievementInfo kAchievements[] = {
    {achievements::kFirstSchoolRun, "AchFirstSchoolRun", "AchFirstSchoolRunText", 0},
    {achievements::kLevel10, "AchLevel10", "AchLevel10Text", 0},
    {achievements::kLevel20, "AchLevel20", "AchLevel20Text", 0},
    {achievements::kLevel30, "AchLevel30", "AchLevel30Text", 0},
    {achievements::kCoinCollector, "AchCoinCollector", "AchCoinCollectorText", 0},
    {achievements::kFirstBus, "AchFirstBus", "AchFirstBusText", 0},
    {achievements::kSchoolRuns, "AchSchoolRuns25", "AchSchoolRuns25Text", 25},
};

/// The achievement `id`, or null.
const AchievementInfo* find_achievement(std::string_view id);

/// One kept score.
struct LeaderboardEntry {
    std::int64_t score = 0;
    /// The UTC day it was made, "YYYY-MM-DD".
    std::string date;
    friend bool operator==(const LeaderboardEntry&, const LeaderboardEntry&) = default;
};

/// The scores kept in the store for `leaderboard`, best first (bad entries skipped).
std::vector<LeaderboardEntry> leaderboard_entries(const KeyValueStore& store,
                                                  std::string_view leaderboard);
/// The progress of `achievement` kept in the store (0 to 100).
int achievement_percent(const KeyValueStore& store, std::string_view achievement);

class FolderGamesService final : public GamesService {
public:
    explicit FolderGamesService(Game& game) : game_(game) {}
    bool needs_network() const override { return false; }
    void authenticate(Authenticated done) override;
    void show_leaderboard() override;
    void show_achievements() override;
    void open(const std::string& name, Opened done) override;
    void read(const SavedGameMetadata& game, Read done) override;
    void commit(const SavedGameMetadata& game, std::vector<std::uint8_t> bytes, Done done) override;
    void report_score(const std::string& leaderboard, std::int64_t score, Done done) override;
    void report_progress(const std::string& achievement, double percent, Done done) override;
    void increment(const std::string& achievement, int steps, Done done) override;
    void sign_out() override {}

    /// The local player's name: the OS user name, else "Player".
    static std::string player_name();

private:
    std::optional<std::filesystem::path> file_of(std::string_view name);
    Game& game_;
};

class ScriptedGamesService final : public GamesService {
public:
    bool network = true;  ///< needs_network()
    bool auth_ok = true;
    std::string auth_message = "signed in";
    bool open_ok = true;
    bool read_ok = true;
    std::vector<std::uint8_t> read_bytes;
    /// What the service was given.
    std::vector<std::string> commits;  ///< bytes of every commit, as text
    std::vector<std::string> reports;  ///< "score ID N", "progress ID P", "increment ID N"
    std::vector<std::string> shown;    ///< "leaderboard", "achievements"
    int sign_outs = 0;

    bool needs_network() const override { return network; }
    void authenticate(Authenticated done) override { done(auth_ok, auth_message); }
    void show_leaderboard() override { shown.emplace_back("leaderboard"); }
    void show_achievements() override { shown.emplace_back("achievements"); }
    void open(const std::string& name, Opened done) override { done(open_ok, {name}); }
    void read(const SavedGameMetadata&, Read done) override {
        done(read_ok, read_ok ? read_bytes : std::vector<std::uint8_t>{});
    }
    void commit(const SavedGameMetadata&, std::vector<std::uint8_t> bytes, Done done) override;
    void report_score(const std::string& id, std::int64_t score, Done done) override;
    void report_progress(const std::string& id, double percent, Done done) override;
    void increment(const std::string& id, int steps, Done done) override;
    void sign_out() override { ++sign_outs; }
};

}  // namespace mr::game
