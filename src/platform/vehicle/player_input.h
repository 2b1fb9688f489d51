#pragma once
// The player's input to a vehicle: keyboard, a game controller's axes and the on-screen
// pedals, arrows and steering wheel, turned into the controls of one frame. It keeps the
// steering wheel's turn while a finger holds it.

#include <optional>

#include "platform/math.h"
#include "platform/vehicle/controls.h"

namespace mr {

class Input;
class OnScreenControls;

class PlayerInput {
public:
    /// The keyboard is read ("up"/"w", "down"/"s", "left"/"a", "right"/"d", "space").
    bool keyboard = true;
    /// How on-screen steering works: arrow buttons or the steering wheel.
    SteeringInput steering = SteeringInput::buttons;
    /// Degrees the on-screen wheel turns for full lock.
    float wheel_full_lock = 180.0f;
    /// Degrees per second the on-screen wheel springs back when let go.
    float wheel_return_speed = 540.0f;

    /// This frame's controls. The on-screen controls are read when `on_screen` is given;
    /// the wheel only while it shows the wheel. `reverse` is carried over: the direction
    /// stays until a rule changes it.
    DriverControls read(const Input& input, const OnScreenControls* on_screen, float dt,
                        bool reverse);
    /// The on-screen wheel's turn in degrees (positive clockwise).
    float wheel_angle() const { return wheel_angle_; }
    /// Lets go of the wheel (it is taken hold of afresh).
    void let_go_of_wheel() { wheel_grabbed_ = false; }

private:
    float read_wheel(const Input& input, const OnScreenControls& on_screen, float dt);

    static constexpr int kPointerFinger = -1;  // the primary pointer holds the wheel
    bool wheel_grabbed_ = false;
    int wheel_finger_ = kPointerFinger;  // which finger holds the wheel
    float wheel_angle_ = 0.0f;
    float wheel_grab_angle_ = 0.0f;  // finger angle round the wheel's centre, last frame
    float wheel_grab_turn_ = 0.0f;   // wheel turn following the finger
};

}  // namespace mr
