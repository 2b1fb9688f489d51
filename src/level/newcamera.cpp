/*
 * Keeps the camera at a fixed offset from its target, working in late_update so that it follows
 * the position the target reached in that frame's updates.
 */
#include "level/newcamera.h"

#include "platform/component_types.h"
#include "platform/game_object.h"

namespace mr::game {

namespace {
constexpr float kDistanceBehind = 6.0f;  // along world -z, whatever the target's heading
}  // namespace

void Newcamera::late_update() {
    GameObject* t = target.get();
    if (!t) return;
    const Vec3 watched = t->transform().position();
    transform().set_position({watched.x, height, watched.z - kDistanceBehind});
    transform().look_at(watched);
}

void Newcamera::load(FieldReader& r) {
    r.ref("target", target);
    r.read("height", height);
}

}  // namespace mr::game
