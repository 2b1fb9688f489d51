#pragma once
// The on-screen controls of a vehicle as the screen shows them: the pedals, arrows,
// handbrake and steering wheel (interface objects found by name), which of them are
// shown, the wheel picture's turn and the pedals as last applied. This is the piece a HUD
// talks to; it reads no input of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/object.h"
#include "platform/vehicle/controls.h"

namespace mr {

class Game;
class GameObject;
class Input;
class UiElement;

class OnScreenControls {
public:
    /// The controls, in the order of Names.
    enum class Control : std::size_t {
        accelerator,
        brake,
        left,
        right,
        steering_wheel,
        handbrake,
    };
    static constexpr std::size_t kControlCount = 6;

    /// Names of the interface objects (empty: the vehicle has no such control).
    struct Names {
        std::string accelerator, brake, left, right, steering_wheel, handbrake;
    } names;
    /// The on-screen controls are used (phones and tablets; on by default).
    bool enabled = true;

    /// Looks up the controls by name: missing ones now and then, all of them again once a
    /// control found earlier is gone (a rebuilt HUD).
    void find(Game& game);
    /// Shows the steering wheel or the arrows (or neither).
    void show(bool wheel, bool arrows);
    /// Remembers the wheel's turn and the controls as applied, for the screen to show;
    /// `by_player` false (the computer drives) shows no control held.
    void mirror(float wheel_angle, const DriverControls& applied, bool by_player);
    /// Turns the wheel picture to the remembered angle and marks the held controls
    /// (UiElement::held: pressed in, as the rules left them), after everything has moved.
    void draw() const;

    /// The control's interface element while it is found and active, else null.
    const UiElement* element(Control control) const;
    /// True while the pointer or any further finger is held over the shown control.
    bool held(const Input& input, Control control) const;

    // --- what the screen shows -------------------------------------------------------------
    /// True while the steering wheel is drawn and read.
    bool wheel_shown() const { return wheel_shown_; }
    /// True while the arrow buttons are shown.
    bool arrows_shown() const { return arrows_shown_; }
    /// The wheel picture's turn in degrees (positive clockwise).
    float wheel_angle() const { return wheel_angle_; }
    /// The accelerator pedal as last applied (its pressed state is what a HUD shows).
    const PedalState& accelerator() const { return applied_.accelerator; }
    /// The brake pedal as last applied.
    const PedalState& brake() const { return applied_.brake; }

private:
    GameObject* object(Control control) const;
    bool lost() const;

    std::array<Ref<GameObject>, kControlCount> found_;
    std::uint64_t next_lookup_frame_ = 0;
    bool wheel_shown_ = false;
    bool arrows_shown_ = false;
    float wheel_angle_ = 0.0f;
    DriverControls applied_;
    bool by_player_ = true;
};

}  // namespace mr
