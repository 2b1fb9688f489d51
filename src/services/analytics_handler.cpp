/*
 * Turns a reached page into a named event and writes it once for each sink present. The
 * SetReachedPage overloads and the bound by-name operation all end in report(), which looks up the
 * four sinks and passes on the name with an optional level. Each sink builds its JSON from
 * event(), adds its own fields and calls write_line(), which appends to the file and then tells
 * the listeners. Handlers announce themselves with set_instance() in awake(), and report() asks
 * for them afresh for each event. The Facebook sink alone also waits for its Initialize().
 */
#include "services/analytics_handler.h"

#include <array>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/component_types.h"
#include "platform/game.h"
#include "services/instance.h"
#include "services/quillon_ad_handler.h"

namespace mr::game {

namespace {
constexpr std::string_view kFileName = "analytics.jsonl";

// Indexed by the numeric value of Page, so the order must match the enumeration. A Page member
// added without a name here is refused by page_name() and reported as an error.
constexpr std::array<std::string_view, 9> kPageNames = {
    "Menu_Page",      "Game_Page",      "Level_Completed",   "Level_Failed", "Pause_To_Home",
    "Revive_Clicked", "Revive_Success", "QuillonAd_Clicked", "None",
};

std::string dump(const nlohmann::json& j) {
    // An indent of -1 keeps the whole object on one line, which the one-event-per-line file
    // depends on. The replace handler substitutes invalid UTF-8 in a name; the default handler
    // would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One line to the file in the data folder and to the listeners.
void write_line(Game& game, const nlohmann::json& event) {
    const std::string line = dump(event);
    const std::filesystem::path file = game.app().persistent_data_path() / kFileName;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line << '\n';
    // Pushes the buffered bytes out first, so that the check below sees a failed write as well as
    // a failed open.
    out.flush();
    if (!out) game.log().errorf("Analytics: could not write to {}", file.string());
    // Listeners get the line even when the file could not be written.
    game.shared<AnalyticsLines>().listeners.notify(line);
}

nlohmann::json event(std::string_view sink, std::string_view type, std::string_view name) {
    return nlohmann::json{{"sink", sink}, {"type", type}, {"name", name}};
}

// The text form of the by-name operation: "NAME" or "NAME:LEVEL".
void report_text(AnalyticsHandler_Quillon& h, const std::string& text) {
    // The last colon splits the text, so a name may hold colons itself: "A:B:12" becomes page
    // "A:B" with level 12.
    const auto colon = text.rfind(':');
    // The part after the colon must be one to nine digits. Nine digits reach at most 999999999,
    // which fits an int, so std::stoi cannot overflow. Text that fails the test, such as "Shop:"
    // or "Shop:-3", is reported whole as the name.
    if (colon != std::string::npos && colon + 1 < text.size() &&
        text.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
        text.size() - colon - 1 <= 9) {
        h.SetReachedPage(text.substr(0, colon), std::stoi(text.substr(colon + 1)));
        return;
    }
    h.SetReachedPage(text);
}
}  // namespace

Subscription on_analytics_line(Game& game, std::function<void(const std::string&)> listener) {
    // This is the same per-game list that write_line() notifies.
    return game.shared<AnalyticsLines>().listeners.subscribe(std::move(listener));
}

// --- AnalyticsHandler_Quillon ---------------------------------------------------------

std::optional<std::string_view> AnalyticsHandler_Quillon::page_name(Page page) {
    const auto i = static_cast<int>(page);
    // The bound operation casts whatever integer it receives to Page, so the range is checked here
    // before the array is indexed.
    if (i < 0 || i >= static_cast<int>(kPageNames.size())) return std::nullopt;
    return kPageNames[static_cast<std::size_t>(i)];
}

AnalyticsHandler_Quillon* AnalyticsHandler_Quillon::Instance(Game& game) {
    return instance_of<AnalyticsHandler_Quillon>(game);
}

AnalyticsHandler_Quillon::AnalyticsHandler_Quillon() {
    // A number is a Page member; a text is the page itself, "NAME:LEVEL" with a level.
    bind("SetReachedPage", [this](const Value& v) {
        if (const auto* text = std::get_if<std::string>(&v)) {
            report_text(*this, *text);
        } else {
            SetReachedPage(static_cast<Page>(value_int(v)));
        }
    });
}

void AnalyticsHandler_Quillon::awake() {
    set_instance(game(), *this);
}

void AnalyticsHandler_Quillon::SetReachedPage(Page page) {
    if (const auto name = page_name(page)) {
        report(*name, std::nullopt);
    } else {
        log().errorf("Analytics: page number {} is not a page; nothing reported",
                     static_cast<int>(page));
    }
}

// Text is not compared with the page names; it becomes the event name as it stands.
void AnalyticsHandler_Quillon::SetReachedPage(const std::string& page) {
    report(page, std::nullopt);
}

void AnalyticsHandler_Quillon::SetReachedPage(Page page, int levelNo) {
    if (const auto name = page_name(page)) {
        report(*name, levelNo);
    } else {
        log().errorf("Analytics: page number {} is not a page; nothing reported",
                     static_cast<int>(page));
    }
}

void AnalyticsHandler_Quillon::SetReachedPage(const std::string& page, int levelNo) {
    report(page, levelNo);
}

// The level is tested for presence, not for its value, so level 0 is still reported as a level. A
// sink that is absent is logged and the next one is tried.
void AnalyticsHandler_Quillon::report(std::string_view name, std::optional<int> level) {
    Game& g = game();
    const auto missing = [this](std::string_view sink) {
        log().infof("Analytics: no {} on the service object; skipped", sink);
    };
    if (auto* s = CrashlyticsHandler_Quillon::Instance(g)) {
        level ? s->TrackCustomEvent(name, *level) : s->TrackCustomEvent(name);
    } else {
        missing("CrashlyticsHandler_Quillon");
    }
    if (auto* s = FacebookHandler_Quillon::Instance(g)) {
        level ? s->LogEvent(name, *level) : s->LogEvent(name);
    } else {
        missing("FacebookHandler_Quillon");
    }
    if (auto* s = PlatformAnalyticsHandler_Quillon::Instance(g)) {
        level ? s->TrackEvent(name, *level) : s->TrackEvent(name);
    } else {
        missing("PlatformAnalyticsHandler_Quillon");
    }
    if (auto* s = GameAnalytics_Handler_Quillon::Instance(g)) {
        level ? s->TrackCustomEvent(name, *level) : s->TrackCustomEvent(name);
    } else {
        missing("GameAnalytics_Handler_Quillon");
    }
}

// --- the sinks ---------------------------------------------------------------------------

CrashlyticsHandler_Quillon* CrashlyticsHandler_Quillon::Instance(Game& game) {
    return instance_of<CrashlyticsHandler_Quillon>(game);
}
void CrashlyticsHandler_Quillon::awake() {
    set_instance(game(), *this);
}
void CrashlyticsHandler_Quillon::TrackCustomEvent(std::string_view name) {
    nlohmann::json e = event("CrashlyticsHandler_Quillon", "custom_event", name);
    e["attributes"] = {{kPlaceholder, kPlaceholder}};
    write_line(game(), e);
}
void CrashlyticsHandler_Quillon::TrackCustomEvent(std::string_view name, int level) {
    nlohmann::json e = event("CrashlyticsHandler_Quillon", "custom_event", name);
    // The event name becomes the key and the level its text: "Level_Completed" with 12 gives
    // {"Level_Completed": "12"}.
    e["attributes"] = {{name, std::to_string(level)}};
    write_line(game(), e);
}

void FacebookHandler_Quillon::LogEvent(std::string_view name) {
    // Events that arrive before Initialize() are dropped, not kept for later.
    if (!initialized_) return;
    nlohmann::json e = event("FacebookHandler_Quillon", "app_event", name);
    e["value_to_sum"] = 1;
    e["parameters"] = nlohmann::json::object();
    write_line(game(), e);
}
void FacebookHandler_Quillon::LogEvent(std::string_view name, int level) {
    if (!initialized_) return;
    nlohmann::json e = event("FacebookHandler_Quillon", "app_event", name);
    e["value_to_sum"] = 1;
    // The level stays a number here, unlike the text attribute of the crash reporter.
    e["parameters"] = {{name, level}};
    write_line(game(), e);
}

PlatformAnalyticsHandler_Quillon* PlatformAnalyticsHandler_Quillon::Instance(Game& game) {
    return instance_of<PlatformAnalyticsHandler_Quillon>(game);
}
void PlatformAnalyticsHandler_Quillon::awake() {
    set_instance(game(), *this);
}
void PlatformAnalyticsHandler_Quillon::TrackEvent(std::string_view name) {
    write_line(game(), event("PlatformAnalyticsHandler_Quillon", "custom_event", name));
}
void PlatformAnalyticsHandler_Quillon::TrackEvent(std::string_view name, int level) {
    nlohmann::json e = event("PlatformAnalyticsHandler_Quillon", "custom_event", name);
    e["parameters"] = {{name, level}};
    write_line(game(), e);
}

GameAnalytics_Handler_Quillon* GameAnalytics_Handler_Quillon::Instance(Game& game) {
    return instance_of<GameAnalytics_Handler_Quillon>(game);
}
void GameAnalytics_Handler_Quillon::awake() {
    set_instance(game(), *this);
}
void GameAnalytics_Handler_Quillon::start() {
    // Read through IsStarted(); the design events below are written whether or not it is set.
    started_ = true;
}
void GameAnalytics_Handler_Quillon::TrackCustomEvent(std::string_view name) {
    write_line(game(), event("GameAnalytics_Handler_Quillon", "design_event", name));
}
void GameAnalytics_Handler_Quillon::TrackCustomEvent(std::string_view name, int level) {
    nlohmann::json e = event("GameAnalytics_Handler_Quillon", "design_event", name);
    // As a float, level 12 is written as 12.0. Whole numbers are exact up to 16777216; larger ones
    // may be rounded.
    e["value"] = static_cast<float>(level);
    write_line(game(), e);
}

void register_house_components(ComponentTypes& types) {
    // The sinks are registered under the same text that they write in the "sink" field, so a
    // rename has to touch both places.
    types.add<AnalyticsHandler_Quillon>("AnalyticsHandler_Quillon");
    types.add<CrashlyticsHandler_Quillon>("CrashlyticsHandler_Quillon");
    types.add<FacebookHandler_Quillon>("FacebookHandler_Quillon");
    types.add<PlatformAnalyticsHandler_Quillon>("PlatformAnalyticsHandler_Quillon");
    types.add<GameAnalytics_Handler_Quillon>("GameAnalytics_Handler_Quillon");
    types.add<QuillonAdHandler_Quillon>("QuillonAdHandler_Quillon");
}

}  // namespace mr::game
