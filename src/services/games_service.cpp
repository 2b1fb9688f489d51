/*
 * Keeps the player's saved games as files in one folder, and scores and achievement progress as
 * entries in the game's key-value store. The folder comes from shared settings, filled once from a
 * JSON file or set beforehand by set_cloud_folder, and file_of joins it with a cleaned file name
 * for opening, reading and committing. Scores and progress are read back through the same free
 * functions the screens use, so writer and reader must agree on one format. Calls that take a
 * callback run it before they return, on the caller's thread. The scripted service records what it
 * is given and stores nothing.
 */
#include "services/games_service.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_replace.h"
#include "platform/game.h"
#include "platform/json_file.h"
#include "platform/store.h"
#include "platform/time.h"
#include "services/games_service_screen.h"
#include "state/keys.h"

namespace mr::game {

namespace {

constexpr std::size_t kMaxSavedGameName = 64;

// The first ten characters are the "YYYY-MM-DD" part, the exact length parse_entries demands of a
// date.
std::string today(Game& game) {
    return format_utc_date(game.time().utc_seconds()).substr(0, 10);
}

bool write_saved_game(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      std::string& why) {
    const FileReplaceResult written = replace_file(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written.ok) why = written.why;
    return written.ok;
}

// `read` is set before anything can fail, so a missing or malformed file is tried once and leaves
// the cloud folder unset.
void read_settings(Game& game, GamesServiceSettings& s) {
    if (s.read) return;
    s.read = true;
    const auto file = game.asset_dir() / "services" / "service_settings.json";
    std::ifstream in(file);
    if (!in) return;
    std::string error;
    auto doc = parse_json(in, error);
    if (!doc || !doc->is_object()) return;  // the service host's reader logs this
    auto it = doc->find("cloud_folder");
    if (it == doc->end()) return;
    if (!it->is_string()) {
        game.log().error("Service settings: \"cloud_folder\" is not a text; cloud saves are off");
        return;
    }
    const std::filesystem::path folder = it->get<std::string>();
    if (folder.empty()) return;
    // A relative path would depend on the directory the game was started from.
    if (!folder.is_absolute()) {
        game.log().errorf(
            "Service settings: \"cloud_folder\" {} is not an absolute path; cloud saves are off",
            folder.string());
        return;
    }
    s.cloud_folder = folder;
}

// Reads "score@YYYY-MM-DD" items separated by ';'. A malformed item is skipped on its own, and the
// items after it still count.
std::vector<LeaderboardEntry> parse_entries(std::string_view text) {
    std::vector<LeaderboardEntry> out;
    while (!text.empty()) {
        // Without another ';' find gives npos, and min turns that into the rest of the text.
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view item = text.substr(0, end);
        // Drops the item and its ';'. The cap matters for the last item, which has no separator:
        // removing more than the view holds is undefined.
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t at = item.find('@');
        if (at == std::string_view::npos) continue;
        LeaderboardEntry e;
        const auto [p, ec] = std::from_chars(item.data(), item.data() + at, e.score);
        const std::string_view date = item.substr(at + 1);
        // The number must end exactly at the '@', so "12x@" fails although from_chars reads 12
        // from it.
        if (ec != std::errc() || p != item.data() + at || !parse_utc_date(date) ||
            date.size() != 10)
            continue;
        e.date = std::string(date);
        out.push_back(std::move(e));
    }
    // The stable sort leaves equal scores in their stored order, which report_score relies on for
    // ties.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    return out;
}

}  // namespace

// --- the port and the settings ------------------------------------------------------------

GamesService& GamesServicePort::service(Game& game) {
    // An installed service wins because this builds one only when none is there. The reference
    // lasts until install replaces the service.
    if (!service_) service_ = std::make_unique<FolderGamesService>(game);
    return *service_;
}

GamesServicePort& games_service_port(Game& game) {
    return game.shared<GamesServicePort>();
}

void set_cloud_folder(Game& game, std::filesystem::path folder) {
    GamesServiceSettings& s = game.shared<GamesServiceSettings>();
    // Marks the settings as read, so read_settings returns early and the file cannot replace this
    // folder.
    s.read = true;
    s.cloud_folder = std::move(folder);
}

bool cloud_save_on(Game& game) {
    GamesServiceSettings& s = game.shared<GamesServiceSettings>();
    read_settings(game, s);
    return s.cloud_folder.has_value();
}

// An empty result means there is nowhere to save; file_of turns it into a refusal.
std::filesystem::path saved_games_folder(Game& game) {
    GamesServiceSettings& s = game.shared<GamesServiceSettings>();
    read_settings(game, s);
    if (s.cloud_folder) return *s.cloud_folder;
    const auto data = game.app().persistent_data_path();
    return data.empty() ? std::filesystem::path() : data / "cloud_saves";
}

// Works byte by byte. Dots and slashes become '_', so a name cannot form a path: "a/b.c" gives
// "a_b_c.save", and a two-byte UTF-8 letter gives two underscores.
std::optional<std::string> saved_game_file_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxSavedGameName) return std::nullopt;
    std::string out;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        out.push_back(keep ? c : '_');
    }
    return out + ".save";
}

