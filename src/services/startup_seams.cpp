/*
 * Free functions through which the start-up reaches handlers that may be absent from the running
 * game. Each looks its handler up through Instance at the time of the call and keeps no pointer,
 * so a null result becomes a log line, a nullopt or a false instead of a crash. The text lookup at
 * the end works the same way with a table: it tries the player's language, then the first one,
 * then the caller's fallback.
 */
#include "services/startup_seams.h"

#include "frontend/screen_language.h"
#include "platform/game.h"
#include "platform/text_table.h"
#include "services/ads/ad_manager.h"
#include "services/analytics_handler.h"
#include "services/quillon_ad_handler.h"
#include "services/server_data_handler.h"
#include "state/keys.h"

#include "services/quillon_lib_handler.h"

namespace mr::game {

void start_network(Game& game, std::string_view handler) {
    if (handler == "QuillonAdHandler_Quillon") {
        // Without an instance the call drops through to the ad manager test below, which logs the
        // handler's name.
        if (QuillonAdHandler_Quillon* house = QuillonAdHandler_Quillon::Instance(game)) {
            house->Initialize();
            return;
        }
    }
    if (handler == "FacebookHandler_Quillon") {
        if (FacebookHandler_Quillon* social = FacebookHandler_Quillon::Instance(game)) {
            social->Initialize();
            return;
        }
    }
    AdManager* ads = AdManager::Instance(game);
    // An ad manager says nothing about the social login, so that handler is reported as skipped
    // here even when ads are present.
    if (!ads || handler == "FacebookHandler_Quillon") {
        game.log().infof("{}.Initialize(): not in this build; skipped", handler);
        return;
    }
    game.log().infof("{}.Initialize()", handler);
    if (handler != "AdmobHandler_Quillon") return;
    // AdMob's start-up interstitial, when it is the first menu ad.
    ServerDataHandler* sdh = ServerDataHandler::Instance(game);
    // The order matters: each link is tested before it is followed, and the list must hold
    // something before front() may be called.
    if (sdh && sdh->BaseData && sdh->BaseData->MenuAds && !sdh->BaseData->MenuAds->empty() &&
        sdh->BaseData->MenuAds->front() == ADS::ADMOB)
        ads->AdmobRequestInterstitial(RequestPage::Menu_Page);
}

// The native bridge of the service object (absent in scenes built without it: the start-up
// goes on).
std::optional<std::string> bridge_architecture(Game& game) {
    QuillonLibHandler_Quillon* bridge = QuillonLibHandler_Quillon::Instance(game);
    if (!bridge) return std::nullopt;
    return bridge->GetArchitecture();
}

bool bridge_show_update_dialog(Game& game, const std::string& message, const std::string& yes,
                               const std::string& no) {
    QuillonLibHandler_Quillon* bridge = QuillonLibHandler_Quillon::Instance(game);
    if (!bridge) return false;
    bridge->ShowAlertDialog(message, yes, no, NativeDialogType::UPDATEPOPUP);
    // True means the dialog was asked for; it doesn't carry the player's answer.
    return true;
}

bool bridge_load_web_view(Game& game) {
    QuillonLibHandler_Quillon* bridge = QuillonLibHandler_Quillon::Instance(game);
    if (!bridge) return false;
    bridge->LoadWebView();
    return true;
}

std::string startup_text(Game& game, std::string_view key, std::string_view fallback) {
    const TextTable& table = text_table(game);
    const int language = game.prefs().get_int(keys::kSelectedLanguage);
    // The stored language counts from 1 while the table counts from 0. With 5 languages, a stored
    // 3 reads index 2; a stored 0 or 6 fails the range test and goes to index 0 below. Testing for
    // at least 1 first also keeps the cast from turning a negative number into a huge one.
    if (language >= 1 && static_cast<std::size_t>(language) <= table.language_count()) {
        if (const std::string* t = table.find(key, static_cast<std::size_t>(language - 1)))
            return *t;
    }
    if (const std::string* t = table.find(key, 0)) return *t;
    return std::string(fallback);
}

}  // namespace mr::game
