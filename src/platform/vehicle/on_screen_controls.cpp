#include "platform/vehicle/on_screen_controls.h"

#include <utility>

#include "platform/game.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace mr {

namespace {
// A scene without some control asks again after this many frames, not every frame.
constexpr std::uint64_t kLookupInterval = 30;
}  // namespace

void OnScreenControls::find(Game& game) {
    if (game.current_frame() < next_lookup_frame_ && !lost()) return;
    const std::string* wanted[kControlCount] = {&names.accelerator,    &names.brake,
                                                &names.left,           &names.right,
                                                &names.steering_wheel, &names.handbrake};
    bool missing = false;
    for (std::size_t i = 0; i < kControlCount; ++i) {
        if (found_[i] || wanted[i]->empty()) continue;
        if (GameObject* o = game.find_any(*wanted[i])) {
            found_[i] = o;
        } else {
            found_[i].reset();  // a lost control is looked for again, now and then
            missing = true;
        }
    }
    next_lookup_frame_ = missing ? game.current_frame() + kLookupInterval : UINT64_MAX;
}

bool OnScreenControls::lost() const {
    // A rebuilt HUD destroys the controls found earlier: their handles read as missing.
    for (const Ref<GameObject>& r : found_)
        if (r.was_set() && !r) return true;
    return false;
}

GameObject* OnScreenControls::object(Control control) const {
    return found_[static_cast<std::size_t>(control)].get();
}

void OnScreenControls::show(bool wheel, bool arrows) {
    wheel_shown_ = wheel;
    arrows_shown_ = arrows;
    auto set = [&](Control c, bool on) {
        if (GameObject* o = object(c)) o->set_active(on);
    };
    set(Control::steering_wheel, wheel);
    set(Control::left, arrows);
    set(Control::right, arrows);
}

void OnScreenControls::mirror(float wheel_angle, const DriverControls& applied, bool by_player) {
    wheel_angle_ = wheel_shown_ ? wheel_angle : 0.0f;
    applied_ = applied;
    by_player_ = by_player;
}

void OnScreenControls::draw() const {
    if (wheel_shown_)
        if (GameObject* w = object(Control::steering_wheel))
            w->transform().set_local_euler_angles({0.0f, 0.0f, -wheel_angle_});
    // Held controls show pressed in, as the rules left them (a pedal let go while the bus
    // must stand shows released).
    const std::pair<Control, bool> held[] = {
        {Control::accelerator, by_player_ && applied_.accelerator.pressed},
        {Control::brake, by_player_ && applied_.brake.pressed},
        {Control::left, by_player_ && applied_.left.pressed},
        {Control::right, by_player_ && applied_.right.pressed},
        {Control::handbrake, by_player_ && applied_.handbrake}};
    for (const auto& [c, on] : held)
        if (GameObject* o = object(c))
            if (UiElement* e = o->get_component<UiElement>()) e->held = on;
}

const UiElement* OnScreenControls::element(Control control) const {
    GameObject* o = object(control);
    if (!o || !o->active_in_hierarchy()) return nullptr;
    return o->get_component<UiElement>();
}

bool OnScreenControls::held(const Input& input, Control control) const {
    // Any finger holds a control, so one can keep the pedal down while another steers.
    const UiElement* e = element(control);
    return e && input.held_inside(e->screen_rect());
}

}  // namespace mr
