#pragma once
// A person's simple walk: legs and arms (pivots at hip and shoulder) swing while the
// character's Animator says it walks ("Present" 1 or "walk" true) and settle when it
// stands; with "open" set and standing, the right arm reaches forward (to a door).

#include "platform/component.h"
#include "platform/game_object.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

class WalkCycle final : public Component {
public:
    /// Pivots of the limbs, turned about their local X axis.
    Ref<GameObject> LeftLeg, RightLeg, LeftArm, RightArm;
    /// Largest swing, degrees.
    float swing = 32.0f;
    /// Strides per second.
    float strides = 1.7f;

    /// Reads the scene fields.
    void load(FieldReader& r);
    void update() override;

    /// The phase of the stride, radians.
    float phase() const { return phase_; }

private:
    float phase_ = 0;
    float amount_ = 0;  // 0 standing .. 1 walking, eased
    float reach_ = 0;   // 0 .. 1, the right arm reaching forward
};

/// A door that swings open on its hinge when the door's Animator is enabled and says
/// open ("open" true or "OpenDoor" 1).
class DoorSwing final : public Component {
public:
    /// The hinge turned about its local Y axis (the door panel is its child).
    Ref<GameObject> Hinge;
    /// Turn of the open door, degrees.
    float open_angle = -105.0f;
    /// Seconds from closed to open.
    float seconds = 0.8f;

    /// Reads the scene fields.
    void load(FieldReader& r);
    void update() override;

    /// 0 closed .. 1 open.
    float openness() const { return open_; }

private:
    float open_ = 0;
};

}  // namespace mr::game
