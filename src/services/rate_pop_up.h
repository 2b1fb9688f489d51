#pragma once
// The service layer's rating panel: five star buttons, a rate button and a thank-you
// button. Tapping a star can only raise the rating; one to three stars offer "Thank you"
// (no store page), four and five offer "Rate" (the store page). Either button closes the
// panel and marks the saved game record as answered (isRated, written to "GameData.dat" at
// once) with one "Star_Rating" page report; the rating itself is not kept.
//
//   RatePopUp_Quillon  the panel; reset (no star lit, no rating) every time it is shown
//   OnClickRate        on each star button, whose object name is the star's index ("0" for
//                      the first ... "4" for the fifth); names that are not a decimal index
//                      of the panel's stars are ignored (logged)
//
// The menu shows the panel from its star button (assets/prefabs/rate_panel.json).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/component.h"

namespace mr {
class Button;
class FieldReader;
}  // namespace mr

namespace mr::game {

class RatePopUp_Quillon final : public Component {
public:
    /// The panel created last, or null.
    static RatePopUp_Quillon* Instance(Game& game);

    std::int32_t selectedStars = 0;
    /// The five star buttons in order; the first child of each is its lit image.
    std::vector<Ref<GameObject>> Stars;
    Ref<GameObject> RateButton, ThankYouButton;

    RatePopUp_Quillon();
    void load(FieldReader& r);
    void awake() override;
    /// Every showing: no star lit, no rating, neither action button.
    void on_enable() override;

    /// Shows the panel (the menu's star button); Close hides it without an answer.
    void Show();
    void Close();

    void EnableThankYou();
    void EnableRate();
    /// Closes `obj`, marks the record rated, reports "Star_Rating", opens the store page.
    /// Pressed by name (the panel's button), `obj` is the panel itself.
    void RateButtonClicked(GameObject* obj);
    /// Closes `obj`, marks the record rated, reports "Star_Rating".
    void ThankYouButtonClicked(GameObject* obj);

    /// A tap on star `index` (0 for the first); an index outside the stars does nothing.
    void TapStar(int index);
    /// The star index of an object name: a decimal within the stars, else nullopt.
    std::optional<int> star_index(std::string_view name) const;

private:
    void light(int count);
    void answered(GameObject* obj);
};

class OnClickRate final : public Component {
public:
    /// The button on the same object (taken at start).
    Ref<Button> button;
    OnClickRate();
    /// Registers the click handler on the button, unless the scene binds the button to
    /// "OnClick" itself.
    void start() override;
    void OnClick();
};

}  // namespace mr::game
