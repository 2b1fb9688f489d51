/*
 * Carries the game's calls to the native library and brings the library's answers back to game
 * objects. start() makes sure a library is installed before the first call goes out; update() then
 * delivers waiting answers by object and method name, lets the library run and handles a back key
 * that was left over. A dialog's kind is kept in nativeDialogType from the question to its answer,
 * and for the update prompt until the player comes back from the store. The free functions check
 * and encode the text used in store addresses.
 */
#include "services/quillon_lib_handler.h"

#include <sys/utsname.h>
#include <cctype>

#include "platform/component_types.h"
#include "platform/game.h"
#include "services/desktop_native_library.h"
#include "services/instance.h"
#include "services/local_notification_handler.h"
#include "services/server_data_handler.h"
#include "services/service_state.h"
#include "state/game_data_handler.h"
#include "state/keys.h"

namespace mr::game {

namespace {
// The start-up scenes, where the back key shows no exit page.
constexpr std::string_view kSampleScene = "SampleScene";

constexpr std::string_view kInternetNotAvailable = "Internet Not Available";
constexpr std::string_view kStoreDetails = "market://details?id=";

// Plain ASCII ranges, so the result does not depend on the locale.
bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

bool is_store_identifier(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    // Tells whether the part being read has a character yet. ".a" and "a..b" fail at the dot, "a."
    // at the final return; a single part such as "game" passes.
    bool segment_has_char = false;
    for (char c : text) {
        if (c == '.') {
            if (!segment_has_char) return false;
            segment_has_char = false;
        } else if (is_id_char(c)) {
            segment_has_char = true;
        } else {
            return false;
        }
    }
    return segment_has_char;
}

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // The unsigned value is needed twice: std::isalnum is undefined for negative values, and a
        // negative shift result would index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High half first: a space (0x20) becomes "%20". Text in UTF-8 is encoded byte by
            // byte.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string architecture_family(std::string_view machine) {
    // "x86_64" gives "X86", "aarch64" gives "AAR" and "armv7l" gives "ARM"; a text shorter than
    // three characters is kept whole.
    std::string out(machine.substr(0, 3));
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string store_web_page(std::string_view app_id) {
    return "https://play.google.com/store/apps/details?id=" + percent_encode(app_id);
}

QuillonLibHandler_Quillon* QuillonLibHandler_Quillon::Instance(Game& game) {
    return instance_of<QuillonLibHandler_Quillon>(game);
}

QuillonLibHandler_Quillon::QuillonLibHandler_Quillon() {
    // update() delivers the library's answers by method name, so these names must match what the
    // library sends.
    bind("AlertCallback", [this](const Value& v) { AlertCallback(value_text(v)); });
    bind("WebViewCallback", [this](const Value& v) { WebViewCallback(value_text(v)); });
    bind("OnShareAppNotFound", [this](const Value& v) { OnShareAppNotFound(value_text(v)); });
    bind("ShowToast", [this](const Value& v) { ShowToast(value_text(v)); });
    bind("ShowLoading", [this] { ShowLoading(); });
    bind("DismissLoading", [this] { DismissLoading(); });
    // The number is cast unchecked; one without a share kind ends in the default branch of
    // NativeSharing().
    bind("NativeSharing",
         [this](const Value& v) { NativeSharing(static_cast<NativeShare>(value_int(v))); });
    bind("LoadWebView", [this] { LoadWebView(); });
    bind("ShowWebView", [this] { ShowWebView(); });
    bind("HideWebView", [this] { HideWebView(); });
}

void QuillonLibHandler_Quillon::load(FieldReader& r) {
    r.read("isPotraitGame", isPotraitGame);
    r.read("nativeClassName", nativeClassName);
    r.read("productName", productName);
    r.read("channelName", channelName);
    r.read("channelDescription", channelDescription);
    r.read("channelId", channelId);
    r.read("largeIconName", largeIconName);
    r.read("smallIconName", smallIconName);
}

void QuillonLibHandler_Quillon::awake() {
    set_instance(game(), *this);
}

void QuillonLibHandler_Quillon::start() {
    // This comes before the calls below, which need a library to receive them.
    NativeBridgePort& port = native_port(game());
    // Without a phone library (or a test's stand-in), the desktop stands in for it.
    if (!port.library()) port.install(std::make_unique<DesktopNativeLibrary>(game()));
    call("Initilize", {std::string(kPluginManager)});
    // SetLocalNotification() sends the same channelId. Android 8 and later shows no notification
    // whose channel has not been created.
    CreateNotificationChannel(channelName, channelDescription, channelId);
    // A fresh start cancels what was scheduled.
    if (auto* n = LocalNotificationHandler_Quillon::Instance(game())) n->CancelNotifications();
}

void QuillonLibHandler_Quillon::update() {
    NativeBridgePort& port = native_port(game());
    for (NativeAnswer& a : port.take_answers()) {
        // The receiver is looked up at delivery, so an answer for an object that has gone in the
        // meantime is logged and dropped.
        GameObject* receiver = game().find(a.receiver);
        if (!receiver || !receiver->send_message(a.method, Value(a.argument)))
            log().infof("native answer {} for \"{}\" found no receiver", a.method, a.receiver);
    }
    // The answers were taken above, so one that the library queues during this update waits for
    // the next frame.
    if (NativeLibrary* lib = port.library()) lib->update();
    // The offer to leave answers only a back key no screen used (a pop-up closed, the
    // pause panel opened, a screen went back): one press, one action.
    if (game().input().back_left_over()) on_back_key();
}

void QuillonLibHandler_Quillon::on_application_pause(bool paused) {
    if (paused || nativeDialogType != NativeDialogType::UPDATEPOPUP) return;
    // Back from the store page the update prompt sent the player to: the game goes on.
    call_plugin_manager(game(), "OnUpdateVersionCancel");
    // Reset so that later returns to the game do not continue the start-up again.
    nativeDialogType = NativeDialogType::NONE;
}

void QuillonLibHandler_Quillon::on_application_quit() {
    if (auto* h = GameDataHandler::Instance(game())) h->CheckInItSave();
}

// The library's methods are called through here by name. The result matters to
// IsGameAlreadyInstalled(), which returns it as its answer; the other callers here ignore it.
bool QuillonLibHandler_Quillon::call(std::string method, std::vector<NativeArg> args) {
    return native_port(game()).call(std::move(method), std::move(args));
}

// --- calls into the library ------------------------------------------------------------

void QuillonLibHandler_Quillon::ShowToast(const std::string& message) {
    call("showMessage", {message});
}

void QuillonLibHandler_Quillon::ShowLoading() {
    call("showLoading", {std::string("Loading"), std::string("Wait")});
}

void QuillonLibHandler_Quillon::DismissLoading() {
    call("dismissLoading");
}

void QuillonLibHandler_Quillon::NativeSharing(NativeShare kind) {
    // A missing PluginManager object is treated like a missing connection and gives the same
    // toast.
    if (!game().find(kPluginManager) || !internet_available(game())) {
        ShowToast(std::string(kInternetNotAvailable));
        return;
    }
    // Handled before the record is looked up, because it needs only the app's own id and so works
    // without BaseData.
    if (kind == NativeShare::COMMON) {
        call("nativeIntentShare", {store_web_page(game().app().app_id())});
        return;
    }
    const ServerDataHandler* data = ServerDataHandler::Instance(game());
    if (!data || !data->BaseData) {
        log().info("Sharing: the game record is not loaded; nothing is shared");
        return;
    }
    const Share& links = data->BaseData->Share;
    // The package names sent here must match the table in OnShareAppNotFound(), which picks its
    // toast by them.
    switch (kind) {
        case NativeShare::FACEBOOK:
            call("nativeShare", {std::string("com.facebook.katana"), links.FacebookShare});
            break;
        case NativeShare::TWITTER:
            call("nativeShare", {std::string("com.twitter.android"), links.TwitterShare});
            break;
        case NativeShare::WHATSAPP:
            call("nativeShare", {std::string("com.whatsapp"), links.WhatsAppShare});
            break;
        case NativeShare::INSTAGRAM:
            call("nativeShare", {std::string("com.instagram.android"), links.FacebookShare});
            break;
        default:
            log().infof("Sharing: no share kind {}", static_cast<int>(kind));
            break;
    }
}

void QuillonLibHandler_Quillon::LoadWebView() {
    const ServerDataHandler* data = ServerDataHandler::Instance(game());
    if (!data || !data->CommonData) {
        log().info("Exit page: the common record is not loaded; no page is prepared");
        return;
    }
    const ExitPage& page = data->CommonData->ExitPage;
    // With a link, "showWebView" prepares the page; ShowWebView() sends the same name without
    // arguments to show it.
    call("showWebView",
         {isPotraitGame ? page.Portrait_Link : page.Landscape_Link, std::string(kPluginManager)});
}

void QuillonLibHandler_Quillon::ShowWebView() {
    const std::string& scene = game().scenes().active_scene_name();
    // Returning before the flag is set matters: the next back key then tries to show the page
    // again instead of hiding one that was never shown.
    if (scene == kSampleScene || scene == scene_names::kBaseScene) return;
    isWebViewShown = true;
    call("showWebView");
}

void QuillonLibHandler_Quillon::HideWebView() {
    // The back key and the page's "no" both come through here, so the flag stays right and the
    // next press shows the page again.
    isWebViewShown = false;
    call("hideWebView");
}

void QuillonLibHandler_Quillon::ShowAlertDialog(const std::string& message, const std::string& yes,
                                                const std::string& no, NativeDialogType kind) {
    // One dialog at a time: its answer must meet the kind it was asked for.
    if (alert_open_) {
        log().infof("Native dialog: one is open; \"{}\" is not shown", message);
        return;
    }
    // A refused dialog has returned above, leaving the open one's kind alone. Kind and flag are
    // set before the call, so even an immediate answer would find them in place.
    nativeDialogType = kind;
    alert_open_ = true;
    call("showAlertDialog", {productName, message, yes, no, false});
}

bool QuillonLibHandler_Quillon::IsGameAlreadyInstalled(const std::string& package) {
    return call("isAppInstalled", {package});
}

std::string QuillonLibHandler_Quillon::GetArchitecture() const {
    utsname u{};
    // Callers must expect an empty text when the system gives no machine name.
    if (::uname(&u) != 0) return {};
    return architecture_family(u.machine);
}

void QuillonLibHandler_Quillon::SetLocalNotification(std::int32_t id, std::int64_t delay_ms,
                                                     const std::string& text) {
    // The arguments are matched by position. The delay stays 64-bit because 32-bit milliseconds
    // end at about 24.8 days.
    call("SetNotification", {id, delay_ms, productName, text, largeIconName, smallIconName,
                             game().app().app_id(), channelId});
}

void QuillonLibHandler_Quillon::CancelNotification(std::int32_t id) {
    call("CancelNotification", {id});
}

void QuillonLibHandler_Quillon::CreateNotificationChannel(const std::string& name,
                                                          const std::string& description,
                                                          const std::string& id) {
    call("createNotificationChannel", {name, description, id});
}

void QuillonLibHandler_Quillon::HideIcon(std::int32_t a, std::int32_t b) {
    call("hideIcon", {a, b});
}

void QuillonLibHandler_Quillon::UnHideIcon() {
    call("unHideIcon");
}

// --- the back key ------------------------------------------------------------------------

void QuillonLibHandler_Quillon::on_back_key() {
    // Offline, a native dialog asks instead of the exit page, and its "yes" quits in
    // AlertCallback(). Pressing back again while it is open changes nothing, since
    // ShowAlertDialog() refuses a second one.
    if (!internet_available(game())) {
        ShowAlertDialog("Do you want to exit?", "Yes", "No", NativeDialogType::EXITPAGE);
        return;
    }
    // Online, one press shows the page and the next hides it; leaving the game takes the page's
    // "close" answer.
    if (!isWebViewShown)
        ShowWebView();
    else
        HideWebView();
}

// --- answers -------------------------------------------------------------------------------

void QuillonLibHandler_Quillon::AlertCallback(const std::string& answer) {
    // The first accepted answer clears the flag, so a repeated "yes" for the same dialog stops
    // here and cannot act twice.
    if (!alert_open_) {
        log().infof("Native dialog: the answer \"{}\" came while no dialog is open; ignored",
                    answer);
        return;
    }
    // The dialog still counts as open after an unknown text, so a proper answer can follow.
    if (answer != "yes" && answer != "no") {
        log().errorf("Native dialog: \"{}\" is no answer of a dialog; ignored", answer);
        return;
    }
    // Cleared before the action, so that a dialog opened by the action is not refused.
    alert_open_ = false;
    const bool yes = answer == "yes";
    switch (nativeDialogType) {
        case NativeDialogType::EXITPAGE:
            if (yes) game().app().quit();
            break;
        case NativeDialogType::SHAREPOPUP:
            if (!yes) break;
            if (internet_available(game()))
                call("nativeIntentShare", {store_web_page(game().app().app_id())});
            else
                ShowToast(std::string(kInternetNotAvailable));
            break;
        case NativeDialogType::RATEPOPUP:
            if (yes) call_plugin_manager(game(), "RateUS");
            break;
        case NativeDialogType::UPDATEPOPUP:
            if (yes) {
                // The kind stays: coming back from the store page continues the start-up.
                open_store_page(game().app().app_id());
            } else {
                // Cleared first, so a later return to the game does not also call
                // OnUpdateVersionCancel.
                nativeDialogType = NativeDialogType::NONE;
                call_plugin_manager(game(), "ContinueToGame");
            }
            break;
        default:
            break;
    }
}

void QuillonLibHandler_Quillon::WebViewCallback(const std::string& message) {
    // The fixed words are tested first because "close", "no" and "rateit" would also pass
    // is_store_identifier() and open a store page.
    if (message == "close") {
        // The data is saved before quit(); when the handler or its data is missing, only the save
        // is skipped.
        if (auto* h = GameDataHandler::Instance(game()); h && h->GameData)
            h->SetLocalData(GameConstants_Quillon::LocalGameDataPath(game()), *h->GameData);
        game().app().quit();
    } else if (message == "no") {
        HideWebView();
    } else if (message == "rateit") {
        call_plugin_manager(game(), "RateUS");
    } else if (is_store_identifier(message)) {
        open_store_page(message);
    } else {
        // The page's text can have any length, so the log gets at most its first 80 bytes and
        // "...".
        log().errorf("Exit page: the answer \"{}\" is not a store identifier; ignored",
                     message.size() > 80 ? message.substr(0, 80) + "..." : message);
    }
}

void QuillonLibHandler_Quillon::OnShareAppNotFound(const std::string& package) {
    static constexpr std::pair<std::string_view, std::string_view> kToasts[] = {
        {"com.facebook.katana", "Facebook App Not Installed"},
        {"com.whatsapp", "WhatsApp  Not Installed"},
        {"com.twitter.android", "Twitter App Not Installed"},
        {"com.instagram.android", "Instagram App Not Installed"},
    };
    // A package outside the table shows no toast.
    for (const auto& [pkg, toast] : kToasts) {
        if (package == pkg) ShowToast(std::string(toast));
    }
}

void QuillonLibHandler_Quillon::open_store_page(std::string_view id) {
    // Encoding keeps the text inside the id parameter: "a&b" becomes "a%26b". A plain identifier
    // such as "com.game_1" passes unchanged.
    game().app().open_url(std::string(kStoreDetails) + percent_encode(id));
}

}  // namespace mr::game