std::vector<std::uint8_t> ascii_bytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        // For the bytes C3 A9 the lead byte gives the '?' and the loop below skips A9, so the
        // result can be shorter than the text.
        out.push_back('?');
        // The rest of a UTF-8 sequence belongs to the same character.
        while (i + 1 < text.size() && (static_cast<std::uint8_t>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
    return out;
}

std::string ascii_text(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) out.push_back(b < 0x80 ? static_cast<char>(b) : '?');
    return out;
}

// --- achievements and the leaderboard in the store ------------------------------------------

const AchievementInfo* find_achievement(std::string_view id) {
    for (const AchievementInfo& a : kAchievements) {
        // The pointer leads into the constant table, so it stays valid and must not be freed.
        if (a.id == id) return &a;
    }
    return nullptr;
}

std::vector<LeaderboardEntry> leaderboard_entries(const KeyValueStore& store,
                                                  std::string_view leaderboard) {
    return parse_entries(store.get_string(keys::games_leaderboard(leaderboard)));
}

int achievement_percent(const KeyValueStore& store, std::string_view achievement) {
    const std::int32_t v = store.get_int(keys::games_achievement(achievement));
    // A stored value the key does not accept counts as no progress.
    return keys::kGamesAchievement.holds(v) ? v : 0;
}

// --- the desktop's service ------------------------------------------------------------------

std::string FolderGamesService::player_name() {
    // An empty USER counts as unset, and the system's user database is asked next.
    if (const char* user = std::getenv("USER"); user && *user) return user;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    return "Player";
}

void FolderGamesService::authenticate(Authenticated done) {
    done(true, "signed in as " + player_name() + " on this computer");
}

void FolderGamesService::show_leaderboard() {
    show_games_service_screen(game_, GamesScreen::Leaderboard);
}

void FolderGamesService::show_achievements() {
    show_games_service_screen(game_, GamesScreen::Achievements);
}

// Both the name and the folder must be usable. When both fail, the log gives the folder as the
// reason.
std::optional<std::filesystem::path> FolderGamesService::file_of(std::string_view name) {
    const auto file = saved_game_file_name(name);
    const auto folder = saved_games_folder(game_);
    if (!file || folder.empty()) {
        game_.log().errorf("Saved games: \"{}\" cannot be kept{}", name,
                           folder.empty() ? " (no data folder)" : " (not a saved game name)");
        return std::nullopt;
    }
    return folder / *file;
}

