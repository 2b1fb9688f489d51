/*
 * Requests and shows interstitials and rewarded videos from the networks listed in the server
 * data. A request starts a walk in AdRotation (inter_ or rewarded_), which calls ask for a
 * network; the answer ends in network_filled or in network_failed, which takes the walk further.
 * Network callbacks pass through on_main, so the rotation state changes on the main thread. A show
 * uses the network the rotation holds as ready and then tells the rotation. A watched video goes
 * on to BridgeManager_Quillon, which pays the reward and requests the next one. Both components
 * must have registered themselves in awake before others can find them.
 */
#include "services/ads/ad_manager.h"

#include <algorithm>
#include <limits>

#include "platform/component_types.h"
#include "platform/game.h"
#include "services/ads/ad_demo.h"
#include "services/analytics_handler.h"
#include "services/instance.h"
#include "services/main_thread.h"
#include "services/menu_ad_handler.h"
#include "services/plugin_manager.h"
#include "services/quillon_lib_handler.h"
#include "services/server_data_handler.h"
#include "services/service_state.h"
#include "state/game_data_handler.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr std::int64_t kReviveCoins = 500;

const char* kind_name(AdKind k) {
    return k == AdKind::Interstitial ? "interstitial" : "rewarded video";
}

RewardType_Quillon placement_of(const Value& v) {
    const std::string text = value_text(v);
    if (text == "DoubleReward") return RewardType_Quillon::DoubleReward;
    if (text == "Hammer") return RewardType_Quillon::Hammer;
    // Text other than the two names above counts as Revive, the placement that pays coins.
    if (!text.empty()) return RewardType_Quillon::Revive;
    const int n = value_int(v);
    if (n == 1) return RewardType_Quillon::DoubleReward;
    if (n == 2) return RewardType_Quillon::Hammer;
    return RewardType_Quillon::Revive;
}
}  // namespace

std::string placement_name(RewardType_Quillon placement) {
    switch (placement) {
        case RewardType_Quillon::DoubleReward:
            return "DoubleReward";
        case RewardType_Quillon::Hammer:
            return "Hammer";
        // Revive shares the last return with values outside the enum, so every path returns a
        // name.
        case RewardType_Quillon::Revive:
            break;
    }
    return "Revive";
}

// --- AdManager ----------------------------------------------------------------------------

AdManager* AdManager::Instance(Game& game) {
    return instance_of<AdManager>(game);
}

AdManager::AdManager() {
    bind("RequestInterstitial", [this](const Value& v) {
        // Only an int selects a place in the list; a call with no value or with another type
        // starts the ordinary request.
        if (std::holds_alternative<int>(v)) {
            RequestInterstitial(value_int(v));
        } else {
            RequestInterstitial();
        }
    });
    bind("RequestRotationInterstitialAd", [this] { RequestRotationInterstitialAd(); });
    // show_interstitial_after invokes this operation by its name, so the two strings must stay the
    // same.
    bind("ShowInterstialAd", [this] { ShowInterstialAd(); });
    bind("ShowLevelFailedInterstitialAd", [this] { ShowLevelFailedInterstitialAd(); });
    bind("ShowLevelCompletedInterstitialAd", [this] { ShowLevelCompletedInterstitialAd(); });
    bind("ShowPauseToHomeInterstitalAd", [this] { ShowPauseToHomeInterstitalAd(); });
    bind("RequestRewardedVideoAd", [this](const Value& v) {
        if (std::holds_alternative<int>(v)) {
            RequestRewardedVideoAd(value_int(v));
        } else {
            RequestRewardedVideoAd();
        }
    });
    bind("RequestRotationRewardedAd", [this] { RequestRotationRewardedAd(); });
    bind("ShowRewardedVideoAd", [this](const Value& v) { ShowRewardedVideoAd(placement_of(v)); });
    bind("OnRewardedVideoFinished", [this] { OnRewardedVideoFinished(); });
    bind("OnRewardVideoMiddleClosed", [this] { OnRewardVideoMiddleClosed(); });
    bind("OnNoAdsFound", [this] { OnNoAdsFound(); });
}

