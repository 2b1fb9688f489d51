#pragma once
// Page reports: the screens and moments of play the player reaches, as named events.
//
// AnalyticsHandler_Quillon is the one fan-out point. Every SetReachedPage turns its page
// into an event name (a Page member's name, or the text itself) and hands it, with the
// level number when there is one, to the four sink handlers of the service object in a
// fixed order: CrashlyticsHandler_Quillon, FacebookHandler_Quillon,
// PlatformAnalyticsHandler_Quillon, GameAnalytics_Handler_Quillon. A sink that is not on
// the service object is skipped (logged at info level); the others still report.
//
// Nothing leaves the machine: every sink writes one JSON line per event to
// "analytics.jsonl" in the data folder and tells the listeners of AnalyticsLines (the
// headless runner's trace). The line's fields:
//   sink        the handler's type name
//   type        "custom_event", "app_event" or "design_event"
//   name        the event name
//   attributes  custom events of the crash reporter: text values
//   parameters  app events and the platform's custom events: integer values
//   value_to_sum  app events: always 1
//   value       design events with a level: the level as a float

#include <optional>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/listeners.h"
#include "services/facebook_handler.h"

namespace mr {
class ComponentTypes;
}

namespace mr::game {

/// Where the sinks' lines go besides the file: one JSON object per event, per game.
struct AnalyticsLines {
    Listeners<const std::string&> listeners;
};
/// Listens to every analytics line of `game`.
Subscription on_analytics_line(Game& game, std::function<void(const std::string&)> listener);

class AnalyticsHandler_Quillon final : public Component {
public:
    enum class Page {
        Menu_Page = 0,
        Game_Page = 1,
        Level_Completed = 2,
        Level_Failed = 3,
        Pause_To_Home = 4,
        Revive_Clicked = 5,
        Revive_Success = 6,
        QuillonAd_Clicked = 7,
        None = 8,
    };
    /// The member's name ("Level_Completed"); nullopt for a number outside the enumeration.
    static std::optional<std::string_view> page_name(Page page);

    static AnalyticsHandler_Quillon* Instance(Game& game);

    /// Kept for the scenes that read it; the operations below do not change it.
    Page ReachedPage = Page::None;

    AnalyticsHandler_Quillon();
    void awake() override;

    void SetReachedPage(Page page);
    void SetReachedPage(const std::string& page);
    void SetReachedPage(Page page, int levelNo);
    void SetReachedPage(const std::string& page, int levelNo);

private:
    void report(std::string_view name, std::optional<int> level);
};

/// Crash reporter's custom events (text attributes).
class CrashlyticsHandler_Quillon final : public Component {
public:
    /// The key and value of the one attribute of an event without a level.
    static constexpr std::string_view kPlaceholder = "reached";
    static CrashlyticsHandler_Quillon* Instance(Game& game);
    void awake() override;
    void TrackCustomEvent(std::string_view name);
    void TrackCustomEvent(std::string_view name, int level);
};

/// The platform's own analytics: custom events with integer parameters.
class PlatformAnalyticsHandler_Quillon final : public Component {
public:
    static PlatformAnalyticsHandler_Quillon* Instance(Game& game);
    void awake() override;
    void TrackEvent(std::string_view name);
    void TrackEvent(std::string_view name, int level);
};

/// Design events, with the level as a float value.
class GameAnalytics_Handler_Quillon final : public Component {
public:
    static GameAnalytics_Handler_Quillon* Instance(Game& game);
    void awake() override;
    /// Starts the library (the local file needs no set-up).
    void start() override;
    bool IsStarted() const { return started_; }
    void TrackCustomEvent(std::string_view name);
    void TrackCustomEvent(std::string_view name, int level);

private:
    bool started_ = false;
};

/// Registers the component types of the page reports and the house ad.
void register_house_components(ComponentTypes& types);

}  // namespace mr::game
