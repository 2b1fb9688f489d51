#pragma once
// Camera rigs: followers that move a camera object after everything else has moved
// (late_update), and a switcher that decides which of several cameras is drawn.
//
//   ChaseCamera   stays behind and above a target, turning with its heading, smoothly
//   OrbitCamera   circles a target; the pointer dragged over empty screen turns it
//   CameraRig     a list of camera objects of which one is shown at a time, and
//                 attaching a camera to a marker object's pose

#include <cstddef>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"

namespace mr {

class FieldReader;

class GameObject;

/// Follows `target` from behind: position and heading are eased towards the target's.
class ChaseCamera : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    /// The object followed.
    Ref<GameObject> target;
    /// Metres behind the target.
    float distance = 13.0f;
    /// Metres above the target.
    float height = 5.0f;
    /// Metres above the target's origin the camera looks at.
    float look_height = 1.0f;
    /// How fast the position closes in, per second (higher: stiffer).
    float position_damping = 4.0f;
    /// How fast the heading closes in, per second.
    float heading_damping = 3.0f;

    void late_update() override;
    /// Puts the camera at its resting place behind the target at once.
    void snap();

private:
    float heading_ = 0.0f;  // degrees
    bool placed_ = false;
};

/// Circles `target`; dragging the pointer over empty screen turns and tilts the view.
class OrbitCamera : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    /// The object circled.
    Ref<GameObject> target;
    /// Metres from the target.
    float distance = 16.0f;
    /// Degrees round the target (0: behind it along world -Z).
    float yaw = 0.0f;
    /// Degrees above the horizon, kept within [min_pitch, max_pitch].
    float pitch = 20.0f;
    float min_pitch = 5.0f;
    float max_pitch = 80.0f;
    /// Degrees per reference pixel dragged.
    float drag_speed = 0.3f;
    /// Metres above the target's origin the camera looks at.
    float look_height = 1.0f;

    void late_update() override;

private:
    bool dragging_ = false;
    Vec2 last_{0, 0};
};

/// One of several camera objects is drawn at a time: the shown one has its Camera
/// enabled, the others disabled.
class CameraRig : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    /// The rig's camera objects, by view index.
    std::vector<Ref<GameObject>> views;

    /// Shows view `index` (its Camera enabled, every other view's Camera disabled).
    /// False, and nothing changes, when the index or its object is missing.
    bool show(std::size_t index);
    /// Index of the view shown last, or -1.
    int shown() const { return shown_; }
    /// Parents `camera` to `marker` at the marker's own pose (local pose zeroed), so the
    /// camera sits where the marker is and moves with it.
    static void attach(GameObject& camera, GameObject& marker);
    /// Takes `camera` off its parent, keeping its world pose.
    static void detach(GameObject& camera);

private:
    int shown_ = -1;
};

}  // namespace mr