void AdManager::awake() {
    AdManager* existing = Instance(game());
    if (existing && existing != this) return;  // an earlier service object lives on
    set_instance(game(), *this);
    // The cursors sit in the game's shared state, not in this component, with one for each ad kind
    // so that the two rotations keep their places apart.
    AdCursors& cursors = game().shared<AdCursors>();
    inter_.use_cursor(cursors.RotationInterstitialAdsPreference);
    rewarded_.use_cursor(cursors.RotationRewardedAdsPreference);
}

void AdManager::update() {
    // Only the registered instance goes on; a second one would tick the networks and run the
    // clocks twice in a frame.
    if (Instance(game()) != this) return;
    ad_networks(game()).tick();
    // Delay clocks count the player's time: a paused game (time scale 0) still counts.
    const float dt = game().time().unscaled_delta_time();
    // Two clocks run here, both measured against AdToAdDelay: since_interstitial holds back shows,
    // lastShown holds back AdMob requests.
    since_interstitial += dt;
    if (PluginManager* pm = PluginManager::Instance(game())) pm->lastShown += dt;
}

// Builds the rules anew from the server data at each step, so a walk under way follows changed
// data. Without base data the result is empty and the callers stop; base data without a list gives
// an empty list.
std::optional<RotationRules> AdManager::rules(AdKind kind) {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    if (!sdh || !sdh->BaseData) return std::nullopt;
    const BaseData& d = *sdh->BaseData;
    RotationRules r;
    const bool inter = kind == AdKind::Interstitial;
    r.mode = inter ? d.InterstitialAdsShowingType : d.RewardedAdsShowingType;
    r.backup_count =
        inter ? d.BackupRotationalInterstitialAdsCount : d.BackupRotationalRewardedAdsCount;
    if (r.backup_count < 0) {
        // One flag for each ad kind: rules runs at every request and every failure, and would
        // otherwise repeat the error each time.
        bool& said = negative_said_[static_cast<std::size_t>(kind)];
        if (!said)
            log().errorf("Ads: backup rotation count {} of the {} list is below 0; 0 is used",
                         r.backup_count, kind_name(kind));
        said = true;
        r.backup_count = 0;
    }
    const auto& list = inter ? d.InterstitialAds : d.RewardVideoAds;
    if (list) r.list = *list;
    return r;
}

bool AdManager::online() {
    // The PluginManager's flag decides when there is one; the direct check is the fallback without
    // it.
    if (PluginManager* pm = PluginManager::Instance(game())) return pm->isInternetAvailable;
    return internet_available(game());
}

// Wraps a handler that takes the manager and the network's arguments into a callback for a
// network. The queue is fetched here, on the calling thread, so the callback itself does not have
// to go through game().
template <typename Fn>
auto AdManager::on_main(Fn fn) {
    // The network may answer on its own thread: the answer is queued, and runs on the main
    // thread in the next frame, while this component is still there.
    return [queue = MainThread::queue(game()), self = Ref<AdManager>(this), fn](auto... args) {
        // The arguments are captured by value, since the queued call runs after the network's own
        // call has returned.
        queue->Call([self, fn, args...] {
            if (AdManager* m = self.get()) fn(*m, args...);
        });
    };
}

void AdManager::ask(AdKind kind, ADS network) {
    const std::size_t k = static_cast<std::size_t>(kind);
    // Numbers the asks of each kind so that a late answer can be told from the current one: if ask
    // 4 is still open when ask 5 goes out, the answer carrying 4 no longer matches and is dropped.
    // The count must rise before AdmobRequestInterstitial, which reads it as its own number.
    const std::uint64_t asked = ++asks_[k];
    // AdMob interstitials have their own connection and delay rules, so they take a separate way
    // that ends in the same two methods.
    if (kind == AdKind::Interstitial && network == ADS::ADMOB) {
        AdmobRequestInterstitial(RequestPage::Game_Page);
        return;
    }
    AdSdk& sdk = ad_networks(game()).sdk(network);
    // An ad already in hand counts as filled at once, without a load and without waiting for the
    // next frame.
    if (sdk.ready(kind)) {
        network_filled(kind, network);
        return;
    }
    // The video network answers only whether it is ready; so does IronSource for videos.
    const bool ready_only =
        network == ADS::VIDEOADS || (kind == AdKind::Rewarded && network == ADS::IRONSOURCE);
    // No load is started for these, so there is no answer to wait for: not ready now means failed,
    // and the walk moves on within this call.
    if (ready_only) {
        network_failed(kind);
        return;
    }
    sdk.load(kind, on_main([kind, network, asked](AdManager& m, bool filled) {
                 if (m.asks_[static_cast<std::size_t>(kind)] != asked) return;  // a walk moved on
                 if (filled) {
                     m.network_filled(kind, network);
                 } else {
                     m.network_failed(kind);
                 }
             }));
}

