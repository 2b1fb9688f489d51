#pragma once
// PluginManager: the service object of the start-up scene ("SampleScene", build index 0)
// and its start-up sequence. The object survives every scene switch.
//
//   probe (InternetHandler, bounded) --offline--> saved game loaded, NextScene at once
//     | online
//   CommonData download -> BaseData download (each bounded; packaged copy, then the
//   built-in record, on any failure: ServerDataHandler) -> one frame -> exit page preload
//   -> version check by processor family -> update dialog when it differs (through the
//   native bridge; without one the game goes on) -> ContinueToGame: the start-up ad (house
//   ad or AdMob), bounded by startupAdTimeout -> LoadNextScene: OnDataLoaded (networks,
//   install counter) when the device is online, then "BaseScene".
//
// Every step leads on, whatever fails, so start-up always reaches NextScene; LoadNextScene
// and OnDataLoaded run once, however many answers arrive late.

#include <cstdint>
#include <string>

#include "platform/component.h"
#include "platform/http_client.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

class PluginManager final : public Component {
public:
    static PluginManager* Instance(Game& game);

    // --- scene-set ----------------------------------------------------------------
    /// Paths of the two documents on the services host.
    std::string CommonDataURL = "/config/CommonData.json";
    std::string BaseDataURL = "/config/BaseData.json";
    bool isPotraitGame = false;
    /// Loaded when start-up runs offline, and after the base scene.
    std::string NextScene = "Splash";
    /// Seconds the start-up ad may take from ContinueToGame before the game moves on.
    float startupAdTimeout = 10;

    // --- state ---------------------------------------------------------------------
    /// AdMob's interstitial delay clock (seconds).
    float lastShown = 0;
    bool isInternetAvailable = false;

    PluginManager();
    void load(FieldReader& r);
    void awake() override;
    void start() override;
    void update() override;

    // --- the start-up sequence -------------------------------------------------------
    void RequestingServerData();
    void OnServerDataLoaded();
    void StartupInitializeTasks();
    void CheckGameUpdatedVersion();
    void ShowUpdateVersionDailog();
    void OnUpdateVersionCancel();
    void ContinueToGame();
    void OnQuillonAdLoaded();
    void OnAdmobInitialized();
    void LoadNextScene();
    void OnDataLoaded();

    // --- page reports, forwarded to AnalyticsHandler_Quillon (nothing without it) -----
    void SetReachedPage(int page);
    void SetReachedPage(const std::string& page);
    void SetReachedPage(int page, int levelNo);
    void SetReachedPage(const std::string& page, int levelNo);
    // --- the native bridge's wrappers: nothing without the bridge ---------------------
    void ShowToast(const std::string& message);
    void ShowLoading();
    void DismissLoading();
    /// `kind` as the bridge's NativeShare value (0 Facebook to 4 the system's chooser).
    void NativeShare(int kind);

    /// Writes the default record to the log (common record first); nothing calls it in a run.
    void CreateDefaultServerJSON();

private:
    void OnInternetChecked(bool connected);
    void leave_startup_scene(const std::string& scene);
    void LoadServerData();
    void download(const std::string& path, void (PluginManager::*then)(const HttpResult*));
    void OnCommonData(const HttpResult* result);
    void OnBaseData(const HttpResult* result);

    std::string startup_scene_;  // where the start-up began
    bool continued_ = false;     // ContinueToGame ran
    bool next_loaded_ = false;   // LoadNextScene ran
    bool data_loaded_ = false;   // OnDataLoaded ran
    bool await_frame_ = false;   // one frame between the documents and what follows
    std::uint64_t resume_frame_ = 0;
    double ad_wait_ = -1;  // seconds waited for the start-up ad; < 0: not waiting

public:
    // Games service: forwarded to GooglePlayGamesHandler (nothing without it). Scenes call
    // them by name: "UnlockAchievment" with the id, "PushScoreToLeaderboard" with
    // "ID:SCORE".
    void ShowAcheivments();
    void ShowLeaderboard();
    void UnlockAchievment(const std::string& id);
    void PushScoreToLeaderboard(const std::string& id, std::int64_t score);
    /// Signed in: signs out; otherwise signs in (no screen after it).
    void GoogleSignIn();
    void GoogleSignInOnStart();
    void OnSignIn(bool signedIn);
    void OnSignOut(bool signedIn);

private:
    void bind_games_service();
};

}  // namespace mr::game
