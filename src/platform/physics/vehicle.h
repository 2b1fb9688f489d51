#pragma once
// A wheeled vehicle on a Bullet raycast vehicle: a box chassis on spring-damper wheels,
// an engine with an automatic gearbox, brakes, handbrake and rate-limited steering.
// Tuning comes from a VehicleDef, which loads from JSON (assets/vehicles/bus_types.json).
//
// Sections:
//   1. VehicleDef and its JSON form
//   2. Inputs and read-outs
//   3. Vehicle
//
// Vehicle frame: +Y up, +Z forward, +X to the driver's left (right-handed). Wheel
// positions are given in this frame relative to the body origin, the chassis box centre.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/physics/world.h"

namespace mr::physics {

// --- 1. VehicleDef ------------------------------------------------------------------------

/// One wheel.
struct WheelDef {
    glm::vec3 position{0.0f};  ///< top of the suspension, vehicle frame, metres
    float radius = 0.5f;       ///< metres
    float width = 0.3f;        ///< metres (for drawing)
    bool steered = false;      ///< turned by the steering
    bool driven = false;       ///< receives engine force
    bool handbrake = false;    ///< locked by the handbrake
};

/// Tuning of one vehicle type. Every field has a plausible heavy-bus default.
struct VehicleDef {
    std::string name = "bus";

    // Chassis
    glm::vec3 chassis_half_extents{1.25f, 1.4f, 5.5f};  ///< collision box, metres
    float mass = 11000.0f;                              ///< kg
    glm::vec3 center_of_mass{0.0f, -0.8f, 0.0f};        ///< vehicle frame, metres
    /// Wheels; empty means four wheels placed from the chassis box (front steered,
    /// rear driven and handbraked).
    std::vector<WheelDef> wheels;

    // Suspension, per wheel
    float suspension_stiffness = 250000.0f;           ///< spring rate, N/m
    float suspension_compression_damping = 30000.0f;  ///< N s/m while compressing
    float suspension_relaxation_damping = 40000.0f;   ///< N s/m while extending
    float suspension_rest_length = 0.35f;  ///< metres from the top to the wheel centre at rest
    float suspension_travel = 0.25f;       ///< metres the wheel may move either way
    float friction_slip = 1.1f;            ///< tyre grip: maximum friction force / wheel load
    /// 0..1: how much of the tyres' side force rolls the body (0 = none, 1 = physical).
    float roll_influence = 0.12f;

    // Engine and gearbox
    float engine_max_torque = 1100.0f;  ///< N m at the crankshaft
    float idle_rpm = 700.0f;            ///< rev/min
    float max_rpm = 2600.0f;            ///< rev/min, torque falls to 0 here
    std::vector<float> gear_ratios{5.0f, 3.0f, 1.9f, 1.3f, 1.0f};  ///< forward gears
    float reverse_ratio = 4.5f;           ///< magnitude; reverse drives backwards
    float final_drive = 4.5f;             ///< axle ratio
    float drivetrain_efficiency = 0.85f;  ///< 0..1
    float shift_up_rpm = 2100.0f;         ///< rev/min
    float shift_down_rpm = 1000.0f;       ///< rev/min
    float gear_change_time = 0.5f;        ///< seconds with no drive while shifting
    /// Below this forward speed (m/s) the gearbox may swap between forward and reverse.
    float reverse_engage_speed = 1.0f;

    // Brakes, resistance and limits
    float brake_force = 70000.0f;       ///< N, all wheels together at full brake
    float handbrake_force = 40000.0f;   ///< N, handbrake wheels together
    float rolling_resistance = 0.012f;  ///< rolling force / weight when not braking
    float drag_area = 6.5f;             ///< drag coefficient x frontal area, m^2
    float top_speed = 22.0f;            ///< m/s (JSON may give top_speed_kmh instead)
    float reverse_top_speed = 5.0f;     ///< m/s

