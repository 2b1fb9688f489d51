#pragma once
// A computer driver for a Vehicle: follows a waypoint path with pure-pursuit steering,
// holds a target speed, slows for sharp corners and brakes to a stop at a stop point.
// It only turns a pose and a speed into VehicleInput; it never touches the world.

#include <cstddef>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/vehicle.h"
#include "platform/physics/world.h"

namespace mr::physics {

/// Which point of the vehicle is brought to the stop point.
enum class StopReference {
    rear_axle,  ///< the rear axle (the point pure pursuit steers)
    origin,     ///< the vehicle's origin (for a bus, the chassis box centre)
};

/// Tuning of the driver. Values that are not finite or out of range are replaced or
/// clamped when the driver is made. Distances in metres, speeds in m/s, accelerations in m/s^2.
struct AutoDriverDef {
    float wheelbase = 6.0f;  ///< front to rear axle, metres
    /// Rear axle position along the vehicle's forward axis from its origin, metres
    /// (negative behind); pure pursuit steers the rear axle onto the path.
    float rear_axle_offset = -2.4f;
    float max_steer_angle = 0.6f;    ///< the vehicle's full steering angle, radians
    float look_ahead_min = 6.0f;     ///< look-ahead at standstill, metres
    float look_ahead_time = 0.5f;    ///< extra look-ahead per m/s of speed, seconds
    float max_lateral_accel = 2.0f;  ///< corner speeds keep sideways acceleration below this
    float min_corner_speed = 2.5f;   ///< never plans slower than this for a corner, m/s
    float comfort_decel = 2.0f;      ///< deceleration planned for corners and the stop
    float speed_gain = 0.35f;        ///< throttle per m/s of speed error
    float speed_integral = 0.08f;    ///< throttle per m of accumulated speed error
    /// Brake per m/s of excess speed; firm enough that a loaded bus holds the planned
    /// speed down to the stop.
    float brake_gain = 0.8f;
    float stop_tolerance = 1.0f;  ///< arrived when this close to the stop point, metres
    float creep_speed = 1.2f;     ///< final approach speed to the stop point, m/s
    /// The point that stops on the stop point.
    StopReference stop_reference = StopReference::rear_axle;
};

/// Pure-pursuit path follower with speed control.
class AutoDriver {
public:
    /// A driver with no path (it brakes until given one).
    explicit AutoDriver(const AutoDriverDef& def = {});

    /// Sets the path; `loop` joins the last waypoint back to the first.
    void set_path(std::vector<glm::vec3> waypoints, bool loop);
    /// Sets the cruising speed, m/s (clamped to 0..100; not finite: 0).
    void set_target_speed(float speed);
    /// Sets (or clears) the point to stop at; it is projected onto the path. Without one an
    /// open path stops at its end; a loop is driven round and round.
    void set_stop_point(std::optional<glm::vec3> point);

    /// Fills wheelbase, rear axle and steering angle from a vehicle's tuning. Several rear
    /// (unsteered) axles count as one in their middle, as a tandem turns about it.
    static AutoDriverDef for_vehicle(const VehicleDef& vehicle, AutoDriverDef def = {});

    /// Inputs for the next step from the vehicle's pose and forward speed (m/s).
    VehicleInput update(const Pose& pose, float forward_speed, float dt);

    /// True once stopped within the tolerance of the stop point (or of the end of an open
    /// path without one). A stop point left behind on an open path is never arrived at.
    bool arrived() const { return arrived_; }
    /// Whole laps driven along a looping path since set_path.
    int laps() const { return laps_; }
    /// Distance along the path from the stop reference to the stop point, metres: negative
    /// once past it; infinite on a loop without one.
    float distance_to_stop() const { return distance_to_stop_; }
    /// Distance of the rear axle from the path at the last update, metres.
    float cross_track_error() const { return cross_track_; }
    /// Point steered at in the last update, world.
    glm::vec3 look_ahead_point() const { return look_ahead_; }
    /// Speed aimed at in the last update, m/s.
    float planned_speed() const { return planned_speed_; }

private:
    struct Projection {
        std::size_t segment = 0;
        float s = 0.0f;  // arc length from the first waypoint
        glm::vec3 point{0.0f};
        float distance = 0.0f;
    };
    std::size_t segment_count() const;
    glm::vec3 point_at(float s) const;
    Projection project(glm::vec3 p, std::size_t first, std::size_t count) const;
    float ahead(float from_s, float to_s) const;
    float stop_distance(float ref_s, float forward_speed);
    float corner_limit(float s_now) const;

    AutoDriverDef def_;
    std::vector<glm::vec3> points_;
    std::vector<float> arc_;  // arc length at each waypoint (and at the closing point)
    bool loop_ = false;
    float length_ = 0.0f;
    float target_speed_ = 8.0f;
    std::optional<float> stop_s_;
    std::size_t segment_ = 0;
    bool located_ = false;  // a first, whole-path search has been made
    float last_s_ = 0.0f;
    float progress_ = 0.0f;  // metres driven along the path since set_path
    float integral_ = 0.0f;
    bool arrived_ = false;
    bool passing_ = false;      // on a loop: just went past the stop point and is braking
    float last_stop_d_ = 0.0f;  // signed stop distance at the last update (infinite: none)
    int laps_ = 0;
    float distance_to_stop_ = 0.0f;
    float cross_track_ = 0.0f;
    glm::vec3 look_ahead_{0.0f};
    float planned_speed_ = 0.0f;
};

}  // namespace mr::physics
