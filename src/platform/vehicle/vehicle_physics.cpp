/*
 * Owns the physics vehicle and links its collider and rigid body to the game's components.
 * Controls reach it only between create and destroy; apply converts them to the library's input
 * and keeps them in applied_, and the speed and gear queries answer zero or false without a
 * vehicle.
 */
#include "platform/vehicle/vehicle_physics.h"

namespace mr {

void VehicleChassis::on_destroy() {
    PhysicsSystem::of(game()).leave_contacts(*this);
}

void VehicleChassis::bind_to(physics::ColliderId id, Rigidbody* body) {
    id_ = id;
    body_owner_ = body;
}

VehiclePhysics::VehiclePhysics() = default;
VehiclePhysics::~VehiclePhysics() = default;

void VehiclePhysics::create(PhysicsSystem& system, const physics::Pose& pose,
                            VehicleChassis& chassis, Rigidbody& body) {
    if (vehicle_) return;
    vehicle_ = std::make_unique<physics::Vehicle>(system.world(), def, pose,
                                                  PhysicsSystem::user_of(chassis));
    // The collider and body come from the vehicle, so both links have to wait until it is
    // constructed.
    chassis.bind_to(vehicle_->chassis_collider(), &body);
    body.adopt_body(vehicle_->body());
}

void VehiclePhysics::destroy(VehicleChassis* chassis) {
    // Unbinding comes first so the chassis doesn't keep the id of a collider that is gone.
    if (chassis) chassis->bind_to({}, nullptr);
    vehicle_.reset();
}

void VehiclePhysics::apply(DriverControls c) {
    if (!vehicle_) return;
    if (!allow_reverse) c.reverse = false;
    physics::VehicleInput in;
    // Only the throttle sent to physics is cut; applied_ still records the accelerator as pressed.
    in.throttle = engine_running_ ? c.accelerator.input : 0.0f;
    in.brake = c.brake.input;
    in.steer = -c.steer;  // the physics library steers the other way round
    in.handbrake = c.handbrake;
    in.reverse = c.reverse;
    vehicle_->set_input(in);
    applied_ = c;
}

void VehiclePhysics::release() {
    applied_ = DriverControls{};
    if (vehicle_) vehicle_->set_input(physics::VehicleInput{});
}

float VehiclePhysics::speed() const {
    return vehicle_ ? vehicle_->speed() : 0.0f;
}
float VehiclePhysics::forward_speed() const {
    return vehicle_ ? vehicle_->forward_speed() : 0.0f;
}
bool VehiclePhysics::shifting() const {
    return vehicle_ && vehicle_->shifting();
}

}  // namespace mr