void AdManager::network_failed(AdKind kind) {
    std::optional<RotationRules> r = rules(kind);
    if (!r) return;
    AdRotation& rot = kind == AdKind::Interstitial ? inter_ : rewarded_;
    // The lambda leads back into ask, which can fail at once and enter this method again, so a
    // walk over several networks may finish inside one call.
    rot.failed(*r, [this, kind](ADS n) { ask(kind, n); });
    if (rot.state == ADS::NONE)
        log().infof("Ads: no {} from any network this round", kind_name(kind));
}

void AdManager::network_filled(AdKind kind, ADS network) {
    (kind == AdKind::Interstitial ? inter_ : rewarded_).filled(network);
}

// Serves two callers. A Game_Page request is a step of an interstitial walk, so an early refusal
// has to reach network_failed or the walk would stay at LOADING. A Menu_Page request loads an ad
// ahead of need and does not depend on a walk.
void AdManager::AdmobRequestInterstitial(RequestPage page) {
    const std::uint64_t asked = asks_[0];
    if (!online()) {
        // Offline: nothing is loaded; a walk waiting for AdMob goes on.
        if (page == RequestPage::Game_Page && inter_.state == ADS::LOADING)
            network_failed(AdKind::Interstitial);
        return;
    }
    AdSdk& sdk = ad_networks(game()).sdk(ADS::ADMOB);
    // Taken at the time of the request, because another scene may be active when the answer
    // arrives.
    const bool startup = iequals(game().scenes().active_scene_name(), scene_names::kSampleScene);
    auto loaded = on_main([asked, startup, page](AdManager& m, bool filled) {
        PluginManager* pm = PluginManager::Instance(m.game());
        // Only walk steps can be out of date; the answer to a Menu_Page request is taken whatever
        // was asked since.
        if (page == RequestPage::Game_Page && m.asks_[0] != asked) return;
        if (filled) {
            if (startup && pm) pm->OnAdmobInitialized();
            // This clock restarts when an ad has loaded, not when one is shown. With an
            // AdToAdDelay of 30, a load at 100 s makes walk requests fail up to and including 130
            // s.
            if (pm) pm->lastShown = 0;
            m.log().info("Admob Request Loaded");
            m.network_filled(AdKind::Interstitial, ADS::ADMOB);
        } else {
            m.log().info("Admob Request Failed");
            // In the start-up scene the PluginManager is told after a failure just as after a
            // fill, so it hears of the answer either way.
            if (startup) {
                if (pm) pm->OnAdmobInitialized();
            } else {
                m.network_failed(AdKind::Interstitial);
            }
        }
    });
    // The menu's request skips the delay below and starts no load when an ad is already there.
    if (page == RequestPage::Menu_Page) {
        if (!sdk.ready(AdKind::Interstitial)) sdk.load(AdKind::Interstitial, loaded);
        return;
    }
    PluginManager* pm = PluginManager::Instance(game());
    // Without the start-up object there is no delay clock: no delay.
    const float last = pm ? pm->lastShown : std::numeric_limits<float>::max();
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    // Without server data the delay is 0.
    const float delay = sdh && sdh->BaseData ? sdh->BaseData->AdsDelay.AdToAdDelay : 0.0f;
    if (last > delay) {
        if (sdk.ready(AdKind::Interstitial)) {
            log().info("Admob Request Loaded");
            network_filled(AdKind::Interstitial, ADS::ADMOB);
        } else {
            sdk.load(AdKind::Interstitial, loaded);
        }
        return;
    }
    log().info("Admob Request Still In Delay Time");
    // A request inside the delay counts as a failure, which lets the walk try another network
    // instead of waiting for AdMob.
    network_failed(AdKind::Interstitial);
}

void AdManager::RequestInterstitial() {
    std::optional<RotationRules> r = rules(AdKind::Interstitial);
    // Without server data there is no list to walk. The request is dropped, not kept for later, so
    // it has to be made again once the data is there.
    if (!r) return;
    inter_.request(*r, [this](ADS n) { ask(AdKind::Interstitial, n); });
}

