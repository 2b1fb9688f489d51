#pragma once
// What a driver (the player or the computer) asks of a vehicle in one frame or step.
//
// Steering sign: DriverControls::steer is positive to the right as seen on screen, that
// is, it turns the object's +Z towards +X (the engine's yaw). The physics library counts
// the other way round; VehiclePhysics converts.

#include <algorithm>

namespace mr {

/// A pedal or a held button.
struct PedalState {
    float input = 0.0f;    ///< 0..1
    bool pressed = false;  ///< shows as held down
    /// Holds the pedal at least at `amount` (0..1); it shows pressed above a touch.
    void hold(float amount) {
        if (amount <= input) return;
        input = std::clamp(amount, 0.0f, 1.0f);
        pressed = input > 0.05f;
    }
    /// Releases the pedal.
    void clear() {
        input = 0.0f;
        pressed = false;
    }
};

/// What the driver asks of the vehicle.
struct DriverControls {
    PedalState accelerator;
    PedalState brake;
    PedalState left;     ///< left arrow button (or key)
    PedalState right;    ///< right arrow button (or key)
    float steer = 0.0f;  ///< -1 full left .. 1 full right (screen sense)
    bool handbrake = false;
    bool reverse = false;  ///< the accelerator drives backwards
};

/// How the player steers with on-screen controls.
enum class SteeringInput { buttons, wheel };

}  // namespace mr
