/*
 * Stands in for the phone library by drawing toasts, an alert and an exit panel from one overlay
 * prefab. call() picks the action by method name, and the overlay is built the first time a part
 * of it is needed. Button presses arrive through NativeOverlay and press(), and the answers go
 * back through post() to the receiver the game named earlier. update() has to run regularly,
 * because it hides the toast and delivers the scheduled notifications when their time comes.
 */
#include "services/desktop_native_library.h"

#include "frontend/screen_language.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/label_text.h"
#include "platform/text_table.h"
#include "platform/ui.h"

namespace mr::game {

namespace {
constexpr const char* kOverlayFile = "prefabs/native_overlay.json";
constexpr std::string_view kShareTextKey = "ShareText";
// Must stay equal to its row in native_text_key(), or the toast appears untranslated.
constexpr std::string_view kShareCopiedToast =
    "Copied to the clipboard: paste it to share the game";
constexpr std::string_view kToast = "NativeToast", kAlert = "NativeAlert",
                           kExitPanel = "NativeExitPanel";

// A missing argument reads as empty text, so the handlers in call() need no length check of their
// own.
std::string arg(const NativeCall& c, std::size_t i) {
    return i < c.args.size() ? native_arg_text(c.args[i]) : std::string();
}
// Takes either integer width; a missing argument or one of another type counts as 0.
std::int64_t arg_number(const NativeCall& c, std::size_t i) {
    if (i >= c.args.size()) return 0;
    if (const auto* v = std::get_if<std::int32_t>(&c.args[i])) return *v;
    if (const auto* v = std::get_if<std::int64_t>(&c.args[i])) return *v;
    return 0;
}
}  // namespace

std::string_view native_text_key(std::string_view text) {
    // The texts are compared exactly, so each must match what the game sends character for
    // character, including the double space in the WhatsApp row.
    static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
        {"Internet Not Available", "NativeNoInternet"},
        {"Facebook App Not Installed", "NativeFacebookMissing"},
        {"WhatsApp  Not Installed", "NativeWhatsAppMissing"},
        {"Twitter App Not Installed", "NativeTwitterMissing"},
        {"Instagram App Not Installed", "NativeInstagramMissing"},
        {"Do you want to exit?", "NativeExitQuestion"},
        {"Please Update The Game To Latest Version!!!", "NativeUpdateQuestion"},
        {"Yes", "Yes"},
        {"No", "No"},
        {"Update", "NativeUpdate"},
        {"Cancel", "NativeCancel"},
        // Sharing, rating and the store
        {"Please Rate this game", "NativeRateQuestion"},
        {"Rate US", "NativeRateUs"},
        {"Share", "NativeShareButton"},
        {"Copied to the clipboard: paste it to share the game", "NativeShareCopied"},
    };
    for (const auto& [t, key] : kKeys) {
        if (t == text) return key;
    }
    return {};
}

