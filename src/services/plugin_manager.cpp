/*
 * Runs the game's start-up as a chain of steps and offers services to scenes by bound names.
 * start() probes the network; offline, the chain ends at once with a scene switch. Online it
 * downloads the common record and then the game record, waits a frame, compares versions, starts
 * the network of the first menu ad and leaves for the base scene. The steps are joined by
 * callbacks and by update(), and several can be reached in more than one way, so continued_,
 * next_loaded_ and data_loaded_ let each guarded step run once. The toast, sharing, page and
 * sign-in methods only pass requests on to other handlers.
 */
#include "services/plugin_manager.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/component_types.h"
#include "platform/game.h"
#include "services/ads/ad_manager.h"
#include "services/analytics_handler.h"
#include "services/games_service.h"
#include "services/google_play_games_handler.h"
#include "services/instance.h"
#include "services/internet_handler.h"
#include "services/main_thread.h"
#include "services/quillon_lib_handler.h"
#include "services/server_data.h"
#include "services/server_data_handler.h"
#include "services/service_settings.h"
#include "services/startup_seams.h"
#include "services/track_installs_handler.h"
#include "state/game_data_handler.h"
#include "state/keys.h"

namespace mr::game {

namespace {
// Empty when the record, its list or the first entry is missing. Comparing an empty optional with
// an ADS value gives false, so callers need no check of their own.
std::optional<ADS> first_menu_ad(Game& game) {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game);
    if (!sdh || !sdh->BaseData || !sdh->BaseData->MenuAds || sdh->BaseData->MenuAds->empty())
        return std::nullopt;
    return sdh->BaseData->MenuAds->front();
}

bool interstitials_have(Game& game, ADS ad) {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game);
    if (!sdh || !sdh->BaseData || !sdh->BaseData->InterstitialAds) return false;
    const auto& list = *sdh->BaseData->InterstitialAds;
    return std::find(list.begin(), list.end(), ad) != list.end();
}
}  // namespace

PluginManager* PluginManager::Instance(Game& game) {
    return instance_of<PluginManager>(game);
}

PluginManager::PluginManager() {
    bind("RequestingServerData", [this] { RequestingServerData(); });
    bind("OnServerDataLoaded", [this] { OnServerDataLoaded(); });
    bind("StartupInitializeTasks", [this] { StartupInitializeTasks(); });
    bind("CheckGameUpdatedVersion", [this] { CheckGameUpdatedVersion(); });
    bind("ShowUpdateVersionDailog", [this] { ShowUpdateVersionDailog(); });
    bind("OnUpdateVersionCancel", [this] { OnUpdateVersionCancel(); });
    bind("ContinueToGame", [this] { ContinueToGame(); });
    bind("OnQuillonAdLoaded", [this] { OnQuillonAdLoaded(); });
    bind("OnAdmobInitialized", [this] { OnAdmobInitialized(); });
    bind("LoadNextScene", [this] { LoadNextScene(); });
    bind("OnDataLoaded", [this] { OnDataLoaded(); });
    bind("CreateDefaultServerJSON", [this] { CreateDefaultServerJSON(); });
    // Scenes report pages by name: a Page number, a page text, or "NAME:LEVEL".
    bind("SetReachedPage", [this](const Value& v) {
        if (AnalyticsHandler_Quillon* a = AnalyticsHandler_Quillon::Instance(game())) {
            // Handed over unconverted, because the value may be a number or a text.
            a->call("SetReachedPage", v);
        } else {
            log().info("PluginManager: no AnalyticsHandler_Quillon; page report skipped");
        }
    });
    bind("ShowToast", [this](const Value& v) { ShowToast(value_text(v)); });
    bind("ShowLoading", [this] { ShowLoading(); });
    bind("DismissLoading", [this] { DismissLoading(); });
    bind("NativeShare", [this](const Value& v) { NativeShare(value_int(v)); });
}

void PluginManager::ShowToast(const std::string& message) {
    if (auto* bridge = QuillonLibHandler_Quillon::Instance(game())) bridge->ShowToast(message);
}

