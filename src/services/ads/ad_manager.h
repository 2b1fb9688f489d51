#pragma once
// The ad half of the service object "PluginManager": interstitials and rewarded videos over
// the configured networks (ad_rotation.h), one handler per network over its seam
// (ad_sdk.h), and the reward path through BridgeManager_Quillon.
//
// Scenes reach it by operation name on "PluginManager": RequestInterstitial,
// ShowInterstialAd, RequestRewardedVideoAd, ShowRewardedVideoAd(placement) and the delayed
// placements. Every network answer goes through MainThread before it touches the state.
//
// Interstitials keep a minimum interval of AdsDelay.AdToAdDelay seconds of the player's
// time between two shows, and none is shown during the tutorial ("IntroLevel") or the
// first level: the game is played by children.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/component.h"
#include "services/ads/ad_rotation.h"
#include "services/ads/ad_sdk.h"

namespace mr {
class FieldReader;
class ComponentTypes;
}  // namespace mr

namespace mr::game {

enum class RewardType_Quillon : std::int32_t { Revive = 0, DoubleReward = 1, Hammer = 2 };
enum class RequestPage : std::int32_t { Menu_Page = 0, Game_Page = 1 };

/// The class-wide rotation cursors of the running game.
struct AdCursors {
    std::int32_t RotationInterstitialAdsPreference = -1;
    std::int32_t RotationRewardedAdsPreference = -1;
};

class AdManager final : public Component {
public:
    static AdManager* Instance(Game& game);

    AdManager();
    void awake() override;
    void update() override;

    // --- interstitials ---------------------------------------------------------------
    void RequestInterstitial();
    void RequestRotationInterstitialAd();
    void RequestInterstitial(int index);
    void ShowInterstialAd();
    void ShowLevelFailedInterstitialAd();
    void ShowLevelCompletedInterstitialAd();
    void ShowPauseToHomeInterstitalAd();

    // --- rewarded videos -------------------------------------------------------------
    void RequestRewardedVideoAd();
    void RequestRotationRewardedAd();
    void RequestRewardedVideoAd(int index);
    void ShowRewardedVideoAd(RewardType_Quillon placement);
    void OnRewardedVideoFinished();
    void OnRewardVideoMiddleClosed();
    void OnNoAdsFound();

    /// The AdMob interstitial request (start-up: Menu_Page; levels: Game_Page).
    void AdmobRequestInterstitial(RequestPage page);
    /// AdMob has an interstitial loaded (the base scene's menu ad).
    bool AdmobInterstitialLoaded();
    /// Shows AdMob's loaded interstitial, outside the rotation (the base scene's menu ad);
    /// false when none is loaded. Closed in "BaseScene", it leaves the base scene.
    bool AdmobShowInterstialAd();

    // --- state (read by tests and the runner) ------------------------------------------
    ADS LoadedAd() const { return inter_.state; }
    ADS LoadedRewardedAd() const { return rewarded_.state; }
    std::int32_t RequestInterstitialIndex() const { return inter_.index; }
    std::int32_t RewardedVideoAdIndex() const { return rewarded_.index; }
    std::int32_t BackupRotationalInterstitialAdsCountInGame() const {
        return inter_.backup_in_game;
    }
    std::int32_t BackupRotationalRewardedAdsCountInGame() const { return rewarded_.backup_in_game; }
    std::int32_t RewardedVideoAdsCount = 0;
    RewardType_Quillon RewardPlacement = RewardType_Quillon::Revive;
    /// The video being shown, until its end is reported (one report per video).
    std::optional<std::uint64_t> open_video() const { return open_video_; }

    /// Seconds of the player's time since the last interstitial was shown.
    double since_interstitial = 1e9;

private:
    std::optional<RotationRules> rules(AdKind kind);
    bool online();
    void ask(AdKind kind, ADS network);
    void network_failed(AdKind kind);
    void network_filled(AdKind kind, ADS network);
    void video_ended(ADS network, std::uint64_t video, AdOutcome outcome);
    /// An AdMob interstitial was closed (on the main thread).
    void admob_closed();
    /// Reports `page` (AnalyticsHandler_Quillon::Page) through the page reports.
    void report_page(int page);
    /// After `delay` seconds of game time, ShowInterstialAd (online only).
    void show_interstitial_after(float delay);
    void toast(const std::string& text);
    bool interstitials_held_back();
    /// Runs `fn` on the main thread, whichever thread calls the returned function.
    template <typename Fn>
    auto on_main(Fn fn);

    AdRotation inter_;
    AdRotation rewarded_;
    std::uint64_t videos_ = 0;
    std::optional<std::uint64_t> open_video_;
    std::array<std::uint64_t, 2> asks_{};
    std::array<bool, 2> negative_said_{};  // a negative backup count was logged  // requests handed
                                           // to networks, per kind
};

/// Delivers rewards to the game.
class BridgeManager_Quillon final : public Component {
public:
    static BridgeManager_Quillon* Instance(Game& game);
    BridgeManager_Quillon();
    void awake() override;

    void MainThreadOnRewardedFinished();
    void OnRewardVideoMiddleClosed();
    void OnNoRewardedVideoAdsFound() {}
    /// Told of every games-service sign-in and sign-out; nothing in this game listens.
    void OnSignInEvent(bool /*signedIn*/) {}
    /// Adds to "TotalCoins", in 64 bits, clamped to the key's range.
    void Addcoins(int coins);
};

/// The placement's name in the log ("Revive", "DoubleReward", "Hammer").
std::string placement_name(RewardType_Quillon placement);

void register_ad_components(ComponentTypes& types);

}  // namespace mr::game
