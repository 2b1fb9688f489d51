/*
 * Merges keyboard, controller axes and on-screen controls into one set of controls per call.
 * Pedals and buttons combine through PedalState::hold, which keeps the largest request, while
 * steering takes whichever of buttons, wheel and axis is pushed furthest. The steering wheel
 * carries state between calls: read_wheel follows the finger that grabbed it, accumulates its turn
 * and springs it back once released, so read expects to run once per frame with that frame's dt.
 */
#include "platform/vehicle/player_input.h"

#include <cmath>

#include "platform/input.h"
#include "platform/ui.h"
#include "platform/vehicle/on_screen_controls.h"

namespace mr {

namespace {
using Control = OnScreenControls::Control;
// Closer to the wheel's centre than this (reference pixels) the finger's angle is noise.
constexpr float kWheelDeadRadius = 4.0f;
}  // namespace

DriverControls PlayerInput::read(const Input& in, const OnScreenControls* on_screen, float dt,
                                 bool reverse) {
    DriverControls c;
    if (keyboard) {
        if (in.key("up") || in.key("w")) c.accelerator.hold(1.0f);
        if (in.key("down") || in.key("s")) c.brake.hold(1.0f);
        if (in.key("left") || in.key("a")) c.left.hold(1.0f);
        if (in.key("right") || in.key("d")) c.right.hold(1.0f);
        if (in.key("space")) c.handbrake = true;
    }
    // An axis at zero or below leaves the pedal as the keys set it, since hold ignores any amount
    // not above the current input.
    c.accelerator.hold(in.axis("throttle"));
    c.brake.hold(in.axis("brake"));

    float wheel_steer = 0.0f;
    const bool wheel_shown = on_screen && on_screen->wheel_shown();
    if (on_screen) {
        if (on_screen->held(in, Control::accelerator)) c.accelerator.hold(1.0f);
        if (on_screen->held(in, Control::brake)) c.brake.hold(1.0f);
        if (on_screen->held(in, Control::handbrake)) c.handbrake = true;
        if (steering == SteeringInput::buttons) {
            if (on_screen->held(in, Control::left)) c.left.hold(1.0f);
            if (on_screen->held(in, Control::right)) c.right.hold(1.0f);
        }
        if (wheel_shown) wheel_steer = read_wheel(in, *on_screen, dt);
    }
    // A hidden wheel loses both its hold and its turn, so it reappears centred and has to be
    // grabbed again.
    if (!wheel_shown) {
        wheel_grabbed_ = false;
        wheel_angle_ = 0.0f;
    }
    // Left and right held together cancel out: 1 - 1 = 0.
    const float buttons = c.right.input - c.left.input;
    const float axis = in.axis("steer");
    c.steer = buttons;
    // The comparisons are strict, so a tie keeps the earlier source. With buttons 0, wheel 0.3 and
    // axis -0.6, the wheel replaces the buttons and the axis then replaces the wheel, giving -0.6.
    if (std::abs(wheel_steer) > std::abs(c.steer)) c.steer = wheel_steer;
    if (std::abs(axis) > std::abs(c.steer)) c.steer = axis;
    c.steer = std::clamp(c.steer, -1.0f, 1.0f);
    c.reverse = reverse;
    return c;
}

float PlayerInput::read_wheel(const Input& in, const OnScreenControls& on_screen, float dt) {
    const UiElement* wheel = on_screen.element(Control::steering_wheel);
    // The wheel follows the finger that took hold of it: the pointer or any other finger,
    // so one finger may keep a pedal down while another steers.
    std::optional<Vec2> finger;
    if (wheel_grabbed_) {
        finger = wheel_finger_ == kPointerFinger
                     ? (in.pointer_held() ? std::optional(in.pointer_position()) : std::nullopt)
                     : in.touch(wheel_finger_);
        // Letting go here still allows another finger already on the wheel to take over below in
        // the same call.
        if (!finger) wheel_grabbed_ = false;
    }
    if (!wheel_grabbed_ && wheel) {
        const Rect r = wheel->screen_rect();
        if (in.pointer_down() && r.contains(in.pointer_position())) {
            wheel_finger_ = kPointerFinger;
            finger = in.pointer_position();
        } else {
            for (const auto& [id, at] : in.touches()) {
                if (r.contains(at)) {
                    wheel_finger_ = id;
                    finger = at;
                    break;
                }
            }
        }
        if (finger) {
            wheel_grabbed_ = true;
            const Vec2 d = *finger - r.center();
            wheel_grab_angle_ = glm::degrees(std::atan2(d.y, d.x));  // y down: clockwise positive
            // Starting from the current turn keeps the wheel from jumping when grabbed, even
            // halfway through springing back.
            wheel_grab_turn_ = wheel_angle_;
        }
    }
    if (wheel_grabbed_ && wheel && finger) {
        const Vec2 d = *finger - wheel->screen_rect().center();
        if (glm::length(d) > kWheelDeadRadius) {
            const float now = glm::degrees(std::atan2(d.y, d.x));
            // Follow the finger round by the short way from the last angle, so the wheel
            // can turn past half a revolution.
            wheel_grab_turn_ += delta_angle(wheel_grab_angle_, now);
            wheel_grab_angle_ = now;
            wheel_angle_ = std::clamp(wheel_grab_turn_, -wheel_full_lock, wheel_full_lock);
            // Storing the clamped turn discards travel beyond full lock. At a lock of 180, a
            // finger that overshoots and then comes back 10 degrees moves the wheel to 170 at
            // once.
            wheel_grab_turn_ = wheel_angle_;
        }
    } else {
        // At 540 degrees per second and dt 1/60 the wheel returns 9 degrees per frame; a remainder
        // of 9 or less snaps to 0 so it can't swing past centre.
        const float back = wheel_return_speed * dt;
        wheel_angle_ = std::abs(wheel_angle_) <= back
                           ? 0.0f
                           : wheel_angle_ - std::copysign(back, wheel_angle_);
    }
    return wheel_full_lock > 0 ? wheel_angle_ / wheel_full_lock : 0.0f;
}

}  // namespace mr
