#include "level/bird_ai_contriller.h"

#include <cmath>
#include <cstddef>

#include <glm/glm.hpp>

#include "level/level_shared.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/store.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr float kBusNearDistance = 15.0f;  // world units
constexpr float kTurnRate = 50.0f;         // slerp factor per second: about one physics step
}  // namespace

void BirdAiContriller::start() {
    FindBus();
    NewWaypoints.clear();
    if (GameObject* parent = WayPointsParent.get()) {
        for (GameObject* child : parent->children()) NewWaypoints.emplace_back(child);
    }
}

void BirdAiContriller::FindBus() {
    const int n = selected_bus(prefs(), log());
    if (static_cast<std::size_t>(n) <= Buses.size()) {
        BusObj = Buses[static_cast<std::size_t>(n - kFirstBus)];
    }
}

void BirdAiContriller::update() {
    if (!BusObj) FindBus();
}

bool BirdAiContriller::LevelTarget(Vec3& out) const {
    if (currentWaypoint < 0 || static_cast<std::size_t>(currentWaypoint) >= NewWaypoints.size()) {
        return false;
    }
    GameObject* waypoint = NewWaypoints[static_cast<std::size_t>(currentWaypoint)].get();
    if (!waypoint) return false;
    out = waypoint->transform().position();
    out.y = transform().position().y;
    return true;
}

void BirdAiContriller::fixed_update() {
    Vec3 target;
    if (!LevelTarget(target)) return;
    const float dt = game().time().delta_time();

    auto& shared = game().shared<BirdSpeedShared>();
    shared.TempForBirdSpeed = shared.SpeedOfBird * SpeedForTheBird;

    const Vec3 local = Vec3(glm::inverse(transform().local_to_world()) * Vec4(target, 1.0f));
    if (!chainDone_ && glm::length(local) < static_cast<float>(nextWaypointPassRadius)) {
        GameObject* waypoint = NewWaypoints[static_cast<std::size_t>(currentWaypoint)].get();
        const Quat heading = quat_from_euler({0, waypoint->transform().local_euler_angles().y, 0});
        transform().set_rotation(
            glm::slerp(transform().rotation(), heading, glm::clamp(dt * kTurnRate, 0.0f, 1.0f)));
        ++totalWaypointPassed;
        // The chain ends at its last waypoint: the bird keeps flying to it and stays there
        // instead of looking past the end of the list.
        if (static_cast<std::size_t>(currentWaypoint) + 1 < NewWaypoints.size()) {
            ++currentWaypoint;
        } else {
            chainDone_ = true;
        }
    }

    GameObject* bus = BusObj.get();
    if (!bus || !LevelTarget(target)) return;
    if (glm::distance(bus->transform().position(), transform().position()) < kBusNearDistance) {
        const Vec3 from = transform().position();
        transform().set_position(move_towards(from, target, dt * shared.TempForBirdSpeed));
        // A bird faces where it flies: the turn at a waypoint gives the heading of the
        // next leg only when the level's waypoints carry one, so on the way it turns to
        // its flight (level, nearly at once). Past the last waypoint it keeps that
        // waypoint's heading while it settles on it.
        const Vec3 step = transform().position() - from;
        if (!chainDone_ && step.x * step.x + step.z * step.z > 1e-10f) {
            const Quat flight = quat_from_euler({0, glm::degrees(std::atan2(step.x, step.z)), 0});
            transform().set_rotation(
                glm::slerp(transform().rotation(), flight, glm::clamp(dt * kTurnRate, 0.0f, 1.0f)));
        }
    }
}

void BirdAiContriller::load(FieldReader& r) {
    r.ref("WayPointsParent", WayPointsParent);
    r.read("nextWaypointPassRadius", nextWaypointPassRadius);
    r.refs("Buses", Buses);
    r.read("SpeedForTheBird", SpeedForTheBird);
}

}  // namespace mr::game
