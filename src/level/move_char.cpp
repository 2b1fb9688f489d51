/*
 * Walks an object back and forth between two points, with two flags as its state. start heads it
 * for the front point; update flips the flags near each point and moves the object through
 * WalkTowards.
 */
#include "level/move_char.h"

#include <glm/glm.hpp>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/math.h"

namespace mr::game {

namespace {
constexpr float kTurnDistance = 5.0f;  // world units short of each point
}  // namespace

void MoveChar::start() {
    CanMoveFront = true;
    CanMoveBack = false;
    StartingRotation = transform().euler_angles().y;
    InitailYPos = transform().position().y;
}

void MoveChar::WalkTowards(const GameObject& point, float yaw) {
    const Vec3 euler = transform().euler_angles();
    transform().set_euler_angles({euler.x, yaw, euler.z});
    Vec3 p = move_towards(transform().position(), point.transform().position(),
                          game().time().delta_time() * SpeedToMove);
    // Undoes the climb or drop towards the point's own height, keeping the walker at its starting
    // level.
    p.y = InitailYPos;
    transform().set_position(p);
}

void MoveChar::update() {
    const GameObject* front = MoveToPos.get();
    const GameObject* back = MoveToBackPos.get();
    // Both points are needed to shuttle; without one the walker stands where it is.
    if (!front || !back) return;

    if (CanMoveFront) WalkTowards(*front, StartingRotation);
    // Taken after the forward step. The distances below include height, so a point 5 or more units
    // above or below the walker never turns it.
    const Vec3 here = transform().position();
    if (CanMoveFront && glm::distance(here, front->transform().position()) < kTurnDistance) {
        CanMoveFront = false;
        CanMoveBack = true;
    }
    if (glm::distance(here, back->transform().position()) < kTurnDistance) {
        if (CanMoveBack) {
            CanMoveFront = true;
            CanMoveBack = false;
        }
    } else if (CanMoveBack) {
        // Also runs in the frame that turned the walker at the front point, so the way back starts
        // at once.
        WalkTowards(*back, StartingRotation + 180.0f);
    }
}

void MoveChar::load(FieldReader& r) {
    r.ref("MoveToPos", MoveToPos);
    r.ref("MoveToBackPos", MoveToBackPos);
    r.read("SpeedToMove", SpeedToMove);
}

}  // namespace mr::game
