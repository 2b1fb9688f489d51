/*
 * Poses limbs and doors from animator flags, once per frame. Each update turns the flags into a
 * target of 0 or 1, moves a stored amount towards it by frame time and scales fixed angles by that
 * amount, so a flag that flips mid-motion turns the movement round from where it stands. Pivot
 * objects and named model nodes get their angles from the same amount, and either may be absent.
 */
#include "level/walk_cycle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"

namespace mr::game {

namespace {
// How fast the swing starts and settles (share per second).
constexpr float kBlend = 6.0f;
constexpr float kReachAngle = -75.0f;

void turn(const Ref<GameObject>& pivot, float x_degrees) {
    if (GameObject* p = pivot.get()) p->transform().set_local_euler_angles({x_degrees, 0, 0});
}

void turn_node(MeshRenderer* model, const char* node, float x_degrees) {
    if (model) model->set_node_pose(node, quat_from_euler({x_degrees, 0, 0}));
}
}  // namespace

void pose_door_nodes(MeshRenderer* body, const std::vector<std::string>& nodes,
                     const std::vector<float>& angles, float openness) {
    if (!body) return;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const float angle = i < angles.size() ? angles[i] : 0.0f;
        body->set_node_pose(nodes[i], quat_from_euler({0, angle * openness, 0}));
    }
}

void WalkCycle::load(FieldReader& r) {
    r.ref("LeftLeg", LeftLeg);
    r.ref("RightLeg", RightLeg);
    r.ref("LeftArm", LeftArm);
    r.ref("RightArm", RightArm);
    r.ref("Model", Model);
    r.read("swing", swing);
    r.read("strides", strides);
}

void WalkCycle::update() {
    const float dt = game().time().delta_time();
    const Animator* a = game_object().get_component<Animator>();
    const bool walking = a && (a->get_integer("Present") == 1 || a->get_bool("walk"));
    const bool reaching = a && a->get_bool("open") && !walking;
    // Capped at 1 so that a frame longer than 1/6 s lands on the target instead of passing it; a
    // frame of 0.05 s closes 0.3 of the gap.
    const float k = std::min(1.0f, kBlend * dt);
    amount_ += ((walking ? 1.0f : 0.0f) - amount_) * k;
    reach_ += ((reaching ? 1.0f : 0.0f) - reach_) * k;
    // The phase holds still when the walk stops. The swing then dies away through amount_, so the
    // limbs settle from where they were.
    if (walking)
        phase_ = std::fmod(phase_ + dt * strides * 2.0f * std::numbers::pi_v<float>,
                           2.0f * std::numbers::pi_v<float>);
    const float s = std::sin(phase_) * swing * amount_;
    // Crossfades from swing to reach: with s at 10 and reach_ at 0.5 the arm stands at 4 - 37.5 =
    // -33.5 degrees.
    const float right_arm = s * 0.8f * (1.0f - reach_) + kReachAngle * reach_;
    turn(LeftLeg, s);
    turn(RightLeg, -s);
    turn(LeftArm, -s * 0.8f);
    turn(RightArm, right_arm);
    MeshRenderer* model = Model.get();
    turn_node(model, "leg_left", s);
    turn_node(model, "leg_right", -s);
    turn_node(model, "arm_left", -s * 0.8f);
    turn_node(model, "arm_right", right_arm);
}

void DoorSwing::load(FieldReader& r) {
    r.ref("Hinge", Hinge);
    r.ref("Body", Body);
    r.read("nodes", nodes);
    r.read("node_angles", node_angles);
    r.read("open_angle", open_angle);
    r.read("seconds", seconds);
}

void DoorSwing::update() {
    const Animator* a = game_object().get_component<Animator>();
    const bool open = a && a->enabled() && (a->get_bool("open") || a->get_integer("OpenDoor") == 1);
    // A duration of zero or less moves the door all the way in one frame and avoids the division.
    const float step = seconds > 0 ? game().time().delta_time() / seconds : 1.0f;
    open_ = std::clamp(open_ + (open ? step : -step), 0.0f, 1.0f);
    if (GameObject* h = Hinge.get())
        h->transform().set_local_euler_angles({0, open_angle * open_, 0});
    pose_door_nodes(Body.get(), nodes, node_angles, open_);
}

}  // namespace mr::game
