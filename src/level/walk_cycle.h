#pragma once
// A person's simple walk: legs and arms (pivots at hip and shoulder) swing while the
// character's Animator says it walks ("Present" 1 or "walk" true) and settle when it
// stands; with "open" set and standing, the right arm reaches forward (to a door). The
// limbs are pivot objects, or the nodes "leg_left", "leg_right", "arm_left", "arm_right"
// of a model (the driver's), or both.
//
// DoorSwing opens a door on its hinge; pose_door_nodes() turns a bus model's door nodes
// with it (and with BusDoorLeaf).

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"

namespace mr {
class FieldReader;
class MeshRenderer;
}  // namespace mr

namespace mr::game {

class WalkCycle final : public Component {
public:
    /// Pivots of the limbs, turned about their local X axis.
    Ref<GameObject> LeftLeg, RightLeg, LeftArm, RightArm;
    /// A model whose limb nodes are turned the same way (may be empty).
    Ref<MeshRenderer> Model;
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
    /// The bus model whose door nodes open with it (pose_door_nodes), and those nodes with
    /// their turns when open (degrees about the bus's up axis).
    Ref<MeshRenderer> Body;
    std::vector<std::string> nodes;
    std::vector<float> node_angles;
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

/// Turns each of `nodes` of the model on `body` about the up axis by its angle of
/// `angles` times `openness` (0 shut .. 1 open). Missing angles count as 0.
void pose_door_nodes(MeshRenderer* body, const std::vector<std::string>& nodes,
                     const std::vector<float>& angles, float openness);

}  // namespace mr::game