void PluginManager::ShowLoading() {
    if (auto* bridge = QuillonLibHandler_Quillon::Instance(game())) bridge->ShowLoading();
}

void PluginManager::DismissLoading() {
    if (auto* bridge = QuillonLibHandler_Quillon::Instance(game())) bridge->DismissLoading();
}

void PluginManager::NativeShare(int kind) {
    // The range is checked before the cast, with COMMON as the highest value accepted; other
    // numbers are ignored. The enum is written game::NativeShare because this method's name hides
    // it inside the class.
    if (kind < 0 || kind > static_cast<int>(game::NativeShare::COMMON)) return;
    if (auto* bridge = QuillonLibHandler_Quillon::Instance(game()))
        bridge->NativeSharing(static_cast<game::NativeShare>(kind));
}

void PluginManager::load(FieldReader& r) {
    r.read("CommonDataURL", CommonDataURL);
    r.read("BaseDataURL", BaseDataURL);
    r.read("isPotraitGame", isPotraitGame);
    r.read("NextScene", NextScene);
    r.read("startupAdTimeout", startupAdTimeout);
}

void PluginManager::awake() {
    PluginManager* existing = Instance(game());
    if (existing && existing != this) {
        // The service object from an earlier visit of the start-up scene lives on.
        log().info("PluginManager: the service object is already there; this copy goes");
        // The copy returns before it registers itself, so Instance() keeps pointing to the first
        // object and the start-up state held there.
        game().destroy(game_object());
        return;
    }
    set_instance(game(), *this);
    bind_games_service();
    // Remembered while the start-up scene is still active; leave_startup_scene() compares against
    // it later.
    startup_scene_ = game().scenes().active_scene_name();
    // The object has to outlive the start-up scene: the base scene's handler reads NextScene from
    // it.
    game_object().dont_destroy_on_load();
    log().infof("PluginManager: persistent data path {}",
                game().app().persistent_data_path().string());
}

void PluginManager::start() {
    // A copy given up in awake() must not begin a second start-up.
    if (Instance(game()) != this) return;
    InternetHandler* probe = InternetHandler::Instance(game());
    if (!probe) {
        log().error("PluginManager: no InternetHandler on the service object; starting offline");
        OnInternetChecked(false);
        return;
    }
    // The answer may come after the component is gone; the Ref then gives null and the answer is
    // dropped.
    Ref<PluginManager> self(this);
    probe->CheckInternetConnection([self](bool connected) {
        if (PluginManager* pm = self.get()) pm->OnInternetChecked(connected);
    });
}

void PluginManager::OnInternetChecked(bool connected) {
    isInternetAvailable = connected;
    if (connected) {
        RequestingServerData();
        return;
    }
    if (cloud_save_on(game()) && GooglePlayGamesHandler::Instance(game())) {
        // The desktop's cloud folder needs no network: the base scene reconciles the record
        // with it before anything loads it.
        leave_startup_scene(std::string(scene_names::kBaseScene));
        return;
    }
    // This way skips the base scene, whose handler would otherwise load the record, so it is
    // loaded here before the switch.
    if (GameDataHandler* saved = GameDataHandler::Instance(game())) saved->NoInternetLoadGameData();
    leave_startup_scene(NextScene);
}

void PluginManager::leave_startup_scene(const std::string& scene) {
    // Start-up leads on only from where it began: a switch asked for by someone else (a
    // script, a test, a tool that loads a scene by name) is not undone.
    SceneManager& scenes = game().scenes();
    // A refused switch is not tried again: LoadNextScene() has already set its flag by the time it
    // gets here.
    if (scenes.has_pending() || !iequals(scenes.active_scene_name(), startup_scene_)) {
        log().infof(
            "PluginManager: start-up done; staying away from \"{}\", another scene was "
            "asked for",
            scene);
        return;
    }
    scenes.load(scene);
}

void PluginManager::RequestingServerData() {
    LoadServerData();
}

void PluginManager::LoadServerData() {
    download(CommonDataURL, &PluginManager::OnCommonData);
}

