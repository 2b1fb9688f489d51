#include "platform/vehicle/computer_driver.h"

#include <cmath>

#include "platform/physics/auto_driver.h"
#include "platform/physics/vehicle.h"

namespace mr {

struct ComputerDriver::Route {
    enum class Phase { follow, back_off, settle };
    physics::AutoDriver driver;
    Phase phase = Phase::follow;
    float stuck = 0.0f;  // seconds spent stuck while asking to move
    float timer = 0.0f;  // seconds left in back_off or settle
    float back_steer = 0.0f;
};

ComputerDriver::ComputerDriver() = default;
ComputerDriver::~ComputerDriver() = default;

void ComputerDriver::start(const physics::VehicleDef& vehicle, std::vector<Vec3> path,
                           float target_speed, std::optional<Vec3> stop_at, bool loop) {
    physics::AutoDriverDef d = physics::AutoDriver::for_vehicle(vehicle);
    // The vehicle's origin (a bus's centre) is what a caller names as the place to stop.
    d.stop_reference = physics::StopReference::origin;
    route_ = std::make_unique<Route>();
    route_->driver = physics::AutoDriver(d);
    route_->driver.set_path(std::move(path), loop);
    route_->driver.set_target_speed(target_speed);
    route_->driver.set_stop_point(stop_at);
    recoveries_ = 0;
}

void ComputerDriver::stop() {
    route_.reset();
}

bool ComputerDriver::arrived() const {
    return route_ && route_->driver.arrived();
}

int ComputerDriver::laps() const {
    return route_ ? route_->driver.laps() : 0;
}

DriverControls ComputerDriver::step(const physics::Vehicle& vehicle, const DriverControls& applied,
                                    float dt) {
    DriverControls c;
    if (!route_) return c;
    Route& k = *route_;
    const float fwd = vehicle.forward_speed();
    switch (k.phase) {
        case Route::Phase::follow: {
            const physics::VehicleInput in = k.driver.update(vehicle.pose(), fwd, dt);
            c.accelerator.hold(in.throttle);
            c.brake.hold(in.brake);
            c.handbrake = in.handbrake;
            c.steer = -in.steer;  // the physics library steers the other way round
            // Stuck: the vehicle was given throttle (after the game's rules) and does not
            // move. Back off with the wheels turned the other way, then try again.
            const bool pushing = applied.accelerator.input > 0.2f && !applied.reverse;
            if (pushing && std::abs(fwd) < def.stuck_speed)
                k.stuck += dt;
            else
                k.stuck = 0.0f;
            if (k.stuck >= def.stuck_time) {
                k.phase = Route::Phase::back_off;
                k.timer = def.back_off_time;
                k.back_steer = c.steer == 0.0f ? 0.0f : -std::copysign(1.0f, c.steer);
                k.stuck = 0.0f;
                ++recoveries_;
            }
            break;
        }
        case Route::Phase::back_off:
            c.reverse = true;
            c.accelerator.hold(def.back_off_throttle);
            c.steer = k.back_steer;
            k.timer -= dt;
            if (k.timer <= 0.0f) {
                k.phase = Route::Phase::settle;
                k.timer = def.settle_time;
            }
            break;
        case Route::Phase::settle:
            c.brake.hold(1.0f);
            c.steer = k.back_steer;
            k.timer -= dt;
            if (k.timer <= 0.0f) k.phase = Route::Phase::follow;
            break;
    }
    return c;
}

}  // namespace mr
