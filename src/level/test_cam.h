#pragma once
// A smoothed follower camera: eases towards its target and turns with the target's
// heading, pitched 13 degrees down.

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

/// Follows `Target` each frame: yaw eased by frame time x 1.5, position by frame time x 5.
class TestCam : public Component {
public:
    /// The object followed.
    Ref<GameObject> Target;

    void update() override;
    /// Reads `Target` from a scene file.
    void load(FieldReader& r);
};

}  // namespace mr::game