// Each path returns false. That value is the real answer for isAppInstalled; other answers travel
// through post().
bool DesktopNativeLibrary::call(const NativeCall& c) {
    const std::string& m = c.method;
    Log& log = game_.log();
    if (m == "Initilize") {
        receiver_ = arg(c, 0);
    } else if (m == "showMessage") {
        show_text("NativeToastText", arg(c, 0));
        if (GameObject* t = part(kToast)) t->set_active(true);
        // A new toast reuses the same strip and restarts its time: shown at 10.0 it would end at
        // 12.0, but another at 11.5 moves the end to 13.5.
        toast_until_ = game_.time().unscaled_time() + kToastSeconds;
    } else if (m == "showAlertDialog") {
        // A second alert is dropped, not queued, and no answer is posted for it.
        if (alert_shown()) {
            log.infof("Native dialog: one is open; \"{}\" is not shown", arg(c, 1));
            return false;
        }
        show_text("NativeAlertMessage", arg(c, 1));
        show_text("NativeAlertYesText", arg(c, 2));
        show_text("NativeAlertNoText", arg(c, 3));
        if (GameObject* a = part(kAlert)) a->set_active(true);
    } else if (m == "showWebView" && !c.args.empty()) {
        page_address_ = arg(c, 0);
        // With arguments the call only prepares the page; the call without arguments, handled
        // below, shows the panel. The receiver from Initilize stays when no second argument is
        // given.
        receiver_ = c.args.size() > 1 ? arg(c, 1) : receiver_;
        log.infof("Exit page: {} is not fetched on the desktop; the exit panel stands in for it",
                  page_address_);
    } else if (m == "showWebView") {
        if (GameObject* p = part(kExitPanel)) {
            // Done at each showing, so a language changed since the last time is picked up.
            localize(*p);
            p->set_active(true);
        }
    } else if (m == "hideWebView") {
        if (GameObject* p = overlay() ? part(kExitPanel) : nullptr) p->set_active(false);
    } else if (m == "isAppInstalled") {
        return false;
    } else if (m == "nativeShare") {
        post("OnShareAppNotFound", arg(c, 0));
    } else if (m == "SetNotification") {
        // The delay is in milliseconds: 1500 asked for at 10.0 is due at 11.5.
        const double due =
            game_.time().unscaled_time() + static_cast<double>(arg_number(c, 1)) / 1000.0;
        scheduled_.push_back(
            {static_cast<std::int32_t>(arg_number(c, 0)), due, arg(c, 2), arg(c, 3)});
    } else if (m == "CancelNotification") {
        const auto id = static_cast<std::int32_t>(arg_number(c, 0));
        // SetNotification does not replace an entry with the same id, so this may remove several.
        std::erase_if(scheduled_, [&](const Notification& n) { return n.id == id; });
    } else if (m == "nativeIntentShare") {
        share_to_clipboard(arg(c, 0));
    } else if (m == "createNotificationChannel" || m == "showLoading" || m == "dismissLoading" ||
               m == "hideIcon" || m == "unHideIcon") {
        log.infof("Native {}: recorded (nothing to do on the desktop)", m);
    } else {
        log.errorf("Native library: no method {}", m);
    }
    return false;
}

void DesktopNativeLibrary::share_to_clipboard(const std::string& link) {
    // No share sheet on the desktop: the invitation and the link go to the clipboard, for
    // the player to paste where they like, and a toast says so.
    const TextTable& table = text_table(game_);
    std::string invitation = table.text(kShareTextKey, language_index());
    // Falls back to the first language when the player's has no invitation; if that is empty too,
    // the link is copied alone.
    if (invitation.empty()) invitation = table.text(kShareTextKey, 0);
    game_.app().set_clipboard_text(invitation.empty() ? link : invitation + "\n" + link);
    game_.log().info("Sharing: the invitation and the link are on the clipboard");
    show_text("NativeToastText", kShareCopiedToast);
    if (GameObject* t = part(kToast)) t->set_active(true);
    toast_until_ = game_.time().unscaled_time() + kToastSeconds;
}

void DesktopNativeLibrary::update() {
    // Zero means no toast is waiting to be hidden; resetting it makes the hiding happen once.
    if (toast_until_ > 0 && game_.time().unscaled_time() >= toast_until_) {
        toast_until_ = 0;
        if (GameObject* t = part(kToast)) t->set_active(false);
    }
    const double now = game_.time().unscaled_time();
    std::vector<Notification> due;
    // Due entries are moved out before any notifier runs, so a notifier that schedules or cancels
    // cannot disturb this loop. They are shown in the order they were scheduled, not by due time.
    std::erase_if(scheduled_, [&](const Notification& n) {
        if (n.due > now) return false;
        due.push_back(n);
        return true;
    });
    for (const Notification& n : due) {
        if (port() && port()->desktop_notifier()) {
            port()->desktop_notifier()(n.title, n.text);
            game_.log().infof("Notification {} shown on the desktop", n.id);
        } else {
            game_.log().infof("Notification {} is due: \"{}\" (recorded; no desktop notifications)",
                              n.id, n.text);
        }
    }
}

bool DesktopNativeLibrary::answer_alert(std::string_view answer) {
    if (!alert_shown()) return false;
    // Hidden before the answer is posted, so that an alert opened in response is not refused as a
    // second one.
    if (GameObject* a = part(kAlert)) a->set_active(false);
    post("AlertCallback", std::string(answer));
    return true;
}

