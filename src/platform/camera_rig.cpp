/*
 * Places cameras from a target's pose once per frame and switches between cameras through their
 * enabled flags. The chase code keeps an eased heading between frames and derives the wanted
 * position from it, so its first placement goes through snap(), which seeds that heading. The
 * orbit code keeps yaw and pitch instead and rebuilds the whole pose from them. Headings are in
 * degrees with 0 facing +Z, and become radians only for the trigonometry.
 */
#include "platform/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/game.h"
#include "platform/render_components.h"

namespace mr {

// ---------------------------------------------------------------------------
// ChaseCamera
// ---------------------------------------------------------------------------

namespace {
// Tilt does not matter, as only x and z are used: a forward of +Z gives 0 and +X gives 90.
float yaw_of(const Transform& t) {
    const Vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// A heading points along (sin h, 0, cos h), so the minus signs step backwards: heading 90,
// distance 13 and height 5 give an offset of (-13, 5, 0).
Vec3 behind(const Vec3& at, float heading_deg, float distance, float height) {
    const float h = glm::radians(heading_deg);
    return at + Vec3(-std::sin(h) * distance, height, -std::cos(h) * distance);
}
}  // namespace

void ChaseCamera::snap() {
    GameObject* t = target.get();
    if (!t) return;
    heading_ = yaw_of(t->transform());
    const Vec3 at = t->transform().position();
    transform().set_position(behind(at, heading_, distance, height));
    transform().look_at(at + Vec3(0, look_height, 0));
    placed_ = true;
}

void ChaseCamera::late_update() {
    GameObject* t = target.get();
    if (!t || !t->active_in_hierarchy()) return;
    // Easing on the first frame would start from heading 0 and from wherever the camera happened
    // to be.
    if (!placed_) {
        snap();
        return;
    }
    const float dt = game().time().delta_time();
    if (dt <= 0.0f) return;
    // Exponential easing: the same feel at any frame rate.
    const float turn = 1.0f - std::exp(-heading_damping * dt);
    // With damping 4 and dt 0.1 this is 1 - e^-0.4, about 0.33 of the remaining gap; two steps of
    // 0.05 close the same share.
    const float move = 1.0f - std::exp(-position_damping * dt);
    heading_ = lerp_angle(heading_, yaw_of(t->transform()), turn);
    const Vec3 at = t->transform().position();
    // Built from the eased heading, not the target's own, so the camera swings round a turning
    // target instead of cutting across.
    const Vec3 want = behind(at, heading_, distance, height);
    transform().set_position(glm::mix(transform().position(), want, move));
    transform().look_at(at + Vec3(0, look_height, 0));
}

// ---------------------------------------------------------------------------
// OrbitCamera
// ---------------------------------------------------------------------------

void OrbitCamera::late_update() {
    GameObject* t = target.get();
    if (!t) return;
    const Input& in = game().input();
    if (in.pointer_down()) {
        // Drags that start on an interface element belong to that element.
        dragging_ = !game().ui().hit_test(in.pointer_position()).has_value();
        // Starting from the press position makes the first movement of a drag zero, with no jump
        // from where the last drag ended.
        last_ = in.pointer_position();
    }
    if (!in.pointer_held()) dragging_ = false;
    if (dragging_) {
        const Vec2 d = in.pointer_position() - last_;
        last_ = in.pointer_position();
        yaw += d.x * drag_speed;
        pitch = std::clamp(pitch + d.y * drag_speed, min_pitch, max_pitch);
    }
    const float y = glm::radians(yaw), p = glm::radians(pitch);
    const Vec3 at = t->transform().position() + Vec3(0, look_height, 0);
    // A unit vector: pitch raises y by sin(p) while cos(p) shrinks the horizontal part, so the
    // camera stays exactly `distance` from the point it looks at.
    const Vec3 offset(-std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p));
    transform().set_position(at + offset * distance);
    transform().look_at(at);
}

// ---------------------------------------------------------------------------
// CameraRig
// ---------------------------------------------------------------------------

bool CameraRig::show(std::size_t index) {
    // Tested before the loop, so a refused index leaves the current view enabled.
    if (index >= views.size() || !views[index]) return false;
    for (std::size_t i = 0; i < views.size(); ++i) {
        GameObject* o = views[i].get();
        if (!o) continue;
        for (Camera* c : o->get_components<Camera>()) c->set_enabled(i == index);
    }
    shown_ = static_cast<int>(index);
    return true;
}

void CameraRig::attach(GameObject& camera, GameObject& marker) {
    camera.set_parent(&marker, false);
    camera.transform().set_local_position({0, 0, 0});
    camera.transform().set_local_rotation(Quat(1, 0, 0, 0));
}

void CameraRig::detach(GameObject& camera) {
    camera.set_parent(nullptr, true);
}

}  // namespace mr