void AdManager::RequestRotationInterstitialAd() {
    std::optional<RotationRules> r = rules(AdKind::Interstitial);
    if (!r) return;
    inter_.request_rotation(*r, [this](ADS n) { ask(AdKind::Interstitial, n); });
}

void AdManager::RequestInterstitial(int index) {
    std::optional<RotationRules> r = rules(AdKind::Interstitial);
    if (!r) return;
    inter_.request_at(index, *r, [this](ADS n) { ask(AdKind::Interstitial, n); });
}

bool AdManager::interstitials_held_back() {
    const std::string& scene = game().scenes().active_scene_name();
    if (iequals(scene, scene_names::kIntroLevel) || iequals(scene, level_scene(kFirstLevel))) {
        log().info("Ads: no interstitial in the tutorial or the first level");
        return true;
    }
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    const float delay = sdh && sdh->BaseData ? sdh->BaseData->AdsDelay.AdToAdDelay : 0.0f;
    // Exactly at the delay a show is allowed: with 30 seconds set, 29.9 is held back and 30.0 is
    // not. Without server data the delay is 0 and this test holds nothing back.
    if (since_interstitial < delay) {
        log().infof("Ads: the last interstitial was {:.0f} s ago (at least {:.0f} s apart)",
                    since_interstitial, delay);
        return true;
    }
    return false;
}

void AdManager::ShowInterstialAd() {
    if (!online()) return;
    if (interstitials_held_back()) return;  // the ad stays ready for a later show
    if (inter_.ready()) {
        // Copied now, because the rotation's state moves on at shown() below while the close
        // callback still needs to know the network.
        const ADS network = inter_.state;
        AdSdk& sdk = ad_networks(game()).sdk(network);
        if (sdk.ready(AdKind::Interstitial)) {
            // The clock restarts as the ad opens, so the time it stays on screen counts towards
            // the delay.
            since_interstitial = 0;
            sdk.show(AdKind::Interstitial, on_main([network](AdManager& m, AdOutcome) {
                         if (network == ADS::ADMOB) m.admob_closed();
                     }));
        }
    }
    // The rotation is told even when its network turned out to have no ad to show.
    inter_.shown();
}

bool AdManager::AdmobInterstitialLoaded() {
    return ad_networks(game()).sdk(ADS::ADMOB).ready(AdKind::Interstitial);
}

// Shows AdMob's ad outside the rotation, without the connection test and without
// interstitials_held_back; a caller that wants those rules has to apply them first. It still
// restarts since_interstitial, so shows through the rotation keep their distance from this one.
bool AdManager::AdmobShowInterstialAd() {
    AdSdk& sdk = ad_networks(game()).sdk(ADS::ADMOB);
    if (!sdk.ready(AdKind::Interstitial)) return false;
    since_interstitial = 0;
    // A loaded AdMob interstitial is what the rotation holds as ready, if it holds AdMob.
    if (inter_.state == ADS::ADMOB) inter_.shown();
    sdk.show(AdKind::Interstitial, on_main([](AdManager& m, AdOutcome) { m.admob_closed(); }));
    return true;
}

void AdManager::admob_closed() {
    // Closing the start-up interstitial in the base scene is the way on from there: the
    // saved game is loaded (when it is not yet) and the next scene comes, once.
    if (!iequals(game().scenes().active_scene_name(), scene_names::kBaseScene)) return;
    // Skipped when the game data is already there, so progress held in memory is not loaded over.
    if (GameDataHandler* saved = GameDataHandler::Instance(game()); saved && !saved->GameData)
        saved->NoInternetLoadGameData();
    if (MenuAdHandler_Quillon* menu = MenuAdHandler_Quillon::Instance(game())) {
        menu->LoadGameScene();
    } else {
        log().info("Ads: no MenuAdHandler_Quillon in the base scene; nothing leads on from there");
    }
}

void AdManager::report_page(int page) {
    if (AnalyticsHandler_Quillon* a = AnalyticsHandler_Quillon::Instance(game())) {
        a->SetReachedPage(static_cast<AnalyticsHandler_Quillon::Page>(page));
    } else {
        log().info("Ads: no AnalyticsHandler_Quillon; page report skipped");
    }
}

