#pragma once
// The bridge to the studio's phone library, on the service object "PluginManager": toasts,
// the loading indicator, native alert dialogs and their answers, sharing into an app, the
// exit page on the back key, and local notifications. It is the only caller of the
// library (through the NativeBridgePort) and the receiver of its answers, which it hands
// to "PluginManager" as by-name messages once per frame on the main thread.
//
// Answers are taken with care, as they come from outside the game: an answer while no
// dialog is open, or one that is neither "yes" nor "no", does nothing; a page's answer that
// is not "close", "no" or "rateit" opens the store page only for a well-formed store
// identifier (see is_store_identifier).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "services/native_library.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// Which dialog the next answer belongs to.
enum class NativeDialogType : std::int32_t {
    EXITPAGE = 0,
    PROMOPAGE = 1,
    SHAREPOPUP = 2,
    RATEPOPUP = 3,
    UPDATEPOPUP = 4,
    NONE = 5,
};

/// Where a share goes.
enum class NativeShare : std::int32_t {
    FACEBOOK = 0,
    TWITTER = 1,
    WHATSAPP = 2,
    INSTAGRAM = 3,
    COMMON = 4
};

/// A store identifier: segments of letters, digits and "_" joined by single dots, at most
/// 255 characters ("com.example.game").
bool is_store_identifier(std::string_view text);
/// `text` with every byte but letters, digits and "-._~" written as %XX.
std::string percent_encode(std::string_view text);
/// The processor family from a machine name: up to its first three characters, upper-cased
/// ("x86_64" -> "X86", "armv7l" -> "ARM", "aarch64" -> "AAR").
std::string architecture_family(std::string_view machine);
/// The store's web page of application `app_id`.
std::string store_web_page(std::string_view app_id);

class QuillonLibHandler_Quillon final : public Component {
public:
    /// The running game's instance, or null.
    static QuillonLibHandler_Quillon* Instance(Game& game);

    bool isWebViewShown = false;
    NativeDialogType nativeDialogType = NativeDialogType::NONE;
    /// Portrait game: the exit page's portrait address (scene-set).
    bool isPotraitGame = false;

    // Settings (scene-set): what the library is told about the game.
    /// The library's class on the phone.
    std::string nativeClassName = "com.quillon.nativefunctionalities.MainActivity";
    /// The application's product name: the title of dialogs and notifications.
    std::string productName = "Morning Route";
    /// The notification channel.
    std::string channelName = "channel name", channelDescription = "channel_description",
                channelId = "channel_id";
    /// Resource names of the notification icons.
    std::string largeIconName = "notification_icon_large",
                smallIconName = "notification_icon_small";

    QuillonLibHandler_Quillon();
    void load(FieldReader& r);
    void awake() override;
    void start() override;
    /// Hands the library's answers to "PluginManager"; the back key.
    void update() override;
    void on_application_pause(bool paused) override;
    void on_application_quit() override;

    // --- calls into the library ------------------------------------------------------
    void ShowToast(const std::string& message);
    void ShowLoading();
    void DismissLoading();
    void NativeSharing(NativeShare kind);
    void LoadWebView();
    void ShowWebView();
    void HideWebView();
    void ShowAlertDialog(const std::string& message, const std::string& yes, const std::string& no,
                         NativeDialogType kind);
    bool IsGameAlreadyInstalled(const std::string& package);
    std::string GetArchitecture() const;
    void SetLocalNotification(std::int32_t id, std::int64_t delay_ms, const std::string& text);
    void CancelNotification(std::int32_t id);
    void CreateNotificationChannel(const std::string& name, const std::string& description,
                                   const std::string& id);
    void HideIcon(std::int32_t a, std::int32_t b);
    void UnHideIcon();

    // --- answers from the library ---------------------------------------------------
    void AlertCallback(const std::string& answer);
    void WebViewCallback(const std::string& message);
    void OnShareAppNotFound(const std::string& package);

    /// True while a native alert waits for its answer.
    bool alert_open() const { return alert_open_; }

private:
    bool call(std::string method, std::vector<NativeArg> args = {});
    void on_back_key();
    void open_store_page(std::string_view id);
    bool alert_open_ = false;
};

}  // namespace mr::game
