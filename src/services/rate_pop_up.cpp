/*
 * Turns taps on the rating panel's stars into a rating and one of two action buttons, and records
 * that the player has answered. A tap goes from OnClickRate::OnClick through star_index, which
 * checks the object's name, to TapStar, which raises selectedStars, picks the button and relights
 * the stars. Both action buttons end in answered, which hides the panel, sets isRated and saves;
 * the rate path then asks PluginManager for the store page. The stars find the panel through the
 * instance registered in awake, so they hold no reference to it themselves.
 */
#include "services/rate_pop_up.h"

#include <charconv>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/ui.h"
#include "services/analytics_handler.h"
#include "services/instance.h"
#include "services/plugin_manager.h"
#include "state/game_data_handler.h"

namespace mr::game {

namespace {
/// Up to this many stars the panel thanks the player; from one more it offers the store.
constexpr std::int32_t kThankYouUpTo = 3;
constexpr std::string_view kStarRatingPage = "Star_Rating";

// A reference the scene left unset is skipped, so either button may be missing.
void set_shown(const Ref<GameObject>& o, bool on) {
    if (o) o->set_active(on);
}

// Null for an unset star or one without children; callers test the result before switching it.
GameObject* lit_image(const Ref<GameObject>& star) {
    if (!star || star->children().empty()) return nullptr;
    return star->children().front();
}
}  // namespace

RatePopUp_Quillon* RatePopUp_Quillon::Instance(Game& game) {
    return instance_of<RatePopUp_Quillon>(game);
}

RatePopUp_Quillon::RatePopUp_Quillon() {
    bind("Show", [this] { Show(); });
    bind("Close", [this] { Close(); });
    bind("EnableThankYou", [this] { EnableThankYou(); });
    bind("EnableRate", [this] { EnableRate(); });
    // Pressed on the panel's own buttons: the panel to close is this one.
    bind("RateButtonClicked", [this] { RateButtonClicked(&game_object()); });
    bind("ThankYouButtonClicked", [this] { ThankYouButtonClicked(&game_object()); });
}

void RatePopUp_Quillon::load(FieldReader& r) {
    r.refs("Stars", Stars);
    r.ref("RateButton", RateButton);
    r.ref("ThankYouButton", ThankYouButton);
}

void RatePopUp_Quillon::awake() {
    set_instance(game(), *this);
}

// light(0) only clears, so stars lit in the last showing go out. Without the reset of
// selectedStars, an old rating of 4 would make taps on the first four stars do nothing.
void RatePopUp_Quillon::on_enable() {
    light(0);
    selectedStars = 0;
    set_shown(RateButton, false);
    set_shown(ThankYouButton, false);
}

void RatePopUp_Quillon::Show() {
    game_object().set_active(true);
}

// Does not go through answered, so isRated stays as it was and no page is reported.
void RatePopUp_Quillon::Close() {
    game_object().set_active(false);
}

void RatePopUp_Quillon::EnableThankYou() {
    set_shown(RateButton, false);
    set_shown(ThankYouButton, true);
}

// Hiding the other button matters when a rating rises from 3 to 4: "Thank you" is swapped for
// "Rate" instead of both being shown.
void RatePopUp_Quillon::EnableRate() {
    set_shown(ThankYouButton, false);
    set_shown(RateButton, true);
}

std::optional<int> RatePopUp_Quillon::star_index(std::string_view name) const {
    int k = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), k);
    // The whole name has to be used up: "2" gives 2, while "2a" stops early and "star" fails to
    // parse. "-1" does parse and is refused by the range check below.
    if (name.empty() || ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    if (k < 0 || k >= static_cast<int>(Stars.size())) return std::nullopt;
    return k;
}

// Index 3 gives rating 4, above kThankYouUpTo, so "Rate" appears and four stars light. A later tap
// on index 1 gives rating 2 and changes nothing.
void RatePopUp_Quillon::TapStar(int index) {
    if (index < 0 || index >= static_cast<int>(Stars.size())) return;
    const std::int32_t rating = index + 1;
    // Tapping can only raise the rating.
    if (selectedStars >= rating) return;
    selectedStars = rating;
    if (selectedStars <= kThankYouUpTo)
        EnableThankYou();
    else
        EnableRate();
    light(selectedStars);
}

// Clears every star first, then lights the first `count`; a count beyond the number of stars stops
// at the last one.
void RatePopUp_Quillon::light(int count) {
    for (const Ref<GameObject>& star : Stars) {
        if (GameObject* lit = lit_image(star)) lit->set_active(false);
    }
    for (int i = 0; i < count && i < static_cast<int>(Stars.size()); ++i) {
        if (GameObject* lit = lit_image(Stars[static_cast<std::size_t>(i)])) lit->set_active(true);
    }
}

// The answer is saved before the store page is asked for, so it is kept even when there is no
// PluginManager.
void RatePopUp_Quillon::RateButtonClicked(GameObject* obj) {
    answered(obj);
    if (PluginManager* pm = PluginManager::Instance(game()))
        pm->RateUS();
    else
        log().info("Rating panel: no PluginManager; no store page to open");
}

void RatePopUp_Quillon::ThankYouButtonClicked(GameObject* obj) {
    answered(obj);
}

// A null `obj` is logged but the answer is still recorded and reported.
void RatePopUp_Quillon::answered(GameObject* obj) {
    if (obj)
        obj->set_active(false);
    else
        log().error("Rating panel: no panel to close was named");
    // The answer is kept at once: the record is loaded first when nothing loaded it yet.
    if (GameDataHandler* saved = GameDataHandler::Instance(game())) {
        // The load may leave GameData unset, hence the second test before it is written to.
        if (!saved->GameData) saved->NoInternetLoadGameData();
        if (saved->GameData) {
            saved->GameData->isRated = true;
            saved->CheckInItSave();
        }
    } else {
        log().error("Rating panel: no GameDataHandler; the answer is not kept");
    }
    if (auto* analytics = AnalyticsHandler_Quillon::Instance(game()))
        analytics->SetReachedPage(std::string(kStarRatingPage));
}

OnClickRate::OnClickRate() {
    bind("OnClick", [this] { OnClick(); });
}

void OnClickRate::start() {
    button = Ref<Button>(game_object().get_component<Button>());
    if (!button) {
        log().errorf("OnClickRate on \"{}\": no button", game_object().name());
        return;
    }
    // A button the scene binds to "OnClick" already reaches the star.
    if (!button->operation.empty()) return;
    // The handler holds a Ref and tests it on each click instead of keeping a bare `this`.
    Ref<OnClickRate> self(this);
    button->on_click = [self] {
        if (OnClickRate* c = self.get()) c->OnClick();
    };
}

void OnClickRate::OnClick() {
    RatePopUp_Quillon* panel = RatePopUp_Quillon::Instance(game());
    if (!panel) {
        log().error("OnClickRate: no rating panel");
        return;
    }
    const std::string& name = game_object().name();
    const std::optional<int> k = panel->star_index(name);
    if (!k) {
        log().errorf("OnClickRate: \"{}\" is no star of the panel; ignored", name);
        return;
    }
    panel->TapStar(*k);
}

}  // namespace mr::game
