#pragma once
// The computer driver of a vehicle: follows a path with the physics library's AutoDriver
// (tuned from the vehicle's own geometry), and when it is stuck against something it
// backs off with the wheels turned the other way, settles, and tries again.

#include <memory>
#include <optional>
#include <vector>

#include "platform/math.h"
#include "platform/vehicle/controls.h"

namespace mr {

namespace physics {
class Vehicle;
struct VehicleDef;
}  // namespace physics

/// Tuning of the computer driver on top of the path follower.
struct ComputerDriverDef {
    float stuck_speed = 0.4f;    ///< below this speed (m/s) while asking to move, it is stuck
    float stuck_time = 1.5f;     ///< seconds of being stuck before backing off
    float back_off_time = 1.6f;  ///< seconds of reversing to get free
    float back_off_throttle = 0.7f;
    float settle_time = 0.6f;  ///< seconds of braking after backing off
};

class ComputerDriver {
public:
    ComputerDriver();
    ~ComputerDriver();
    ComputerDriver(const ComputerDriver&) = delete;
    ComputerDriver& operator=(const ComputerDriver&) = delete;

    /// Tuning of the recovery.
    ComputerDriverDef def;

    /// Starts driving a vehicle tuned `vehicle` along `path` (world points) at
    /// `target_speed` m/s, stopping with the vehicle's origin at `stop_at` (projected onto
    /// the path); `loop` joins the path's ends.
    void start(const physics::VehicleDef& vehicle, std::vector<Vec3> path, float target_speed,
               std::optional<Vec3> stop_at, bool loop);
    /// Stops driving.
    void stop();
    /// True while it drives.
    bool driving() const { return route_ != nullptr; }

    /// This physics step's controls for `vehicle`. `applied` is what reached the vehicle
    /// last (after the game's rules): pushing with it and not moving is being stuck.
    DriverControls step(const physics::Vehicle& vehicle, const DriverControls& applied, float dt);

    /// True once it has stopped at its stop point.
    bool arrived() const;
    /// Laps completed on a looping path.
    int laps() const;
    /// Times it had to back off an obstacle since it started.
    int recoveries() const { return recoveries_; }

private:
    struct Route;
    std::unique_ptr<Route> route_;
    int recoveries_ = 0;
};

}  // namespace mr
