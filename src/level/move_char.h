#pragma once
// A pedestrian that walks back and forth between two points forever.

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

/// Shuttles between `MoveToPos` and `MoveToBackPos`, turning 5 units short of each.
class MoveChar : public Component {
public:
    /// The turning point walked to first, along the starting heading.
    Ref<GameObject> MoveToPos;
    /// The turning point walked back to.
    Ref<GameObject> MoveToBackPos;
    /// Walking speed, in world units per second.
    float SpeedToMove = 0.0f;
    /// True while walking towards `MoveToPos`.
    bool CanMoveFront = false;
    /// True while walking towards `MoveToBackPos`.
    bool CanMoveBack = false;
    /// Yaw at start, in degrees; the walk back faces this + 180.
    float StartingRotation = 0.0f;
    /// World height at start, kept while walking.
    float InitailYPos = 0.0f;

    void start() override;
    void update() override;
    /// Reads the two points and `SpeedToMove` from a scene file.
    void load(FieldReader& r);

private:
    void WalkTowards(const GameObject& point, float yaw);
};

}  // namespace mr::game
