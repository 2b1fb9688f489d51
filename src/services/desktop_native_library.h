#pragma once
// The desktop's stand-in for the studio's phone library, in the game's own interface:
//
//   showMessage          a toast: a strip with the text at the foot of the screen, ~2 s
//   showAlertDialog      a modal with the message and two buttons answering "yes" / "no"
//                        (one at a time)
//   showWebView(address) the exit page is never fetched (its address is logged); the exit
//   showWebView, hide..  panel stands in for it, answering "close", "no", "rateit"
//   isAppInstalled       false: no phone apps on the desktop
//   nativeShare          the target app is not installed: answers OnShareAppNotFound
//   nativeIntentShare    the invitation ("ShareText") and the link go to the clipboard, and a
//                        toast says so
//   SetNotification      kept until due, then shown through the desktop's notification
//                        service when the front end gives one (set_desktop_notifier),
//                        recorded in the log otherwise; CancelNotification drops it
//   the others           recorded in the log
//
// Texts the game sends that are rows of the text table (its toasts, its dialogs) are shown
// in the player's language; other texts (from configuration) as they stand.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"
#include "services/native_library.h"

namespace mr {
class Game;
class GameObject;
class Label;
}  // namespace mr

namespace mr::game {

/// How long a toast stays, in seconds of unscaled time.
inline constexpr double kToastSeconds = 2.0;

/// The text table key the game's native texts are shown by, or "" for a text that is none.
std::string_view native_text_key(std::string_view text);

class DesktopNativeLibrary final : public NativeLibrary {
public:
    explicit DesktopNativeLibrary(Game& game) : game_(game) {}
    bool call(const NativeCall& call) override;
    void update() override;

    /// Answers the open alert as its button would; false when none is open.
    bool answer_alert(std::string_view answer);
    /// The exit panel answers `text` (the page's answer); false while it is hidden.
    bool answer_page(std::string_view text);
    /// A press on one of the overlay's buttons.
    void press(std::string_view button);

    bool toast_shown() const;
    bool alert_shown() const;
    bool page_shown() const;
    /// The address the exit page would load ("" before showWebView with one).
    const std::string& page_address() const { return page_address_; }

    /// A scheduled notification.
    struct Notification {
        std::int32_t id = 0;
        double due = 0;  ///< unscaled game time
        std::string title, text;
    };
    const std::vector<Notification>& scheduled() const { return scheduled_; }

private:
    GameObject* overlay();
    GameObject* part(std::string_view name);
    void show_text(std::string_view label_object, std::string_view text);
    /// Writes the player's language into the keyed labels of `panel`.
    void localize(GameObject& panel);
    std::size_t language_index() const;
    void post(std::string method, std::string argument);
    void share_to_clipboard(const std::string& link);

    Game& game_;
    Ref<GameObject> overlay_;
    std::string receiver_;
    std::string page_address_;
    double toast_until_ = 0;
    std::vector<Notification> scheduled_;
};

/// The overlay's buttons call OnNativeButton with their name.
class NativeOverlay final : public Component {
public:
    NativeOverlay();
};

}  // namespace mr::game
