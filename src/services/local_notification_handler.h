#pragma once
// Reminders while the game is away: on every pause one local notification per text, one a
// day (ids 1000 + i, i days later), their ids kept in "NotificationIds" (each followed by
// "#"); on every resume, and when the bridge starts, all of them cancelled. Works only while
// the bridge is there and texts are set.
//
// The texts are keys of the text table, written in the player's language when scheduled
// (a text that is no key is sent as it stands).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

class LocalNotificationHandler_Quillon final : public Component {
public:
    static LocalNotificationHandler_Quillon* Instance(Game& game);

    /// The messages (scene-set): keys of the text table.
    std::vector<std::string> notificationTexts;
    /// The id list being built.
    std::string notificationString;
    /// The id of the notification being scheduled.
    std::int32_t notificationId = 0;
    /// The id ScheduleNotification uses.
    std::int32_t currentNotification = 0;

    static constexpr std::int64_t SecondsToMilliSeconds(std::int64_t s) { return s * 1000; }
    static constexpr std::int64_t MinutesToSeconds(std::int64_t m) { return m * 60; }
    static constexpr std::int64_t HoursToMinutes(std::int64_t h) { return h * 60; }
    static constexpr std::int64_t DaysToHours(std::int64_t d) { return d * 24; }
    static constexpr std::int64_t HoursToMilliSeconds(std::int64_t h) { return h * 3'600'000; }
    /// In 64 bits: 25 days are more milliseconds than 32 bits hold.
    static constexpr std::int64_t DaysToMilliSeconds(std::int64_t d) { return d * 86'400'000; }

    void load(FieldReader& r);
    void awake() override;
    void on_application_pause(bool paused) override;

    void ScheduleNotifications();
    void CancelNotifications();
    void ScheduleNotification(std::int32_t days, const std::string& text);

private:
    std::string localized(const std::string& text);
};

}  // namespace mr::game
