/*
 * Slides a leaf between its closed place, taken once at awake, and that place plus an offset,
 * while the model's door nodes turn by the same fraction. Each update moves the fraction up or
 * down as the animator asks.
 */
#include "passengers/bus_door_leaf.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "level/walk_cycle.h"
#include "passengers/passenger_common.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"

namespace mr::game {

void BusDoorLeaf::load(FieldReader& r) {
    r.ref("leaf", leaf);
    r.read("open_offset", open_offset);
    r.read("speed", speed);
    r.ref("body", body);
    r.read("nodes", nodes);
    r.read("node_angles", node_angles);
}

void BusDoorLeaf::awake() {
    anim_ = game_object().get_component<Animator>();
    if (leaf) closed_ = leaf->transform().local_position();
}

bool BusDoorLeaf::wants_open() const {
    const Animator* a = anim_.get();
    return a && a->enabled() && a->get_integer(passenger_names::kOpenDoor) != 1;
}

void BusDoorLeaf::update() {
    if (!leaf) return;
    const float length = glm::length(open_offset);
    if (length <= 0) return;
    // Dividing by the slide's length turns metres per second into a share of the way: 1.2 m/s over
    // 0.85 m opens fully in about 0.71 s.
    const float step = speed * game().time().delta_time() / length;
    const float before = open_;
    open_ = std::clamp(open_ + (wants_open() ? step : -step), 0.0f, 1.0f);
    if (open_ != before) leaf->transform().set_local_position(closed_ + open_offset * open_);
    // The first pass poses the nodes even if the fraction has not moved.
    if (open_ != before || !posed_) {
        pose_door_nodes(body.get(), nodes, node_angles, open_);
        posed_ = true;
    }
}

}  // namespace mr::game
