/*
 * Ties libnotify's process-wide setup and teardown to one object's lifetime and sends
 * notifications through it, reporting a failure as text.
 */
#include "app/desktop/desktop_notifications.h"

#include <libnotify/notify.h>

namespace mr::desktop {

DesktopNotifications::DesktopNotifications(const std::string& app_name) {
    ready_ = notify_init(app_name.c_str());
}

DesktopNotifications::~DesktopNotifications() {
    if (ready_) notify_uninit();
}

bool DesktopNotifications::show(const std::string& title, const std::string& text,
                                std::string& error) {
    if (!ready_) {
        error = "no notification service";
        return false;
    }
    NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), "morning-route");
    // Has to start null: GLib sets it only on failure, and its message must be copied out before
    // it is freed.
    GError* e = nullptr;
    const bool ok = notify_notification_show(n, &e);
    if (!ok) error = e && e->message ? e->message : "the notification service refused it";
    if (e) g_error_free(e);
    g_object_unref(G_OBJECT(n));
    return ok;
}

}  // namespace mr::desktop
