#pragma once
// A fixed-offset chase camera: six units behind its target along world z, at a fixed
// height, always looking at it.

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

/// Places its object at (target x, `height`, target z - 6) after every update, facing the target.
class Newcamera : public Component {
public:
    /// The object watched.
    Ref<GameObject> target;
    /// The camera's world height, in world units.
    float height = 0.5f;

    void late_update() override;
    /// Reads `target` and `height` from a scene file.
    void load(FieldReader& r);
};

}  // namespace mr::game