// Prepares the folder but creates no file; a first read of the same name then succeeds with no
// bytes.
void FolderGamesService::open(const std::string& name, Opened done) {
    const auto file = file_of(name);
    if (!file) {
        done(false, {name});
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    // This check decides, not the error from create_directories, so success means that a folder is
    // really there.
    if (!std::filesystem::is_directory(file->parent_path(), ec)) {
        game_.log().errorf("Saved games: the folder {} cannot be used",
                           file->parent_path().string());
        done(false, {name});
        return;
    }
    done(true, {name});
}

void FolderGamesService::read(const SavedGameMetadata& saved, Read done) {
    const auto file = file_of(saved.name);
    if (!file) {
        done(false, {});
        return;
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link is seen as itself and fails the plain-file
    // test below.
    if (::lstat(file->c_str(), &st) != 0) {
        // A saved game never written holds nothing yet.
        done(errno == ENOENT, {});
        return;
    }
    // The size is checked before the buffer is allocated. Exactly 65536 bytes still pass.
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxSavedGameBytes) {
        game_.log().errorf("Saved games: {} is not a plain file of at most {} bytes; not read",
                           file->string(), kMaxSavedGameBytes);
        done(false, {});
        return;
    }
    std::ifstream in(*file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well as a short read, such as a file that shrank after lstat.
    if (!in) {
        game_.log().errorf("Saved games: {} cannot be read", file->string());
        done(false, {});
        return;
    }
    done(true, std::move(bytes));
}

void FolderGamesService::commit(const SavedGameMetadata& saved, std::vector<std::uint8_t> bytes,
                                Done done) {
    const auto file = file_of(saved.name);
    std::string why = "not a saved game name";
    // The order matters: `file` is dereferenced last, once it is known to hold a path. The size
    // limit matches the one in read.
    if (!file || bytes.size() > kMaxSavedGameBytes || !write_saved_game(*file, bytes, why)) {
        game_.log().errorf("Saved games: \"{}\" was not written ({})", saved.name, why);
        done(false);
        return;
    }
    done(true);
}

// Rewrites the whole list, so entries that parse_entries skipped disappear from the store. The
// answer is true even when the new score does not make the list.
void FolderGamesService::report_score(const std::string& leaderboard, std::int64_t score,
                                      Done done) {
    KeyValueStore& store = game_.prefs();
    std::vector<LeaderboardEntry> entries = leaderboard_entries(store, leaderboard);
    entries.push_back({score, today(game_)});
    // The new score was added last, so it lands behind equal ones. With ten kept and the lowest at
    // 50, another 50 becomes eleventh and is cut.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    if (entries.size() > kLeaderboardKept) entries.resize(kLeaderboardKept);
    std::string text;
    for (const LeaderboardEntry& e : entries) {
        if (!text.empty()) text += ';';
        text += std::to_string(e.score) + "@" + e.date;
    }
    store.set_string(keys::games_leaderboard(leaderboard), text);
    done(true);
}

void FolderGamesService::report_progress(const std::string& achievement, double percent,
                                         Done done) {
    // NaN would pass through floor and clamp, and converting it to int is undefined.
    if (!find_achievement(achievement) || !std::isfinite(percent)) {
        game_.log().errorf("Achievements: no achievement \"{}\" (or no progress); not kept",
                           achievement);
        done(false);
        return;
    }
    KeyValueStore& store = game_.prefs();
    // Rounding down keeps 99.9 at 99, so an achievement is not complete early. Clamping comes
    // first so that the value fits an int.
    const int now = static_cast<int>(std::clamp(std::floor(percent), 0.0, 100.0));
    // Progress never goes back.
    if (now > achievement_percent(store, achievement))
        store.set_int(keys::games_achievement(achievement), now);
    done(true);
}

// No step count is stored: it is worked out from the kept percent, raised, and handed to
// report_progress as a percent again.
void FolderGamesService::increment(const std::string& achievement, int steps, Done done) {
    const AchievementInfo* info = find_achievement(achievement);
    if (!info || info->steps <= 0 || steps <= 0) {
        game_.log().errorf("Achievements: \"{}\" is not counted in steps; not kept", achievement);
        done(false);
        return;
    }
    // With 25 steps, a kept 12 percent is 3 steps; one more makes 4, or 16 percent. Rounding
    // undoes the loss from whole percents: 1 of 3 steps is kept as 33, giving 0.99 and then 1.
    // This holds for totals up to 50 steps.
    const double before = achievement_percent(game_.prefs(), achievement) * info->steps / 100.0;
    report_progress(achievement, (std::round(before) + steps) * 100.0 / info->steps,
                    std::move(done));
}

// --- the scripted service -------------------------------------------------------------------

void ScriptedGamesService::commit(const SavedGameMetadata&, std::vector<std::uint8_t> bytes,
                                  Done done) {
    // Kept as ASCII text, so other bytes show up as '?' in the record.
    commits.push_back(ascii_text(bytes));
    done(true);
}

void ScriptedGamesService::report_score(const std::string& id, std::int64_t score, Done done) {
    reports.push_back("score " + id + " " + std::to_string(score));
    done(true);
}

void ScriptedGamesService::report_progress(const std::string& id, double percent, Done done) {
    char text[32];
    // to_chars writes the shortest form that reads back as the same number, whatever the locale:
    // 50.0 becomes "50". It adds no terminating zero, hence the string built from two pointers.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, percent);
    reports.push_back("progress " + id + " " +
                      (ec == std::errc() ? std::string(text, end) : std::string("?")));
    done(true);
}

// Takes any id and step count unchecked, unlike the folder service, so the record shows the call
// as it was made.
void ScriptedGamesService::increment(const std::string& id, int steps, Done done) {
    reports.push_back("increment " + id + " " + std::to_string(steps));
    done(true);
}

}  // namespace mr::game