void AdManager::show_interstitial_after(float delay) {
    if (!online()) return;
    // ShowInterstialAd tests the connection again and applies the hold-back rules when the delay
    // is over, so an ad scheduled here may still not appear.
    invoke("ShowInterstialAd", delay);
}

void AdManager::ShowLevelFailedInterstitialAd() {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    show_interstitial_after(sdh && sdh->BaseData ? sdh->BaseData->AdsDelay.LevelFailedDelay : 0);
    // The page is reported at once, whether or not an ad follows.
    report_page(static_cast<int>(AnalyticsHandler_Quillon::Page::Level_Failed));
}

void AdManager::ShowLevelCompletedInterstitialAd() {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    show_interstitial_after(sdh && sdh->BaseData ? sdh->BaseData->AdsDelay.LevelCompletedDelay : 0);
    report_page(static_cast<int>(AnalyticsHandler_Quillon::Page::Level_Completed));
}

void AdManager::ShowPauseToHomeInterstitalAd() {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    // Leaving from the pause panel waits LevelCompletedDelay as well; only the reported page
    // differs from the level completed call.
    show_interstitial_after(sdh && sdh->BaseData ? sdh->BaseData->AdsDelay.LevelCompletedDelay : 0);
    report_page(static_cast<int>(AnalyticsHandler_Quillon::Page::Pause_To_Home));
}

void AdManager::RequestRewardedVideoAd() {
    // Offline, no walk is started, so the rotation's state stays as it was.
    if (!online()) return;
    std::optional<RotationRules> r = rules(AdKind::Rewarded);
    if (!r) return;
    rewarded_.request(*r, [this](ADS n) { ask(AdKind::Rewarded, n); });
}

void AdManager::RequestRotationRewardedAd() {
    if (!online()) return;
    std::optional<RotationRules> r = rules(AdKind::Rewarded);
    if (!r) return;
    rewarded_.request_rotation(*r, [this](ADS n) { ask(AdKind::Rewarded, n); });
}

void AdManager::RequestRewardedVideoAd(int index) {
    if (!online()) return;
    std::optional<RotationRules> r = rules(AdKind::Rewarded);
    if (!r) return;
    rewarded_.request_at(index, *r, [this](ADS n) { ask(AdKind::Rewarded, n); });
}

void AdManager::toast(const std::string& text) {
    if (QuillonLibHandler_Quillon* bridge = QuillonLibHandler_Quillon::Instance(game())) {
        bridge->ShowToast(text);
    } else {
        log().infof("Ads: no native bridge for the message \"{}\"", text);
    }
}

void AdManager::ShowRewardedVideoAd(RewardType_Quillon placement) {
    if (!online()) {
        toast("Network Not Available");
        return;
    }
    if (!rewarded_.ready()) {
        toast("No Ads please try later...");
        if (BridgeManager_Quillon* b = BridgeManager_Quillon::Instance(game()))
            b->OnNoRewardedVideoAdsFound();
        return;
    }
    // Kept for later: MainThreadOnRewardedFinished reads it after the video has ended to decide on
    // the reward.
    RewardPlacement = placement;
    std::optional<RotationRules> r = rules(AdKind::Rewarded);
    RewardedVideoAdsCount = r ? static_cast<std::int32_t>(r->list.size()) : 0;
    const std::int32_t at = rewarded_.index;
    // The list was read anew and may be shorter than when the index was set: index 2 with two
    // networks left stops here instead of reading past the end.
    if (at < 0 || at >= RewardedVideoAdsCount) return;
    const ADS network = r->list[static_cast<std::size_t>(at)];
    AdSdk& sdk = ad_networks(game()).sdk(network);
    if (sdk.ready(AdKind::Rewarded)) {
        // Each shown video gets its own number, which its end report carries back to video_ended.
        const std::uint64_t video = ++videos_;
        open_video_ = video;
        sdk.show(AdKind::Rewarded, on_main([network, video](AdManager& m, AdOutcome outcome) {
                     m.video_ended(network, video, outcome);
                 }));
    } else {
        log().infof("Ads: the {} video was not really ready; nothing shown", network_name(network));
    }
    rewarded_.shown();
}

