#pragma once
// A bird (or flock) on the road ahead: while the player's bus is near it flies along a
// chain of waypoints at a speed tied to the bus's, so that it keeps fleeing in front of it.

#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

/// Flies level along the children of `WayPointsParent` while `BusObj` is within 15 units.
class BirdAiContriller : public Component {
public:
    /// Object whose children, in child order, are the waypoints.
    Ref<GameObject> WayPointsParent;
    /// The waypoints, built from `WayPointsParent` at start.
    std::vector<Ref<GameObject>> NewWaypoints;
    /// Index in `NewWaypoints` of the waypoint flown to; stays on the last one at the end.
    std::int32_t currentWaypoint = 0;
    /// Waypoints reached so far.
    std::int32_t totalWaypointPassed = 0;
    /// Distance in the bird's local units at which a waypoint counts as reached.
    std::int32_t nextWaypointPassRadius = 40;
    /// The level's bus objects, bus 1 first.
    std::vector<Ref<GameObject>> Buses;
    /// The player's bus, `Buses`["SelectedBusNo" - 1].
    Ref<GameObject> BusObj;
    /// This bird's multiplier of the bus speed.
    float SpeedForTheBird = 0.0f;

    void start() override;
    void update() override;
    void fixed_update() override;
    /// Reads the scene fields (waypoints parent, radius, buses, speed factor).
    void load(FieldReader& r);

private:
    void FindBus();
    // The current waypoint's position at the bird's own height.
    bool LevelTarget(Vec3& out) const;
    // Set once the last waypoint is reached: the bird stays there.
    bool chainDone_ = false;
};

}  // namespace mr::game