    // Steering
    float max_steer_angle = 0.6f;  ///< radians at the steered wheels
    float steer_speed = 1.0f;      ///< radians per second the wheels turn
    /// Fraction of the steering angle left at top speed (it shrinks linearly with speed).
    float steer_at_top_speed = 0.35f;
};

/// Reads a VehicleDef; missing keys keep their defaults. Throws nlohmann::json errors on
/// wrongly typed values.
void from_json(const nlohmann::json& j, VehicleDef& def);
/// Why a definition cannot be driven (a size, mass or ratio that is not a usable positive
/// number, ...), or the empty text when it can.
std::string check(const VehicleDef& def);
/// Writes every field of a VehicleDef.
void to_json(nlohmann::json& j, const VehicleDef& def);
/// Reads a WheelDef; missing keys keep their defaults.
void from_json(const nlohmann::json& j, WheelDef& def);
/// Writes a WheelDef.
void to_json(nlohmann::json& j, const WheelDef& def);
/// The wheels a definition drives on: its own list, or four placed from the chassis box.
std::vector<WheelDef> effective_wheels(const VehicleDef& def);

// --- 2. Inputs and read-outs ----------------------------------------------------------------

/// Driver inputs, read every step until changed.
struct VehicleInput {
    float throttle = 0.0f;  ///< 0..1
    float brake = 0.0f;     ///< 0..1
    float steer = 0.0f;     ///< -1 full left .. 1 full right
    bool handbrake = false;
    /// Drive backwards: the gearbox engages reverse once nearly stopped, and the
    /// throttle then pushes the vehicle backwards.
    bool reverse = false;
};

/// State of one wheel after the last step.
struct WheelState {
    Pose pose;                       ///< wheel centre and orientation (steer and spin), world
    bool in_contact = false;         ///< touching the ground
    glm::vec3 contact_point{0.0f};   ///< world, valid when in contact
    float suspension_length = 0.0f;  ///< metres from the top to the wheel centre
    float slip = 0.0f;               ///< 0 full grip .. 1 sliding: drives skid sounds and marks
};

// --- 3. Vehicle -------------------------------------------------------------------------------

/// A vehicle in a PhysicsWorld, updated by every world step. The world must outlive it.
class Vehicle {
public:
    /// Creates the chassis body (user value `user`) at `pose` and its wheels.
    Vehicle(PhysicsWorld& world, const VehicleDef& def, const Pose& pose, std::uint64_t user = 0);
    ~Vehicle();
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    /// Sets the driver inputs (clamped); any input that asks for motion wakes the chassis.
    void set_input(const VehicleInput& input);
    /// Current driver inputs.
    const VehicleInput& input() const { return input_; }
    /// Teleports the vehicle to `pose`, at rest, in first gear.
    void reset(const Pose& pose);

    /// The tuning it was built with.
    const VehicleDef& def() const { return def_; }
    /// The chassis body: add more colliders or triggers to it as needed.
    BodyId body() const { return body_; }
    /// The chassis box collider.
    ColliderId chassis_collider() const { return chassis_; }
    /// Chassis pose (body origin), world.
    Pose pose() const;
    /// Chassis velocity, m/s, world.
    glm::vec3 velocity() const;
    /// Magnitude of the chassis velocity, m/s.
    float speed() const;
    /// Velocity along the vehicle's forward axis, m/s (negative when going backwards).
    float forward_speed() const;

    /// Gear engaged: -1 reverse, 1..N forward.
    int gear() const { return gear_; }
    /// True while a gear change is in progress (no drive).
    bool shifting() const { return shift_timer_ > 0.0f; }
    /// Engine speed, rev/min.
    float rpm() const { return rpm_; }
    /// Throttle that reached the engine in the last step, 0..1 (0 while shifting).
    float effective_throttle() const { return effective_throttle_; }
    /// Total drive force at the wheels in the last step, N (negative backwards).
    float drive_force() const { return drive_force_; }
    /// Current steering angle at the steered wheels, radians (positive = right).
    float steer_angle() const { return steer_angle_; }

    /// Number of wheels.
    std::size_t wheel_count() const;
    /// State of wheel `i` after the last step.
    WheelState wheel(std::size_t i) const;
    /// Number of wheels touching the ground.
    int wheels_in_contact() const;

private:
    struct Impl;
    // One update of the drive train, run by the world just before each step.
    void update(float dt);

    PhysicsWorld& world_;
    VehicleDef def_;
    BodyId body_;
    ColliderId chassis_;
    std::unique_ptr<Impl> impl_;
    VehicleInput input_;
    int gear_ = 1;
    int target_gear_ = 1;
    float shift_timer_ = 0.0f;
    float rpm_ = 0.0f;
    float effective_throttle_ = 0.0f;
    float drive_force_ = 0.0f;
    float steer_angle_ = 0.0f;
};

}  // namespace mr::physics