// Calls `then` with the result, or with null when the address is empty or the download failed, so
// the chain goes on in each case; only a destroyed component ends it. With an empty address `then`
// runs inside this call. The result pointer is valid only during the callback, so a step copies
// what it keeps.
void PluginManager::download(const std::string& path,
                             void (PluginManager::*then)(const HttpResult*)) {
    const std::string address = service_address(game(), path);
    if (address.empty()) {
        (this->*then)(nullptr);
        return;
    }
    Ref<PluginManager> self(this);
    HttpRequest request{address};  // bounded by the default time-out (10 s)
    game().http().get(std::move(request), [self, then, path](const HttpResult& r) {
        PluginManager* pm = self.get();
        if (!pm) return;
        if (!r.ok()) pm->log().errorf("PluginManager: download of {} failed: {}", path, r.message);
        (pm->*then)(r.ok() ? &r : nullptr);
    });
}

void PluginManager::OnCommonData(const HttpResult* result) {
    if (ServerDataHandler* sdh = ServerDataHandler::Instance(game())) {
        // A failed download is passed on as nullopt, and the game record is requested below either
        // way.
        sdh->AcceptCommonData(result ? std::optional<std::string>(result->body) : std::nullopt);
    } else {
        log().error("PluginManager: no ServerDataHandler; the common record is not kept");
    }
    download(BaseDataURL, &PluginManager::OnBaseData);
}

void PluginManager::OnBaseData(const HttpResult* result) {
    if (ServerDataHandler* sdh = ServerDataHandler::Instance(game())) {
        sdh->AcceptBaseData(result ? std::optional<std::string>(result->body) : std::nullopt);
    } else {
        log().error("PluginManager: no ServerDataHandler; the game record is not kept");
    }
    // One frame, then the rest (update).
    await_frame_ = true;
    // A record that arrives in frame 50 is followed up by the first update() in frame 51 or later.
    resume_frame_ = game().current_frame() + 1;
}

// Drives the two waits of the start-up: the one-frame pause after the game record and the time
// limit of the start-up ad.
void PluginManager::update() {
    if (await_frame_ && game().current_frame() >= resume_frame_) {
        // Cleared first, so the steps below run once for each download of the game record.
        await_frame_ = false;
        bridge_load_web_view(game());
        if (ServerDataHandler* sdh = ServerDataHandler::Instance(game()); sdh && sdh->BaseData)
            lastShown = sdh->BaseData->AdsDelay.AdToAdDelay;
        OnServerDataLoaded();
    }
    // A negative ad_wait_ means that no ad is waited for. Unscaled time keeps the limit running at
    // time scale 0. With a limit of 5 s and frames of 0.5 s, the tenth addition reaches it; a wait
    // begun by the block above already counts the current frame.
    if (ad_wait_ >= 0 && !next_loaded_) {
        ad_wait_ += game().time().unscaled_delta_time();
        if (ad_wait_ >= startupAdTimeout) {
            log().infof("PluginManager: the start-up ad did not answer within {} s; going on",
                        startupAdTimeout);
            LoadNextScene();
        }
    }
}

void PluginManager::OnServerDataLoaded() {
    // Set here as well because this step is bound by name and can run without the block in
    // update().
    if (ServerDataHandler* sdh = ServerDataHandler::Instance(game()); sdh && sdh->BaseData)
        lastShown = sdh->BaseData->AdsDelay.AdToAdDelay;
    CheckGameUpdatedVersion();
}

void PluginManager::StartupInitializeTasks() {
    CheckGameUpdatedVersion();
}

// Decides between going on and the update dialog. Whatever is missing for the comparison, be it
// the record, the bridge or a known family, lets the player go on.
void PluginManager::CheckGameUpdatedVersion() {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    if (!sdh || !sdh->BaseData) {
        log().error("PluginManager: no game record for the version check; going on");
        ContinueToGame();
        return;
    }
    const std::optional<std::string> family = bridge_architecture(game());
    if (!family) {
        log().info("PluginManager: no native bridge for the version check; going on");
        ContinueToGame();
        return;
    }
    // Two kinds of nothing are kept apart: a null pointer means the family is not compared, an
    // optional without a value means the record names no version for it.
    const std::optional<std::string>* published = nullptr;
    if (*family == "ARM") published = &sdh->BaseData->version.armv7;
    if (*family == "X86") published = &sdh->BaseData->version.x86;
    if (!published) {
        ContinueToGame();  // other families (64-bit ARM among them) are not compared
        return;
    }
    // The texts must be equal; there is no ordering. With "1.4" published, a game at "1.5" gets
    // the dialog just as one at "1.3" does, and so does a game whose family has no published
    // version.
    if (published->has_value() && **published == game().app().version()) {
        ContinueToGame();
        return;
    }
    ShowUpdateVersionDailog();
}

