/*
 * Decides in the base scene whether a menu ad is shown, and takes the way out when none is.
 * start() either gives the visit to the cloud handler or goes through LoadMenuAd() and LoadAd(),
 * which end in an AdMob interstitial, in a house ad tried a frame later by update(), or in
 * leave(). Two shared records steer this: MenuAdRun stays set once an ad was started, while
 * awake() clears BaseSceneExit for the new visit. A new way out has to go through LoadGameScene(),
 * where the exit flag is set.
 */
#include "services/menu_ad_handler.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "frontend/screen_language.h"
#include "platform/data_picture.h"
#include "platform/game.h"
#include "platform/ui.h"
#include "services/ads/ad_manager.h"
#include "services/games_service.h"
#include "services/google_play_games_handler.h"
#include "services/instance.h"
#include "services/plugin_manager.h"
#include "services/quillon_ad_handler.h"
#include "services/quillon_lib_handler.h"
#include "services/server_data_handler.h"
#include "state/game_data_handler.h"
#include "state/keys.h"

namespace mr::game {

namespace {
// The panel object of the house ad in the base scene.
constexpr std::string_view kMenuAdObject = "MenuAd";

// A menu ad has been started in this run (a second visit of the base scene shows none).
struct MenuAdRun {
    bool isAdLoaded = false;
};

// The one way out of a visit of the base scene: whoever asks first (the house ad, the
// cloud save, the walk over MenuAds) switches; later asks of the same visit do nothing.
struct BaseSceneExit {
    bool left = false;
};

// Reads a whole file, or gives nothing when it is missing, empty, larger than kHouseAdMaxBytes or
// shorter than its reported size. The size is checked before the buffer is allocated, so an
// oversized file costs no memory.
std::optional<std::vector<std::uint8_t>> read_capped(const std::filesystem::path& p) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(p, ec);
    if (ec || size == 0 || size > kHouseAdMaxBytes) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in) return std::nullopt;
    return bytes;
}
}  // namespace

MenuAdHandler_Quillon* MenuAdHandler_Quillon::Instance(Game& game) {
    return instance_of<MenuAdHandler_Quillon>(game);
}

MenuAdHandler_Quillon::MenuAdHandler_Quillon() {
    bind("LoadGameScene", [this] { LoadGameScene(); });
    bind("Close", [this] { Close(); });
    bind("OnAdClick", [this] { OnAdClick(); });
}

void MenuAdHandler_Quillon::awake() {
    set_instance(game(), *this);
    game().shared<BaseSceneExit>().left = false;  // a new visit
}

void MenuAdHandler_Quillon::start() {
    // The panel starts hidden; only show_quillon_ad() turns it on, once it has a picture for it.
    DisableMenuAd();
    if (GooglePlayGamesHandler* cloud = GooglePlayGamesHandler::Instance(game());
        cloud && cloud_save_on(game())) {
        // The record follows the player through their cloud folder: reconcile it before
        // anything loads it; the cloud path leaves the scene, whatever happens on the way.
        log().info("MenuAdHandler_Quillon: cloud saves are on; the saved game is reconciled first");
        cloud->Initialize(SignInType::CLOUD_DATA);
        return;
    }
    if (game().app().online()) {
        LoadMenuAd();
    } else {
        leave();
    }
}

void MenuAdHandler_Quillon::LoadMenuAd() {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    const bool record = sdh && sdh->CommonData && sdh->BaseData && sdh->BaseData->MenuAds;
    bool excluded = false;
    if (record) {
        const auto& ex = sdh->CommonData->MenuAd.excludeMenuAds;
        excluded = std::find(ex.begin(), ex.end(), game().app().app_id()) != ex.end();
    }
    if (!record || excluded || game().shared<MenuAdRun>().isAdLoaded) {
        leave();
        return;
    }
    TotalAdsCount = static_cast<int>(sdh->BaseData->MenuAds->size());
    LoadAd();
}

// Walks on from PresentAdIndex until an entry takes over the scene or the walk ends in leave().
// With MenuAds = {ADMOB, QUILLON} and no interstitial loaded, index 0 is passed over, index 1 arms
// the house ad and the method returns without leaving.
void MenuAdHandler_Quillon::LoadAd() {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    // TotalAdsCount is a copy taken by LoadMenuAd(), so the list's present size is checked as well
    // before indexing. Called before LoadMenuAd(), the count is still 0 and the walk goes straight
    // to leave().
    while (sdh && sdh->BaseData && sdh->BaseData->MenuAds && PresentAdIndex >= 0 &&
           PresentAdIndex < TotalAdsCount &&
           PresentAdIndex < static_cast<int>(sdh->BaseData->MenuAds->size())) {
        const ADS entry = (*sdh->BaseData->MenuAds)[static_cast<std::size_t>(PresentAdIndex)];
        if (entry == ADS::ADMOB) {
            if (!iequals(game().scenes().active_scene_name(), scene_names::kBaseScene)) break;
            // A loaded AdMob interstitial is the menu ad; its close leads on (AdManager).
            AdManager* ads = AdManager::Instance(game());
            // The run's flag is set only after the interstitial reports that it was shown;
            // otherwise the walk goes on to the next entry.
            if (ads && ads->AdmobInterstitialLoaded() && ads->AdmobShowInterstialAd()) {
                game().shared<MenuAdRun>().isAdLoaded = true;
                return;
            }
            ++PresentAdIndex;
            continue;
        }
        if (entry == ADS::QUILLON) {
            // Set before the image has been looked at, so a house ad that turns out unusable still
            // counts as this run's menu ad.
            game().shared<MenuAdRun>().isAdLoaded = true;
            LoadQuillonAd();
            return;
        }
        break;  // another network: nothing to show here
    }
    log().info("MenuAdHandler_Quillon: no menu ad to show; going on");
    leave();
}

