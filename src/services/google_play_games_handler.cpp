/*
 * Signs the player in to the games service and, on the cloud-data path, settles which GameData
 * record the game starts from. SignIn() leads through authenticate, open and read; each answer
 * returns through poster() to its On... method, which starts the next step or ends the path in
 * cloud_failed(). signInType and savedGame carry what later steps need from earlier ones. The path
 * ends by setting isInitialized and then leaving the base scene. Score and achievement reports
 * stand apart: single calls, dropped while the service is out of reach.
 */
#include "services/google_play_games_handler.h"

#include <utility>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/json_file.h"
#include "services/games_service_screen.h"
#include "services/instance.h"
#include "services/main_thread.h"
#include "services/menu_ad_handler.h"
#include "services/plugin_manager.h"
#include "services/service_state.h"
#include "state/game_data_handler.h"

namespace mr::game {

namespace {
constexpr std::string_view kNoInternet = "Internet Not Available";

// The cloud's text as a record: a JSON object whose "isRated", when there, is a flag.
std::optional<GameData> cloud_record(const std::string& text, Log& log) {
    // Text that parses but is no object, such as [1], is refused just like broken JSON.
    std::string error;
    const auto doc = parse_json(text, error);
    if (!doc || !doc->is_object()) {
        log.errorf("Cloud Data: the saved game is not a JSON object{}{}; taken as empty",
                   error.empty() ? "" : ": ", error);
        return std::nullopt;
    }
    // Starts from GameData's defaults, so a missing "isRated" keeps the default, and other keys in
    // the object are ignored.
    GameData d;
    if (auto it = doc->find("isRated"); it != doc->end()) {
        // The type is tested before the value is taken, so 1 or the text "true" rejects the whole
        // record instead of being converted.
        if (!it->is_boolean()) {
            log.error("Cloud Data: \"isRated\" is not a flag; the saved game is taken as empty");
            return std::nullopt;
        }
        d.isRated = it->get<bool>();
    }
    return d;
}

// Shortens the six decimals of std::to_string for the note: 12.5 gives "12.500000" and ends as
// "12.5"; 100 gives "100.000000", is cut back to "100." and then loses the dot. The dot stops the
// loop, so zeros of the whole part survive.
std::string number_text(double v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
}  // namespace

GooglePlayGamesHandler* GooglePlayGamesHandler::Instance(Game& game) {
    return instance_of<GooglePlayGamesHandler>(game);
}

GooglePlayGamesHandler::GooglePlayGamesHandler() {
    // The value is the number of a SignInType, so 2 starts the cloud-data path.
    bind("Initialize",
         [this](const Value& v) { Initialize(static_cast<SignInType>(value_int(v))); });
    bind("SignIn", [this](const Value& v) { SignIn(static_cast<SignInType>(value_int(v))); });
    bind("Logout", [this] { Logout(); });
    // Scenes report by name through the service object: "ID:PERCENT", "ID:STEPS".
    bind("ReportProgress", [this](const Value& v) {
        const std::string text = value_text(v);
        // The last colon splits the text, so an ID may hold colons itself: "a:b:50" is ID "a:b" at
        // 50 percent.
        const auto at = text.rfind(':');
        if (at == std::string::npos) {
            log().errorf("ReportProgress: \"{}\" is not ID:PERCENT; nothing reported", text);
            return;
        }
        char* end = nullptr;
        const std::string number = text.substr(at + 1);
        const double p = std::strtod(number.c_str(), &end);
        // strtod must stop at the terminator, which refuses "50x". The empty number needs its own
        // test, because strtod leaves `end` at the terminator there too and would report 0.
        if (number.empty() || !end || *end != '\0') {
            log().errorf("ReportProgress: \"{}\" is not ID:PERCENT; nothing reported", text);
            return;
        }
        ReportProgress(text.substr(0, at), p);
    });
    bind("IncrementAchievement", [this](const Value& v) {
        const std::string text = value_text(v);
        const auto at = text.rfind(':');
        const std::string number = at == std::string::npos ? "" : text.substr(at + 1);
        // At most nine digits and nothing else: the largest, 999999999, fits a 32-bit int, so
        // std::stoi cannot throw below. A text without a colon gives an empty number and stops
        // here as well, before `at` is used to cut the ID.
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string::npos) {
            log().errorf("IncrementAchievement: \"{}\" is not ID:STEPS; nothing reported", text);
            return;
        }
        IncrementAchievement(text.substr(0, at), std::stoi(number));
    });
}

void GooglePlayGamesHandler::awake() {
    set_instance(game(), *this);
}

// Asked from the port on each call; no reference is stored in the handler.
GamesService& GooglePlayGamesHandler::service() {
    return games_service_port(game()).service(game());
}

void GooglePlayGamesHandler::note(std::string method, std::vector<std::string> args) {
    games_service_port(game()).note({std::move(method), std::move(args)});
}

GooglePlayGamesHandler::Poster GooglePlayGamesHandler::poster() {
    // The answer may come on any thread: it holds only the queue (safe from any thread) and
    // a weak reference, looked at on the main thread.
    Ref<GooglePlayGamesHandler> self(this);
    // Fetched now, so the returned function needs neither game() nor MainThread when the answer
    // comes. It stays null without a MainThread, and answers then run in place.
    std::shared_ptr<MainThreadQueue> queue;
    if (MainThread::Instance(game())) queue = MainThread::queue(game());
    return [self, queue](std::function<void(GooglePlayGamesHandler&)> f) {
        // The weak reference is resolved when the job runs, not when it is queued, so a handler
        // destroyed while its answer waits is simply skipped.
        auto run = [self, f = std::move(f)] {
            if (GooglePlayGamesHandler* h = self.get()) f(*h);
        };
        if (queue) {
            queue->Call(std::move(run));
        } else {
            run();
        }
    };
}

// PluginManager's flag comes first; without a PluginManager internet_available() decides. The
// service is asked only when that says offline.
bool GooglePlayGamesHandler::reachable() {
    const PluginManager* pm = PluginManager::Instance(game());
    const bool online = pm ? pm->isInternetAvailable : internet_available(game());
    return online || !service().needs_network();
}

void GooglePlayGamesHandler::Initialize(SignInType type) {
    SignIn(type);
}

void GooglePlayGamesHandler::SignIn(SignInType type) {
    if (!reachable()) {
        // NONE fails without a toast. signInType is not touched on this branch; it changes only
        // once a sign-in really goes out.
        if (type != SignInType::NONE) {
            if (PluginManager* pm = PluginManager::Instance(game()))
                pm->ShowToast(std::string(kNoInternet));
        }
        // The base scene waits for the cloud path: it goes on with the local record.
        if (type == SignInType::CLOUD_DATA) cloud_failed();
        return;
    }
    // Must be set before the request: the answer carries only a flag and a message, and
    // OnAuthenticated() picks the next step from this field.
    signInType = type;
    log().info("Games service: debug log on; signing in the local player");
    note("authenticate");
    // The callback holds the poster and not `this`, since the answer may outlive the handler. The
    // message is moved along by value because the job may run long after the service's callback
    // has returned.
    service().authenticate([post = poster()](bool ok, std::string message) {
        post([ok, message = std::move(message)](GooglePlayGamesHandler& h) {
            h.OnAuthenticated(ok, message);
        });
    });
}

void GooglePlayGamesHandler::OnAuthenticated(bool success, const std::string& message) {
    isSignIn = success;
    // PluginManager hears of failures too, so this comes before the early return.
    if (PluginManager* pm = PluginManager::Instance(game())) pm->OnSignIn(success);
    log().info("Authentication::::" + std::string(success ? "True" : "False") + message);
    if (!success) {
        // Only the cloud path has a scene waiting on it; a failed sign-in for the leaderboard or
        // achievements just ends here.
        if (signInType == SignInType::CLOUD_DATA) cloud_failed();
        return;
    }
    switch (signInType) {
        case SignInType::LEADERBOARD:
            note("showLeaderboard");
            service().show_leaderboard();
            break;
        case SignInType::ACHEIVMENTS:
            note("showAchievements");
            service().show_achievements();
            break;
        case SignInType::CLOUD_DATA:
            // The path does not end here: isInitialized stays unset until the saved game has been
            // opened and read, or one of those steps fails.
            OpenSavedGames(std::string(kSavedGameName));
            log().info("Login Success");
            break;
        case SignInType::NONE:
            break;
    }
}

void GooglePlayGamesHandler::OpenSavedGames(const std::string& filename) {
    note("open", {filename});
    service().open(filename, [post = poster()](bool ok, SavedGameMetadata metadata) {
        post([ok, metadata = std::move(metadata)](GooglePlayGamesHandler& h) {
            h.OnSavedGameOpened(ok, metadata);
        });
    });
}

void GooglePlayGamesHandler::OnSavedGameOpened(bool success, const SavedGameMetadata& metadata) {
    if (!success) {
        log().error("Cloud Data: the saved game could not be opened; the local record is used");
        cloud_failed();
        return;
    }
    // Stored before the read starts, because the read's answer may call commit(), which writes
    // nothing while this is empty.
    savedGame = metadata;
    note("read", {metadata.name});
    service().read(metadata, [post = poster()](bool ok, std::vector<std::uint8_t> bytes) {
        post([ok, bytes = std::move(bytes)](GooglePlayGamesHandler& h) {
            h.OnSavedGameDataRead(ok, bytes);
        });
    });
}

// Reconciles the two copies. Each side is reduced to an optional record first, so oversized,
// unreadable and missing data all take the same branch as an empty side.
void GooglePlayGamesHandler::OnSavedGameDataRead(bool success,
                                                 std::span<const std::uint8_t> bytes) {
    if (!success) {
        log().error("Cloud Data: the saved game could not be read; the local record is used");
        cloud_failed();
        return;
    }
    GameDataHandler* saved = GameDataHandler::Instance(game());
    if (!saved) {
        log().error("Cloud Data: no GameDataHandler; nothing is reconciled");
        // With nowhere to put a record the path still finishes, otherwise the game would stay in
        // the base scene.
        isInitialized = true;
        leave_base_scene();
        return;
    }
    std::string cloud;
    // The size is checked before the bytes become text, so an oversized save is never converted or
    // parsed. Exactly kMaxSavedGameBytes is still accepted.
    if (bytes.size() > kMaxSavedGameBytes) {
        log().errorf("Cloud Data: the saved game holds {} bytes, more than {}; taken as empty",
                     bytes.size(), kMaxSavedGameBytes);
    } else {
        cloud = ascii_text(bytes);
    }
    std::optional<GameData> cloud_data;
    if (!cloud.empty()) {
        cloud_data = cloud_record(cloud, log());
        // Keeps text and record in step: the text is non-empty only when a record was made from
        // it.
        if (!cloud_data) cloud.clear();
    }
    const auto& path = GameConstants_Quillon::LocalGameDataPath(game());
    const std::string local = saved->getLocalGameData(path);
    std::optional<GameData> local_data;
    // A local text that does not parse leaves local_data empty and counts as no local record, so a
    // good cloud copy can then win.
    if (!local.empty()) local_data = parse_game_data_json(local, log());

    if (!local_data && !cloud_data) {
        // InitGameData() has to come first: the next two lines dereference GameData.
        saved->InitGameData();
        saved->SetLocalData(path, *saved->GameData);
        commit(game_data_json(*saved->GameData));
        log().info("Local Data::::New Data");
        log().info("Cloud Data::::New Data");
    } else if (local_data) {
        saved->GameData = *local_data;
        saved->CheckInItSave();
        // Commits the text as it was read from the file, not a new serialisation of the record.
        commit(local);
        log().info("Local Data::::" + local);
        if (cloud_data) log().info("Cloud Data::::" + cloud);
    } else {
        // No commit here, since the record came from the cloud in the first place.
        saved->GameData = *cloud_data;
        saved->CheckInItSave();
        log().info("Cloud Data::::" + cloud);
    }
    isInitialized = true;
    leave_base_scene();
}

// Needs the metadata kept by OnSavedGameOpened(); without an opened saved game it returns
// silently.
void GooglePlayGamesHandler::commit(const std::string& json) {
    if (!savedGame) return;
    note("commit", {savedGame->name, json});
    service().commit(*savedGame, ascii_bytes(json), [post = poster()](bool ok) {
        post([ok](GooglePlayGamesHandler& h) { h.OnSavedGameWritten(ok); });
    });
}

void GooglePlayGamesHandler::cloud_failed() {
    // Set on failure as well: the flag tells that the path is over, not that the cloud was
    // reached. The local record is loaded before the scene is left, so the next scene does not
    // start without it.
    isInitialized = true;
    if (GameDataHandler* saved = GameDataHandler::Instance(game())) saved->NoInternetLoadGameData();
    leave_base_scene();
}

void GooglePlayGamesHandler::leave_base_scene() {
    if (MenuAdHandler_Quillon* menu = MenuAdHandler_Quillon::Instance(game()))
        menu->LoadGameScene();
}

void GooglePlayGamesHandler::Logout() {
    note("signOut");
    // sign_out() takes no callback, so the flag and PluginManager are updated at once. Unlike the
    // reports, this is not held back when the service is unreachable.
    service().sign_out();
    isSignIn = false;
    if (PluginManager* pm = PluginManager::Instance(game())) pm->OnSignOut(false);
}

void GooglePlayGamesHandler::ReportScore(const std::string& leaderboardID, std::int64_t score) {
    // A score dropped here is not queued for later.
    if (!reachable()) return;
    note("reportScore", {leaderboardID, std::to_string(score)});
    service().report_score(leaderboardID, score, [](bool) {});
}

void GooglePlayGamesHandler::ReportProgress(const std::string& achievmentID, double progress) {
    if (!reachable()) return;
    // Only the note gets the shortened text; the service receives the full double.
    note("reportProgress", {achievmentID, number_text(progress)});
    service().report_progress(achievmentID, progress, [](bool) {});
}

void GooglePlayGamesHandler::IncrementAchievement(const std::string& achievmentID, int steps) {
    if (!reachable()) return;
    note("incrementAchievement", {achievmentID, std::to_string(steps)});
    service().increment(achievmentID, steps, [](bool) {});
}

void register_games_service_components(ComponentTypes& types) {
    types.add<GooglePlayGamesHandler>("GooglePlayGamesHandler");
    types.add<GamesServiceScreen>("GamesServiceScreen");
}

}  // namespace mr::game
