#include "results/rate_pop.h"

#include <charconv>
#include <optional>
#include <string>
#include <variant>

#include "platform/component_types.h"
#include "platform/game.h"
#include "results/level_complete.h"
#include "state/keys.h"
#include "state/service_calls.h"

namespace mr::game {

namespace {

/// From this many stars the player is sent to the store page.
constexpr std::int32_t kStoreFrom = 3;
/// Seconds between opening the store page and going on.
constexpr double kGonextDelay = 1.0;
constexpr std::string_view kRateUS = "RateUS";

// A star number from a button (its argument text) or a call (a number).
std::optional<int> star_number(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        int n = 0;
        const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
        if (ec != std::errc() || end != s->data() + s->size()) return std::nullopt;
        return n;
    }
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    return value_int(v);
}

}  // namespace

RatePop::RatePop() {
    bind("SelectStar", [this](const Value& v) {
        if (const std::optional<int> n = star_number(v))
            SelectStar(*n);
        else
            log().errorf("SelectStar: \"{}\" is no star number", value_text(v));
    });
    bind("ClickOKBtn", [this] { ClickOKBtn(); });
    bind("Gonext", [this] { Gonext(); });
}

void RatePop::load(FieldReader& r) {
    r.refs("stars", stars);
}

void RatePop::SelectStar(int number) {
    const int count = static_cast<int>(stars.size());
    if (number < 0 || number > count) {
        log().errorf("SelectStar: star {} of {}; taking {}", number, count, number < 0 ? 0 : count);
        number = number < 0 ? 0 : count;
    }
    for (const Ref<GameObject>& s : stars) {
        if (s) s->set_active(false);
    }
    for (int i = 0; i < number; ++i) {
        if (const Ref<GameObject>& s = stars[static_cast<std::size_t>(i)]) s->set_active(true);
    }
    selectedStars = number;
}

void RatePop::ClickOKBtn() {
    // One answer per showing: a second tap would open the store twice and count the way
    // to the level list twice.
    if (answered_) return;
    answered_ = true;
    if (selectedStars >= kStoreFrom && service_object_exists(game())) {
        call_plugin_manager(game(), kRateUS);
        invoke("Gonext", kGonextDelay);
        return;
    }
    if (selectedStars >= kStoreFrom)
        log().infof("No {}: no store page to open; on to the level list", kPluginManager);
    Gonext();
}

void RatePop::Gonext() {
    if (LevelComplete* screen = game().shared<LevelCompleteShared>().inst.get()) {
        screen->MaybelaterAtUE();
    } else {
        log().error("Rate prompt without a level complete screen: on to the level list");
        game().scenes().load(scene_names::kLevelSelection);
    }
    // A refused switch leaves the prompt running: the player may answer again.
    if (!game().scenes().has_pending()) answered_ = false;
}

}  // namespace mr::game