void PluginManager::ShowUpdateVersionDailog() {
    const std::string message =
        startup_text(game(), "UpdateVersionMessage", "Please Update The Game To Latest Version!!!");
    const std::string yes = startup_text(game(), "UpdateVersionUpdate", "Update");
    const std::string no = startup_text(game(), "UpdateVersionCancel", "Cancel");
    // Once the dialog is up, the chain rests until ContinueToGame() or OnUpdateVersionCancel() is
    // called, both bound by name. No time limit applies yet, since ad_wait_ starts only in
    // ContinueToGame().
    if (!bridge_show_update_dialog(game(), message, yes, no)) {
        log().info("PluginManager: no native bridge for the update dialog; going on");
        ContinueToGame();
    }
}

void PluginManager::OnUpdateVersionCancel() {
    ContinueToGame();
}

void PluginManager::ContinueToGame() {
    // The version check can run more than once, and the dialog's answer leads here too; only the
    // first arrival starts an ad or switches scene.
    if (continued_) return;
    continued_ = true;
    const std::optional<ADS> first = first_menu_ad(game());
    if (first == ADS::QUILLON || first == ADS::ADMOB) {
        // The start-up ad ends in OnQuillonAdLoaded / OnAdmobInitialized, or in its bound.
        ad_wait_ = 0;
        start_network(game(),
                      first == ADS::QUILLON ? "QuillonAdHandler_Quillon" : "AdmobHandler_Quillon");
        return;
    }
    LoadNextScene();
}

void PluginManager::OnQuillonAdLoaded() {
    LoadNextScene();
}

void PluginManager::OnAdmobInitialized() {
    LoadNextScene();
}

// The ad's answer and the time limit race to this method and the first one wins. If the limit of 5
// s has passed, an answer after 7 s finds next_loaded_ set and changes nothing.
void PluginManager::LoadNextScene() {
    if (next_loaded_) return;
    next_loaded_ = true;
    ad_wait_ = -1;
    // The remaining networks are started before the switch, and only when the game is online at
    // this moment, whatever the first probe said.
    if (game().app().online()) OnDataLoaded();
    // The base scene comes first even when no ad is due; its handler moves on to NextScene.
    leave_startup_scene(std::string(scene_names::kBaseScene));
}

void PluginManager::OnDataLoaded() {
    // The step is also bound by name, so the guard keeps the networks from being started twice.
    if (data_loaded_) return;
    data_loaded_ = true;
    Game& g = game();
    start_network(g, "IronSourceHandler");
    start_network(g, "VungleAdHandler_Quillon");
    // Runs when MainThread next drains its queue, so after the networks that are started directly
    // in this method.
    MainThread::Call(g, [&g] { start_network(g, "FacebookHandler_Quillon"); });
    start_network(g, "FacebookAdsHandler");
    if (TrackInstallsHandler* counter = TrackInstallsHandler::Instance(g)) counter->Initialize();
    // AdMob is started late only when the house ad had the start-up slot. With MenuAds = {QUILLON}
    // and ADMOB among InterstitialAds it starts here; with ADMOB first, ContinueToGame() has
    // already started it.
    if (first_menu_ad(g) == ADS::QUILLON && interstitials_have(g, ADS::ADMOB))
        start_network(g, "AdmobHandler_Quillon");
}

