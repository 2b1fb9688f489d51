#include "level/test_cam.h"

#include <glm/glm.hpp>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/math.h"

namespace mr::game {

namespace {
constexpr float kTurnRate = 1.5f;    // fraction of the yaw gap closed per second
constexpr float kFollowRate = 5.0f;  // fraction of the distance closed per second
constexpr float kPitchDegrees = 13.0f;
}  // namespace

void TestCam::update() {
    GameObject* t = Target.get();
    if (!t) return;
    const float dt = game().time().delta_time();
    const Transform& target = t->transform();

    const float yaw =
        lerp_angle(transform().euler_angles().y, target.euler_angles().y, dt * kTurnRate);
    transform().set_euler_angles({kPitchDegrees, yaw, 0});

    // Clamped: a long frame lands on the target instead of overshooting it.
    const float k = glm::clamp(dt * kFollowRate, 0.0f, 1.0f);
    transform().set_position(glm::mix(transform().position(), target.position(), k));
}

void TestCam::load(FieldReader& r) {
    r.ref("Target", Target);
}

}  // namespace mr::game
