#pragma once
// The physics half of a driven vehicle: the raycast vehicle of physics/vehicle.h in the
// game's world, its chassis standing as a collider of the object, and the controls handed
// to it. It decides nothing about who drives.
//
//   VehicleChassis   collider component standing for the vehicle's own chassis box
//   VehiclePhysics   the vehicle while it exists: created, fed controls, read, destroyed

#include <memory>

#include "platform/physics/vehicle.h"
#include "platform/physics_components.h"
#include "platform/vehicle/controls.h"

namespace mr {

/// The collider that stands for the physics vehicle's own chassis box, so that triggers
/// and collision callbacks see the vehicle as an ordinary collider of its object. It is
/// made and managed by VehicleController; do not add it by hand.
class VehicleChassis : public Collider {
public:
    void on_enable() override {}
    void on_disable() override {}
    /// What the chassis touched hears that it left (the vehicle's world collider is gone).
    void on_destroy() override;
    /// Binds to the vehicle's chassis collider (empty ids unbind).
    void bind_to(physics::ColliderId id, Rigidbody* body);

protected:
    void describe(physics::ColliderDef&) const override {}
};

/// One vehicle in the physics world, with the controls last applied to it.
class VehiclePhysics {
public:
    VehiclePhysics();
    ~VehiclePhysics();
    VehiclePhysics(const VehiclePhysics&) = delete;
    VehiclePhysics& operator=(const VehiclePhysics&) = delete;

    // --- set-up (read when the vehicle is created) --------------------------------------
    /// Tuning of the vehicle.
    physics::VehicleDef def;
    /// The vehicle may drive backwards.
    bool allow_reverse = true;

    /// Makes the vehicle at `pose` in the world of `system`; `chassis` stands for its
    /// chassis box and `body` adopts its rigid body. Nothing happens while one exists.
    void create(PhysicsSystem& system, const physics::Pose& pose, VehicleChassis& chassis,
                Rigidbody& body);
    /// Takes the vehicle out of the world (unbinding `chassis` when given).
    void destroy(VehicleChassis* chassis);

    /// The physics vehicle while it exists, else null.
    physics::Vehicle* vehicle() { return vehicle_.get(); }
    const physics::Vehicle* vehicle() const { return vehicle_.get(); }

    /// Hands `controls` to the vehicle: no throttle while the engine is off, no reverse
    /// unless allowed. Does nothing without a vehicle.
    void apply(DriverControls controls);
    /// Lets go of every control.
    void release();
    /// The controls as last applied.
    const DriverControls& applied() const { return applied_; }

    /// The engine runs (drives and sounds).
    bool engine_running() const { return engine_running_; }
    void set_engine_running(bool running) { engine_running_ = running; }

    /// Chassis velocity magnitude, m/s (0 without a vehicle).
    float speed() const;
    /// Velocity along the vehicle's forward axis, m/s (negative backwards).
    float forward_speed() const;
    /// True while a gear change is in progress.
    bool shifting() const;

private:
    std::unique_ptr<physics::Vehicle> vehicle_;
    DriverControls applied_;
    bool engine_running_ = true;
};

}  // namespace mr