void AdManager::video_ended(ADS network, std::uint64_t video, AdOutcome outcome) {
    // The first report clears open_video_, so a network that reports twice pays once: video 4 ends
    // and empties the field, and the second report with 4 matches nothing. A report from an
    // earlier video fails the same test.
    if (open_video_ != video) {
        log().infof("Ads: a second end report of one {} video; ignored", network_name(network));
        return;
    }
    open_video_.reset();
    if (outcome == AdOutcome::Watched) {
        OnRewardedVideoFinished();
        return;
    }
    if (network == ADS::ADMOB) {
        rewarded_.shown();
        RequestRewardedVideoAd();
    }
    OnRewardVideoMiddleClosed();
}

void AdManager::OnRewardedVideoFinished() {
    // Captures the game and not this component, and looks the bridge up when the queued call runs,
    // so neither component has to outlive the wait.
    MainThread::Call(game(), [&g = game()] {
        if (BridgeManager_Quillon* b = BridgeManager_Quillon::Instance(g))
            b->MainThreadOnRewardedFinished();
    });
}

void AdManager::OnRewardVideoMiddleClosed() {
    if (BridgeManager_Quillon* b = BridgeManager_Quillon::Instance(game()))
        b->OnRewardVideoMiddleClosed();
}

void AdManager::OnNoAdsFound() {
    call_plugin_manager(game(), "DismissLoading");
}

// --- BridgeManager_Quillon ------------------------------------------------------------------

BridgeManager_Quillon* BridgeManager_Quillon::Instance(Game& game) {
    return instance_of<BridgeManager_Quillon>(game);
}

BridgeManager_Quillon::BridgeManager_Quillon() {
    bind("MainThreadOnRewardedFinished", [this] { MainThreadOnRewardedFinished(); });
    bind("OnRewardVideoMiddleClosed", [this] { OnRewardVideoMiddleClosed(); });
    bind("OnNoRewardedVideoAdsFound", [this] { OnNoRewardedVideoAdsFound(); });
    bind("Addcoins", [this](const Value& v) { Addcoins(value_int(v)); });
}

void BridgeManager_Quillon::awake() {
    BridgeManager_Quillon* existing = Instance(game());
    // A later copy leaves the registered bridge in place and stays unregistered.
    if (existing && existing != this) return;
    set_instance(game(), *this);
}

void BridgeManager_Quillon::MainThreadOnRewardedFinished() {
    // Only a fully stopped game is set running again; another time scale is left as it is.
    if (game().time().time_scale() == 0) game().time().set_time_scale(1);
    AdManager* ads = AdManager::Instance(game());
    // The next video is requested before the reward is decided, so it is under way for every
    // placement.
    if (ads) ads->RequestRewardedVideoAd();
    // Without an AdManager the placement is unknown and counts as Revive, so the coins are paid.
    const RewardType_Quillon placement = ads ? ads->RewardPlacement : RewardType_Quillon::Revive;
    log().info("On Rewarded Video Finished:::" + placement_name(placement));
    if (placement != RewardType_Quillon::Revive) return;  // the others grant nothing here
    Addcoins(static_cast<int>(kReviveCoins));
    for (const auto& object : game().all_objects()) {
        // The first active object that accepts the message ends the search, so one screen at most
        // reacts to the reward.
        if (object && object->active_in_hierarchy() && object->send_message("WatchVideoSuccess"))
            break;
    }
}

void BridgeManager_Quillon::OnRewardVideoMiddleClosed() {
    // An early close pays nothing; it only gets the next video requested.
    if (AdManager* ads = AdManager::Instance(game())) ads->RequestRewardedVideoAd();
}

void BridgeManager_Quillon::Addcoins(int coins) {
    const std::int64_t have = read_value(prefs(), log(), keys::kTotalCoins);
    // Added in 64 bits and then limited to what the stored 32-bit value can hold: 2147483600 + 500
    // is saved as 2147483647 instead of wrapping to a negative number, and 300 - 500 is saved as
    // 0.
    const std::int64_t sum =
        std::clamp<std::int64_t>(have + coins, 0, std::numeric_limits<std::int32_t>::max());
    prefs().set_int(keys::kTotalCoins.name, static_cast<std::int32_t>(sum));
}

void register_ad_components(ComponentTypes& types) {
    types.add<AdManager>("AdManager");
    types.add<BridgeManager_Quillon>("BridgeManager_Quillon");
    // Registered in every run, since enable_ads_demo only sets a flag and the panel's file needs
    // this type when it is loaded.
    register_ad_demo_components(types);
}

}  // namespace mr::game
