#pragma once
// Notifications through the desktop's notification service (libnotify), for the game's
// reminders that fall due while it runs.

#include <string>

namespace mr::desktop {

class DesktopNotifications {
public:
    /// Connects to the notification service as `app_name`; ready() tells whether it could.
    explicit DesktopNotifications(const std::string& app_name);
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    bool ready() const { return ready_; }
    /// Shows one notification; false (with `error` set) when the service refused it.
    bool show(const std::string& title, const std::string& text, std::string& error);

private:
    bool ready_ = false;
};

}  // namespace mr::desktop
