#include "passengers/child_look.h"

#include <cmath>

#include "passengers/passenger_common.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"

namespace mr::game {

void ChildLook::load(FieldReader& r) {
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

void ChildLook::awake() {
    anim_ = game_object().get_component<Animator>();
    mesh_ = game_object().get_component<MeshRenderer>();
}

void ChildLook::update() {
    if (!mesh_) return;
    std::string pose = "stand";
    if (Animator* a = anim_.get()) {
        if (a->consume_trigger(passenger_names::kSit)) sitting_ = true;
        if (a->get_bool(passenger_names::kWalk)) {
            sitting_ = false;
            stride_ = std::fmod(stride_ + game().time().delta_time() * a->speed * kStridesPerSecond,
                                1.0f);
            pose = "walk" + std::to_string(static_cast<int>(stride_ * kWalkSteps) % kWalkSteps);
        } else if (sitting_) {
            pose = "sit";
        }
    }
    std::string name = model_name(look, pose);
    if (mesh_->model != name) mesh_->model = std::move(name);
}

}  // namespace mr::game