void MenuAdHandler_Quillon::LoadQuillonAd() {
    // Only arms the request: armed in frame 120, it is carried out by the first update() that sees
    // frame 121 or later.
    quillon_pending_ = true;
    quillon_frame_ = game().current_frame() + 1;
}

void MenuAdHandler_Quillon::update() {
    if (!quillon_pending_ || game().current_frame() < quillon_frame_) return;
    // Cleared before the work, so one request is carried out once.
    quillon_pending_ = false;
    show_quillon_ad();
}

void MenuAdHandler_Quillon::show_quillon_ad() {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    const std::string package =
        sdh && sdh->CommonData ? sdh->CommonData->MenuAd.QuillonAd.PackageName : std::string();
    QuillonLibHandler_Quillon* bridge = QuillonLibHandler_Quillon::Instance(game());
    // Without a bridge the advertised game counts as not installed, and the ad may be shown.
    const bool installed = bridge && bridge->IsGameAlreadyInstalled(package);
    const auto bytes = read_capped(game().app().persistent_data_path() / kHouseAdFile);
    std::optional<HouseAdImage> image;
    if (bytes && !installed) image = decode_house_ad(*bytes);
    GameObject* panel = game().find_any(kMenuAdObject);
    if (!image || !panel) {
        if (bytes && !image) log().error("MenuAdHandler_Quillon: the house-ad image is not usable");
        // Nobody else leaves the scene after LoadQuillonAd(), so a house ad that can't be shown
        // has to do it here.
        leave();
        return;
    }
    menuAdWidth = image->width;
    menuAdHeight = image->height;
    if (auto* picture = panel->get_component<Image>()) {
        picture->picture = data_picture(kHouseAdFile);  // drawn from the data folder
    }
    panel->set_active(true);
}

bool MenuAdHandler_Quillon::MenuAdShown() {
    GameObject* panel = game().find_any(kMenuAdObject);
    // The exit flag counts too: once the visit is left, an ad still on the panel is no longer
    // treated as shown, and a resume does not close it again.
    return panel && panel->active_self() && !game().shared<BaseSceneExit>().left;
}

void MenuAdHandler_Quillon::OnAdClick() {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game());
    const std::string package =
        sdh && sdh->CommonData ? sdh->CommonData->MenuAd.QuillonAd.PackageName : std::string();
    const auto address = house_ad_store_address(package);
    if (!address) {
        log().errorf("MenuAdHandler_Quillon: \"{}\" is not a store identifier; nothing opened",
                     package);
        return;
    }
    game().app().open_url(*address);
}

void MenuAdHandler_Quillon::Close() {
    leave();
    DisableMenuAd();
}

void MenuAdHandler_Quillon::DisableMenuAd() {
    if (GameObject* panel = game().find_any(kMenuAdObject)) panel->set_active(false);
}

void MenuAdHandler_Quillon::on_application_pause(bool paused) {
    // Coming back to the game with the house ad open counts as closing it, for instance after
    // OnAdClick() sent the player to the store.
    if (!paused && MenuAdShown()) Close();
}

// Loads the saved record when it is missing and then switches, in this order so that the next
// scene finds it loaded. The first check keeps a late caller from loading anything after the exit
// was taken. LoadGameScene() called by name skips the record.
void MenuAdHandler_Quillon::leave() {
    if (game().shared<BaseSceneExit>().left) return;
    if (GameDataHandler* saved = GameDataHandler::Instance(game()); saved && !saved->GameData)
        saved->NoInternetLoadGameData();
    LoadGameScene();
}

void MenuAdHandler_Quillon::LoadGameScene() {
    bool& left = game().shared<BaseSceneExit>().left;
    if (left) return;
    // Set before the switch is asked for, so another request made while it is under way returns
    // above.
    left = true;
    PluginManager* pm = PluginManager::Instance(game());
    if (!pm) log().info("MenuAdHandler_Quillon: no service object; going on to the launch screen");
    game().scenes().load(pm ? pm->NextScene : std::string(scene_names::kSplash));
}

void StartupScreen::start() {
    // Without a known language the scene keeps the texts it came with.
    if (const auto n = screen_language(game())) localize_scene(game(), *n, EnglishTexts::table);
}

}  // namespace mr::game