bool DesktopNativeLibrary::answer_page(std::string_view text) {
    if (!page_shown()) return false;
    // The panel stays up after answering; hideWebView is what hides it.
    post("WebViewCallback", std::string(text));
    return true;
}

// Names not listed are ignored, as are presses whose alert or panel is hidden.
void DesktopNativeLibrary::press(std::string_view button) {
    if (button == "NativeAlertYes")
        answer_alert("yes");
    else if (button == "NativeAlertNo")
        answer_alert("no");
    else if (button == "ExitPageClose")
        answer_page("close");
    else if (button == "ExitPageNo")
        answer_page("no");
    else if (button == "ExitPageRateIt")
        answer_page("rateit");
}

bool DesktopNativeLibrary::toast_shown() const {
    // Reads overlay_ directly instead of calling overlay(), so that merely asking does not load
    // the prefab.
    GameObject* o = overlay_.get();
    GameObject* t = o ? o->find_descendant(kToast) : nullptr;
    return t && t->active_self();
}
bool DesktopNativeLibrary::alert_shown() const {
    GameObject* o = overlay_.get();
    GameObject* a = o ? o->find_descendant(kAlert) : nullptr;
    return a && a->active_self();
}
bool DesktopNativeLibrary::page_shown() const {
    GameObject* o = overlay_.get();
    GameObject* p = o ? o->find_descendant(kExitPanel) : nullptr;
    return p && p->active_self();
}

// Returns the overlay, loading it when there is none yet. A failure is not remembered, so the next
// request tries again; callers must accept null.
GameObject* DesktopNativeLibrary::overlay() {
    if (GameObject* o = overlay_.get()) return o;
    SceneFileLoader loader(game_);
    if (!loader.load_file(kOverlayFile)) {
        game_.log().errorf("Native stand-in: {} could not be built; nothing is shown",
                           kOverlayFile);
        return nullptr;
    }
    GameObject* o = game_.find_any("NativeOverlay");
    if (!o) return nullptr;
    // The reference is kept for later calls, so the overlay has to outlive the scene it was loaded
    // in.
    o->dont_destroy_on_load();
    overlay_ = Ref<GameObject>(o);
    return o;
}

GameObject* DesktopNativeLibrary::part(std::string_view name) {
    GameObject* o = overlay();
    return o ? o->find_descendant(name) : nullptr;
}

void DesktopNativeLibrary::show_text(std::string_view label_object, std::string_view text) {
    GameObject* o = overlay();
    GameObject* holder = o ? o->find_descendant(label_object) : nullptr;
    Label* label = holder ? holder->get_component<Label>() : nullptr;
    if (!label) return;
    // The label is reused for different texts, so an unknown text must clear the key left by the
    // previous one. It then stays as written, without translation.
    label->key = std::string(native_text_key(text));
    label->text = std::string(text);
    if (label->key.empty()) return;
    apply_language(*label, text_table(game_), language_index());
}

std::size_t DesktopNativeLibrary::language_index() const {
    // Languages count from 1 and table columns from 0: language 3 reads column 2, and no stored
    // language reads column 0.
    return static_cast<std::size_t>(screen_language(game_).value_or(1) - 1);
}

void DesktopNativeLibrary::localize(GameObject& panel) {
    const TextTable& table = text_table(game_);
    for (Label* label : panel.get_components_in_children<Label>(true)) {
        // Labels without a key keep the text they have.
        if (!label->key.empty()) apply_language(*label, table, language_index());
    }
}

void DesktopNativeLibrary::post(std::string method, std::string argument) {
    // Without a port the answer is dropped.
    if (port()) port()->post({receiver_, std::move(method), std::move(argument)});
}

NativeOverlay::NativeOverlay() {
    bind("OnNativeButton", [this](const Value& v) {
        // The port may hold another library; the press is then ignored.
        if (auto* lib = dynamic_cast<DesktopNativeLibrary*>(native_port(game()).library()))
            lib->press(value_text(v));
    });
}

}  // namespace mr::game
