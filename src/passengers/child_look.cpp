/*
 * Turns a child's animator state into a model name, a fallback name and node poses each frame. The
 * update first settles whether the child sits, walks or stands and advances the stride; names and
 * limb angles then both follow from that state. Sitting is remembered here because reading the
 * animator's trigger uses it up.
 */
#include "passengers/child_look.h"

#include <cmath>
#include <numbers>

#include "passengers/passenger_common.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"

namespace mr::game {

namespace {

Quat pitch(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(1, 0, 0));
}

// A leg of two nodes: the thigh turned at the hip, the shin turned further at the knee.
// The shin's node turns about its own pivot (the knee at rest), so it is also moved to
// where the turned thigh puts the knee.
void pose_leg(MeshRenderer& mesh, const char* thigh, const char* shin, float hip_degrees,
              float knee_degrees) {
    const Quat at_hip = pitch(hip_degrees);
    const Vec3 hip{0, ChildLook::kHipHeight, 0};
    const Vec3 knee{0, ChildLook::kKneeHeight, 0};
    mesh.set_node_pose(thigh, at_hip);
    // Seated, a hip turn of -90 degrees carries the knee from 0.271 m below the hip to 0.271 m in
    // front of it, so the shin is moved by (0, 0.271, 0.271). The knee's +90 cancels the hip's
    // turn and the shin hangs upright.
    mesh.set_node_pose(shin, at_hip * pitch(knee_degrees), hip + at_hip * (knee - hip) - knee);
}

}  // namespace

void ChildLook::load(FieldReader& r) {
    // Read into a copy, so a number out of range is reported and leaves look as it was.
    int v = look;
    r.read("look", v);
    if (v >= 0 && v < kLooks)
        look = v;
    else
        r.error("look", "must be from 0 to " + std::to_string(kLooks - 1));
}

std::string ChildLook::model_name(int look, const std::string& pose) {
    return "child_" + std::to_string(look) + "_" + pose;
}

std::string ChildLook::file_model_name(int look) {
    return "child_" + std::to_string(look);
}

void ChildLook::awake() {
    anim_ = game_object().get_component<Animator>();
    mesh_ = game_object().get_component<MeshRenderer>();
}

void ChildLook::update() {
    MeshRenderer* mesh = mesh_.get();
    if (!mesh) return;
    std::string pose = "stand";
    bool walking = false;
    if (Animator* a = anim_.get()) {
        // The trigger is taken even during a walk, and the walk branch then clears sitting_, so a
        // sit asked for while walking is lost.
        if (a->consume_trigger(passenger_names::kSit)) sitting_ = true;
        if (a->get_bool(passenger_names::kWalk)) {
            walking = true;
            sitting_ = false;
            stride_ = std::fmod(stride_ + game().time().delta_time() * a->speed * kStridesPerSecond,
                                1.0f);
            // A stride of 0.3 gives 2.4, cut to step 2.
            pose = "walk" + std::to_string(static_cast<int>(stride_ * kWalkSteps) % kWalkSteps);
        } else if (sitting_) {
            pose = "sit";
        }
    }
    std::string file = file_model_name(look);
    if (mesh->model != file) mesh->model = std::move(file);
    std::string name = model_name(look, pose);
    if (mesh->fallback_model != name) mesh->fallback_model = std::move(name);
    pose_limbs(*mesh, walking);
}

void ChildLook::pose_limbs(MeshRenderer& mesh, bool walking) const {
    if (sitting_) {
        pose_leg(mesh, "leg_left", "shin_left", -90.0f, 90.0f);
        pose_leg(mesh, "leg_right", "shin_right", -90.0f, 90.0f);
        mesh.set_node_pose("arm_left", pitch(-35.0f));
        mesh.set_node_pose("arm_right", pitch(-35.0f));
        // The offset is 0.04 - 0.565 = -0.525 m, which brings the hips from standing height down
        // to the seat.
        mesh.set_node_pose("", Quat(1, 0, 0, 0), {0, kSeatedHipHeight - kHipHeight, 0});
        return;
    }
    const float phase = stride_ * 2.0f * std::numbers::pi_v<float>;
    const float swing = walking ? kLegSwing * std::sin(phase) : 0.0f;
    // The body is highest, by 0.02 m, as the legs pass each other and back at zero at full swing,
    // twice per stride.
    const float bob = walking ? 0.02f * std::abs(std::cos(phase)) : 0.0f;
    pose_leg(mesh, "leg_left", "shin_left", swing, 0.0f);
    pose_leg(mesh, "leg_right", "shin_right", -swing, 0.0f);
    mesh.set_node_pose("arm_left", pitch(-swing * 0.8f));
    mesh.set_node_pose("arm_right", pitch(swing * 0.8f));
    mesh.set_node_pose("", Quat(1, 0, 0, 0), {0, bob, 0});
}

}  // namespace mr::game
