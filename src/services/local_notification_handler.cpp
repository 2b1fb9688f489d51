/*
 * Schedules reminders when the game is paused and cancels them when it resumes. The two halves
 * meet in one preference string: ScheduleNotifications() appends each id to it, and
 * CancelNotifications() splits it, cancels the ids and empties it. ScheduleNotification() sends a
 * single reminder without touching that string.
 */
#include "services/local_notification_handler.h"

#include <charconv>

#include "frontend/screen_language.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/text_table.h"
#include "services/instance.h"
#include "services/quillon_lib_handler.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr std::int32_t kFirstNotificationId = 1000;
}

LocalNotificationHandler_Quillon* LocalNotificationHandler_Quillon::Instance(Game& game) {
    return instance_of<LocalNotificationHandler_Quillon>(game);
}

void LocalNotificationHandler_Quillon::load(FieldReader& r) {
    r.read("notificationTexts", notificationTexts);
}

void LocalNotificationHandler_Quillon::awake() {
    set_instance(game(), *this);
}

void LocalNotificationHandler_Quillon::on_application_pause(bool paused) {
    if (!QuillonLibHandler_Quillon::Instance(game()) || notificationTexts.empty()) return;
    if (paused)
        ScheduleNotifications();
    else
        CancelNotifications();
}

void LocalNotificationHandler_Quillon::ScheduleNotifications() {
    auto* bridge = QuillonLibHandler_Quillon::Instance(game());
    const auto count = static_cast<std::int32_t>(notificationTexts.size());
    // Counting from 1 puts the first reminder a day away: i = 1 gives id 1001 after 86,400,000 ms.
    for (std::int32_t i = 1; i <= count; ++i) {
        notificationId = kFirstNotificationId + i;
        // Appends to the stored list instead of replacing it, so ids from an earlier pause stay
        // cancellable. Two texts on an empty list give "1001#1002#". The list is saved before the
        // bridge is called, so an id is on record before its reminder exists.
        notificationString =
            prefs().get_string(keys::kNotificationIds) + std::to_string(notificationId) + "#";
        prefs().set_string(keys::kNotificationIds, notificationString);
        // Drawn anew for each day, so a text may repeat. The index must stay below count.
        const auto pick = static_cast<std::size_t>(game().random().range(0, count));
        if (bridge)
            bridge->SetLocalNotification(notificationId, DaysToMilliSeconds(i),
                                         localized(notificationTexts[pick]));
    }
}

void LocalNotificationHandler_Quillon::CancelNotifications() {
    const std::string ids = prefs().get_string(keys::kNotificationIds);
    auto* bridge = QuillonLibHandler_Quillon::Instance(game());
    std::size_t start = 0;
    // For "1001#1002#" the pieces are "1001", "1002" and an empty one after the last "#", which is
    // skipped; start then passes the size and the loop ends.
    while (start <= ids.size()) {
        std::size_t end = ids.find('#', start);
        if (end == std::string::npos) end = ids.size();
        const std::string_view piece(ids.data() + start, end - start);
        std::int32_t id = 0;
        const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
        // Pieces that are not whole numbers within 32 bits are skipped.
        if (ec == std::errc() && ptr == piece.data() + piece.size() && !piece.empty() && id >= 1 &&
            bridge)
            bridge->CancelNotification(id);
        start = end + 1;
    }
    prefs().set_string(keys::kNotificationIds, "");
}

void LocalNotificationHandler_Quillon::ScheduleNotification(std::int32_t days,
                                                            const std::string& text) {
    // The id is currentNotification, and it is not added to the list that CancelNotifications()
    // works from.
    if (auto* bridge = QuillonLibHandler_Quillon::Instance(game()))
        bridge->SetLocalNotification(currentNotification, DaysToMilliSeconds(days),
                                     localized(text));
}

std::string LocalNotificationHandler_Quillon::localized(const std::string& text) {
    const TextTable& table = text_table(game());
    if (!table.has_key(text)) return text;
    const int language = screen_language(game()).value_or(language::kEnglish);
    // Languages count from 1 and columns from 0, so language 3 reads column 2; anything below 1
    // reads column 0.
    const std::size_t index = language >= 1 ? static_cast<std::size_t>(language - 1) : 0;
    // An empty translation counts as missing and falls back to column 0, then to the key itself.
    if (const std::string* t = table.find(text, index); t && !t->empty()) return *t;
    if (const std::string* t = table.find(text, 0)) return *t;
    return text;
}

}  // namespace mr::game
