#pragma once
// The walking joystick of the driver walk-in, on the joystick's base (a canvas element):
// a press on the base takes the knob, which follows the pointer within the base's square
// and walks the character 0.05 m per frame at full travel. The knob's downward travel
// walks along world +X, its rightward travel along +Z (the scene is laid out for this).
// In the window the arrow keys, W A S D and a controller's left stick move the knob as a
// finger would. Nothing walks while the game is frozen (time scale 0).

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/math.h"

namespace mr {
class CharacterController;
class FieldReader;
}  // namespace mr

namespace mr::game {

class JoystickNew final : public Component {
public:
    /// The knob (a child of the base).
    Ref<GameObject> button;
    /// The knob's place at rest (local canvas coordinates of the base, y up).
    Vec2 initPos{0, 0};
    /// How far the knob travels from its rest, reference pixels.
    float Radious = 0;
    /// The character walked.
    Ref<CharacterController> Chare;
    /// The knob's last offset in radii: x right, y down.
    float xValue = 0, yValue = 0;
    /// The pointer went down on the base and is still held.
    bool active = false;

    /// Reads the scene fields.
    void load(FieldReader& r);
    void awake() override;
    void update() override;

    /// Metres walked per frame at full travel, at time scale 1.
    static constexpr float kStep = 0.05f;

private:
    /// The pointer went down this frame on the base (what it hits first).
    bool pressed_on_base() const;
    /// Where keys and the controller's stick put the knob (radii, x right, y up), or
    /// nothing when they are at rest.
    bool keys_direction(Vec2& out) const;
    void move_knob_towards(Vec2 target, float dt);
};

}  // namespace mr::game