void PluginManager::SetReachedPage(int page) {
    if (auto* a = AnalyticsHandler_Quillon::Instance(game()))
        a->SetReachedPage(static_cast<AnalyticsHandler_Quillon::Page>(page));
}
void PluginManager::SetReachedPage(const std::string& page) {
    if (auto* a = AnalyticsHandler_Quillon::Instance(game())) a->SetReachedPage(page);
}
void PluginManager::SetReachedPage(int page, int levelNo) {
    if (auto* a = AnalyticsHandler_Quillon::Instance(game()))
        a->SetReachedPage(static_cast<AnalyticsHandler_Quillon::Page>(page), levelNo);
}
void PluginManager::SetReachedPage(const std::string& page, int levelNo) {
    if (auto* a = AnalyticsHandler_Quillon::Instance(game())) a->SetReachedPage(page, levelNo);
}

void PluginManager::CreateDefaultServerJSON() {
    // The qualifier picks the free function; unqualified, the name would find this method.
    game::CreateDefaultServerJSON(log());
}

// Games service

void PluginManager::bind_games_service() {
    // Called from awake() after the check for an existing object, so a discarded copy does not get
    // these names.
    bind("ShowAcheivments", [this] { ShowAcheivments(); });
    bind("ShowLeaderboard", [this] { ShowLeaderboard(); });
    bind("UnlockAchievment", [this](const Value& v) { UnlockAchievment(value_text(v)); });
    bind("PushScoreToLeaderboard", [this](const Value& v) {
        const std::string text = value_text(v);
        // The last colon separates the score, so an ID may contain colons: "a:b:250" gives the ID
        // "a:b" and the score 250. Without a colon the number stays empty and is refused below.
        const auto at = text.rfind(':');
        const std::string number = at == std::string::npos ? "" : text.substr(at + 1);
        std::int64_t score = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), score);
        // The whole rest must be a number: "12x" stops before the end, and a value beyond 64 bits
        // sets ec. A minus sign is accepted, a plus sign is not.
        if (number.empty() || ec != std::errc() || end != number.data() + number.size()) {
            log().errorf("PushScoreToLeaderboard: \"{}\" is not ID:SCORE; nothing reported", text);
            return;
        }
        PushScoreToLeaderboard(text.substr(0, at), score);
    });
    bind("GoogleSignIn", [this] { GoogleSignIn(); });
    bind("GoogleSignInOnStart", [this] { GoogleSignInOnStart(); });
    bind("OnSignIn", [this](const Value& v) { OnSignIn(value_int(v) != 0); });
    bind("OnSignOut", [this](const Value& v) { OnSignOut(value_int(v) != 0); });
}

void PluginManager::ShowAcheivments() {
    if (auto* h = GooglePlayGamesHandler::Instance(game())) h->SignIn(SignInType::ACHEIVMENTS);
}

void PluginManager::ShowLeaderboard() {
    if (auto* h = GooglePlayGamesHandler::Instance(game())) h->SignIn(SignInType::LEADERBOARD);
}

void PluginManager::UnlockAchievment(const std::string& id) {
    // Unlocking is reported as full progress, 100.0.
    if (auto* h = GooglePlayGamesHandler::Instance(game())) h->ReportProgress(id, 100.0);
}

void PluginManager::PushScoreToLeaderboard(const std::string& id, std::int64_t score) {
    if (auto* h = GooglePlayGamesHandler::Instance(game())) h->ReportScore(id, score);
}

void PluginManager::GoogleSignIn() {
    auto* h = GooglePlayGamesHandler::Instance(game());
    if (!h) return;
    // One button serves both directions: it signs out a player who is signed in and signs in
    // otherwise.
    if (h->isSignIn) {
        h->Logout();
    } else {
        h->SignIn(SignInType::NONE);
    }
}

void PluginManager::GoogleSignInOnStart() {
    if (auto* h = GooglePlayGamesHandler::Instance(game())) h->SignIn(SignInType::NONE);
}

void PluginManager::OnSignIn(bool signedIn) {
    if (auto* bridge = BridgeManager_Quillon::Instance(game())) bridge->OnSignInEvent(signedIn);
}

void PluginManager::OnSignOut(bool signedIn) {
    // The bridge has one event for both directions, so the flag alone tells it the state.
    if (auto* bridge = BridgeManager_Quillon::Instance(game())) bridge->OnSignInEvent(signedIn);
}

}  // namespace mr::game
