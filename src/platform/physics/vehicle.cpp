// Vehicle on btRaycastVehicle.
//
// Sections:
//   1. JSON form of VehicleDef
//   2. Bullet glue: wheel ray caster and the step hook
//   3. Construction
//   4. The per-step update: gearbox, engine, brakes, resistance, steering
//   5. Read-outs
//
// btRaycastVehicle measures suspension stiffness and damping per kilogram of chassis,
// takes brakes as an impulse per step and ignores the brake of a wheel that has engine
// force; the update converts our physical units and keeps the two apart.

#include "platform/physics/vehicle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "platform/physics/world_internal.h"

namespace mr::physics {

using detail::to_bt;
using detail::to_glm;

// --- 1. JSON ----------------------------------------------------------------------------------

namespace {

// A missing key keeps the fallback. A key that is present must hold an array of at least three
// numbers, since at() and get() throw otherwise.
glm::vec3 read_vec3(const nlohmann::json& j, const char* key, glm::vec3 fallback) {
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    return {it->at(0).get<float>(), it->at(1).get<float>(), it->at(2).get<float>()};
}

// Leaves the field alone when the key is absent, so a file needs to name only the values that
// differ from what the object already holds. A value of the wrong type throws.
template <typename T>
void read(const nlohmann::json& j, const char* key, T& field) {
    if (const auto it = j.find(key); it != j.end()) it->get_to(field);
}

nlohmann::json vec3_json(glm::vec3 v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}

}  // namespace

void from_json(const nlohmann::json& j, WheelDef& w) {
    w.position = read_vec3(j, "position", w.position);
    read(j, "radius", w.radius);
    read(j, "width", w.width);
    read(j, "steered", w.steered);
    read(j, "driven", w.driven);
    read(j, "handbrake", w.handbrake);
}

void to_json(nlohmann::json& j, const WheelDef& w) {
    j = {{"position", vec3_json(w.position)},
         {"radius", w.radius},
         {"width", w.width},
         {"steered", w.steered},
         {"driven", w.driven},
         {"handbrake", w.handbrake}};
}

void from_json(const nlohmann::json& j, VehicleDef& d) {
    read(j, "name", d.name);
    d.chassis_half_extents = read_vec3(j, "chassis_half_extents", d.chassis_half_extents);
    read(j, "mass", d.mass);
    d.center_of_mass = read_vec3(j, "center_of_mass", d.center_of_mass);
    // A wheel list replaces the whole previous list rather than merging with it. Each entry is
    // read through the WheelDef overload above.
    read(j, "wheels", d.wheels);
    read(j, "suspension_stiffness", d.suspension_stiffness);
    read(j, "suspension_compression_damping", d.suspension_compression_damping);
    read(j, "suspension_relaxation_damping", d.suspension_relaxation_damping);
    read(j, "suspension_rest_length", d.suspension_rest_length);
    read(j, "suspension_travel", d.suspension_travel);
    read(j, "friction_slip", d.friction_slip);
    read(j, "roll_influence", d.roll_influence);
    read(j, "engine_max_torque", d.engine_max_torque);
    read(j, "idle_rpm", d.idle_rpm);
    read(j, "max_rpm", d.max_rpm);
    read(j, "gear_ratios", d.gear_ratios);
    read(j, "reverse_ratio", d.reverse_ratio);
    read(j, "final_drive", d.final_drive);
    read(j, "drivetrain_efficiency", d.drivetrain_efficiency);
    read(j, "shift_up_rpm", d.shift_up_rpm);
    read(j, "shift_down_rpm", d.shift_down_rpm);
    read(j, "gear_change_time", d.gear_change_time);
    read(j, "reverse_engage_speed", d.reverse_engage_speed);
    read(j, "brake_force", d.brake_force);
    read(j, "handbrake_force", d.handbrake_force);
    read(j, "rolling_resistance", d.rolling_resistance);
    read(j, "drag_area", d.drag_area);
    read(j, "top_speed", d.top_speed);
    // Read after top_speed, so the km/h form wins when both keys are present; 90 km/h becomes 25
    // m/s.
    if (const auto it = j.find("top_speed_kmh"); it != j.end())
        d.top_speed = it->get<float>() / 3.6f;
    read(j, "reverse_top_speed", d.reverse_top_speed);
    read(j, "max_steer_angle", d.max_steer_angle);
    // The degree form likewise overrides the radian one; 45 degrees becomes about 0.785 rad.
    if (const auto it = j.find("max_steer_angle_deg"); it != j.end())
        d.max_steer_angle = it->get<float>() * std::numbers::pi_v<float> / 180.0f;
    read(j, "steer_speed", d.steer_speed);
    read(j, "steer_at_top_speed", d.steer_at_top_speed);
}

// Returns the first problem found, in the order of the tests below, or an empty string when there
// is none. It only reports and never alters the definition.
std::string check(const VehicleDef& d) {
    // Everything must be a finite number of a sane size; these must also be positive.
    constexpr float kLargest = 1e8f;
    std::string why;
    // Once a reason is set, later calls return at once, so the first message survives. The finite
    // test comes first because NaN compares false with everything and would slip past the sign
    // tests.
    auto sane = [&](float v, const char* name, bool positive) {
        if (!why.empty()) return;
        if (!std::isfinite(v) || std::abs(v) > kLargest)
            why = std::string(name) + " is not a usable number";
        else if (positive ? v <= 0 : v < 0)
            why = std::string(name) + (positive ? " must be above 0" : " must not be negative");
    };
    auto sane3 = [&](glm::vec3 v, const char* name, bool positive) {
        for (int i = 0; i < 3; ++i) sane(v[i], name, positive);
    };
    sane3(d.chassis_half_extents, "chassis_half_extents", true);
    sane(d.mass, "mass", true);
    // The centre of mass and the wheel positions may be negative, as they are offsets from the
    // vehicle's origin, so they are tested for being finite but not for their sign.
    for (int i = 0; i < 3; ++i) {
        if (why.empty() && !std::isfinite(d.center_of_mass[i]))
            why = "center_of_mass is not usable";
    }
    for (const WheelDef& w : d.wheels) {
        for (int i = 0; i < 3; ++i) {
            if (why.empty() && !std::isfinite(w.position[i]))
                why = "a wheel position is not usable";
        }
        sane(w.radius, "a wheel radius", true);
        sane(w.width, "a wheel width", true);
    }
    sane(d.suspension_stiffness, "suspension_stiffness", false);
    sane(d.suspension_compression_damping, "suspension_compression_damping", false);
    sane(d.suspension_relaxation_damping, "suspension_relaxation_damping", false);
    sane(d.suspension_rest_length, "suspension_rest_length", true);
    sane(d.suspension_travel, "suspension_travel", false);
    sane(d.friction_slip, "friction_slip", true);
    sane(d.roll_influence, "roll_influence", false);
    sane(d.engine_max_torque, "engine_max_torque", false);
    sane(d.idle_rpm, "idle_rpm", true);
    sane(d.max_rpm, "max_rpm", true);
    // The rev range must not be empty, and update() relies on at least one forward gear for its
    // shifting.
    if (why.empty() && d.max_rpm <= d.idle_rpm) why = "max_rpm must be above idle_rpm";
    if (why.empty() && d.gear_ratios.empty()) why = "gear_ratios needs at least one gear";
    for (float g : d.gear_ratios) sane(g, "a gear ratio", true);
    sane(d.reverse_ratio, "reverse_ratio", true);
    sane(d.final_drive, "final_drive", true);
    sane(d.drivetrain_efficiency, "drivetrain_efficiency", true);
    sane(d.shift_up_rpm, "shift_up_rpm", true);
    sane(d.shift_down_rpm, "shift_down_rpm", true);
    sane(d.gear_change_time, "gear_change_time", false);
    sane(d.reverse_engage_speed, "reverse_engage_speed", false);
    sane(d.brake_force, "brake_force", false);
    sane(d.handbrake_force, "handbrake_force", false);
    sane(d.rolling_resistance, "rolling_resistance", false);
    sane(d.drag_area, "drag_area", false);
    sane(d.top_speed, "top_speed", true);
    sane(d.reverse_top_speed, "reverse_top_speed", true);
    sane(d.max_steer_angle, "max_steer_angle", true);
    sane(d.steer_speed, "steer_speed", true);
    sane(d.steer_at_top_speed, "steer_at_top_speed", false);
    return why;
}

// Writes metres per second and radians only, not the km/h and degree keys. Reading the result back
// therefore takes the plain fields and no override applies.
void to_json(nlohmann::json& j, const VehicleDef& d) {
    j = {{"name", d.name},
         {"chassis_half_extents", vec3_json(d.chassis_half_extents)},
         {"mass", d.mass},
         {"center_of_mass", vec3_json(d.center_of_mass)},
         {"wheels", d.wheels},
         {"suspension_stiffness", d.suspension_stiffness},
         {"suspension_compression_damping", d.suspension_compression_damping},
         {"suspension_relaxation_damping", d.suspension_relaxation_damping},
         {"suspension_rest_length", d.suspension_rest_length},
         {"suspension_travel", d.suspension_travel},
         {"friction_slip", d.friction_slip},
         {"roll_influence", d.roll_influence},
         {"engine_max_torque", d.engine_max_torque},
         {"idle_rpm", d.idle_rpm},
         {"max_rpm", d.max_rpm},
         {"gear_ratios", d.gear_ratios},
         {"reverse_ratio", d.reverse_ratio},
         {"final_drive", d.final_drive},
         {"drivetrain_efficiency", d.drivetrain_efficiency},
         {"shift_up_rpm", d.shift_up_rpm},
         {"shift_down_rpm", d.shift_down_rpm},
         {"gear_change_time", d.gear_change_time},
         {"reverse_engage_speed", d.reverse_engage_speed},
         {"brake_force", d.brake_force},
         {"handbrake_force", d.handbrake_force},
         {"rolling_resistance", d.rolling_resistance},
         {"drag_area", d.drag_area},
         {"top_speed", d.top_speed},
         {"reverse_top_speed", d.reverse_top_speed},
         {"max_steer_angle", d.max_steer_angle},
         {"steer_speed", d.steer_speed},
         {"steer_at_top_speed", d.steer_at_top_speed}};
}

// Supplies the wheels when the definition lists none. The constructor and AutoDriver::for_vehicle
// both go through here, so the simulated axles and the ones steered for are the same.
std::vector<WheelDef> effective_wheels(const VehicleDef& d) {
    if (!d.wheels.empty()) return d.wheels;
    const glm::vec3 h = d.chassis_half_extents;
    // For half extents of (1.25, 1.5, 6) the wheels sit at x = ±1, y = -1.1, with the axles at z =
    // 3.6 and z = -3. The lower bound keeps left and right apart on a very narrow chassis.
    const float x = std::max(h.x - 0.25f, 0.1f);
    const float y = -h.y + 0.4f;
    const float front = h.z * 0.6f, rear = -h.z * 0.5f;
    std::vector<WheelDef> wheels(4);
    wheels[0].position = {x, y, front};  // front left (+X is left)
    wheels[1].position = {-x, y, front};
    wheels[2].position = {x, y, rear};
    wheels[3].position = {-x, y, rear};
    for (int i = 0; i < 2; ++i) wheels[i].steered = true;
    for (int i = 2; i < 4; ++i) wheels[i].driven = wheels[i].handbrake = true;
    return wheels;
}

// --- 2. Bullet glue -----------------------------------------------------------------------------

namespace {

// Wheel rays see solids only, never triggers or the vehicle's own colliders.
struct WheelRaycaster : btVehicleRaycaster {
    WheelRaycaster(detail::WorldImpl& w, RayQuery q) : world(w), query(q) {}

    // Bullet calls this for each wheel during updateVehicle(). A null return means the wheel hangs
    // free; the result is filled in only on a hit, with the distance as a fraction of the ray's
    // length.
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        btVector3 point, normal;
        btScalar fraction = 0;
        int child = -1;
        const btCollisionObject* o =
            world.ray_test(from, to, query, point, normal, fraction, child);
        if (!o) return nullptr;
        result.m_hitPointInWorld = point;
        result.m_hitNormalInWorld = normal.normalized();
        result.m_distFraction = fraction;
        // Only tested for null: Bullet treats every ground as fixed.
        return const_cast<btCollisionObject*>(o);
    }

    detail::WorldImpl& world;
    RayQuery query;
};

constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.2f;  // kg/m^3
// One radian per second is about 9.55 revolutions per minute.
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * std::numbers::pi_v<float>);

}  // namespace

// Links the vehicle to the world's step. The world holds a plain pointer to this object in its
// hook list, so it must be taken off that list before it is destroyed.
struct Vehicle::Impl : detail::StepHook {
    Impl(Vehicle& v, detail::WorldImpl& w, RayQuery q) : owner(v), raycaster(w, q) {}

    void before_step(float dt) override { owner.update(dt); }
    // Wheels are placed for the pose the chassis has after the step.
    void after_step() override {
        // A sleeping chassis has not moved, so its wheels are still in the right place.
        if (!chassis->isActive()) return;
        for (int i = 0; i < vehicle->getNumWheels(); ++i) {
            // Bullet clears the contact flag when it places a wheel; keep the step's.
            btWheelInfo& w = vehicle->getWheelInfo(i);
            // update() reads this flag on the next step to work out grip, and wheel() and
            // wheels_in_contact() report it. Without the restore they would all see the wheels in
            // the air.
            const bool contact = w.m_raycastInfo.m_isInContact;
            vehicle->updateWheelTransform(i, false);
            w.m_raycastInfo.m_isInContact = contact;
        }
    }

    Vehicle& owner;
    // Declared before the Bullet vehicle, which keeps a pointer to it. Members are destroyed in
    // reverse order, so the vehicle goes first.
    WheelRaycaster raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btRigidBody* chassis = nullptr;
    std::vector<WheelDef> wheels;
    std::vector<float> brake_slip;  // share of the brake beyond grip, per wheel
    int driven = 0;
    int handbraked = 0;
    // Mean radius of the driven wheels. The half metre stays in use when no wheel is driven, so
    // the divisions in update() still have a usable value.
    float driven_radius = 0.5f;
};

// --- 3. Construction
// -------------------------------------------------------------------------------

Vehicle::Vehicle(PhysicsWorld& world, const VehicleDef& def, const Pose& pose, std::uint64_t user)
    : world_(world), def_(def) {
    BodyDef bd;
    bd.type = BodyType::dynamic;
    bd.pose = pose;
    // The lower bound keeps the per-kilogram divisions below from dividing by zero or a negative
    // mass. The same bounded value is used for the wheel loads.
    bd.mass = std::max(def.mass, 1.0f);
    bd.center_of_mass = def.center_of_mass;
    bd.angular_damping = 0.1f;
    bd.user = user;
    body_ = world_.create_body(bd);
    ColliderDef chassis;
    chassis.shape = ShapeType::box;
    chassis.half_extents = def.chassis_half_extents;
    chassis.user = user;
    chassis_ = world_.create_collider(body_, chassis);

    detail::WorldImpl& w = world_.internals();
    RayQuery query;
    query.mask = bd.filter.mask;
    // The rays start inside the chassis, so without this they could hit the vehicle itself instead
    // of the road.
    query.ignore_body = body_;
    impl_ = std::make_unique<Impl>(*this, w, query);
    Impl& im = *impl_;
    im.chassis = w.body(body_)->rigid.get();
    im.vehicle = std::make_unique<btRaycastVehicle>(im.tuning, im.chassis, &im.raycaster);
    im.vehicle->setCoordinateSystem(0, 1, 2);  // right = X axis, up = Y, forward = Z
    im.wheels = effective_wheels(def);

    const float mass = bd.mass;
    // Weight carried by one wheel at rest if all share equally: 12000 kg on four wheels gives
    // 29430 N. It only sets the cap on suspension force below.
    const float static_load =
        mass * kGravity / static_cast<float>(std::max<std::size_t>(im.wheels.size(), 1));
    float radius_sum = 0.0f;
    for (const WheelDef& wd : im.wheels) {
        // Bullet places wheels relative to the body's centre of mass, while the definition
        // measures them from the vehicle's origin, hence the subtraction. The suspension points
        // down, and the axle along -X makes positive wheel rotation roll forwards.
        btWheelInfo& wi = im.vehicle->addWheel(
            to_bt(wd.position - def.center_of_mass), btVector3(0, -1, 0), btVector3(-1, 0, 0),
            def.suspension_rest_length, wd.radius, im.tuning, wd.steered);
        wi.m_suspensionStiffness = def.suspension_stiffness / mass;
        wi.m_wheelsDampingCompression = def.suspension_compression_damping / mass;
        wi.m_wheelsDampingRelaxation = def.suspension_relaxation_damping / mass;
        // Bullet wants this one in centimetres.
        wi.m_maxSuspensionTravelCm = def.suspension_travel * 100.0f;
        // Six times the resting load leaves room for bumps and weight transfer while still
        // limiting the push from a hard landing.
        wi.m_maxSuspensionForce = static_load * 6.0f;
        wi.m_frictionSlip = def.friction_slip;
        wi.m_rollInfluence = def.roll_influence;
        if (wd.driven) {
            ++im.driven;
            radius_sum += wd.radius;
        }
        if (wd.handbrake) ++im.handbraked;
    }
    im.brake_slip.assign(im.wheels.size(), 0.0f);
    if (im.driven > 0) im.driven_radius = radius_sum / static_cast<float>(im.driven);
    // Places the wheels for the starting pose, so that wheel() gives sensible positions before the
    // first step.
    for (int i = 0; i < im.vehicle->getNumWheels(); ++i) im.vehicle->updateWheelTransform(i, false);
    // Registered last, when the Bullet vehicle and the wheel list that the hook uses are complete.
    w.hooks.push_back(impl_.get());
    rpm_ = def_.idle_rpm;
}

// The hook goes first, so that no step can call into a vehicle whose body has been destroyed.
Vehicle::~Vehicle() {
    auto& hooks = world_.internals().hooks;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), impl_.get()), hooks.end());
    world_.destroy_body(body_);
}

void Vehicle::set_input(const VehicleInput& in) {
    VehicleInput c = in;
    c.throttle = std::clamp(c.throttle, 0.0f, 1.0f);
    c.brake = std::clamp(c.brake, 0.0f, 1.0f);
    c.steer = std::clamp(c.steer, -1.0f, 1.0f);
    // Must be worked out before input_ is overwritten, as it compares with the previous reverse
    // setting. A sleeping vehicle skips its whole update, so throttle, a direction change or
    // steering that still has to turn must wake it. Braking alone does not, and a parked vehicle
    // can stay asleep with its brake on.
    const bool wants_motion = c.throttle > 0.0f || c.reverse != input_.reverse ||
                              std::abs(c.steer * def_.max_steer_angle - steer_angle_) > 1e-3f;
    input_ = c;
    if (wants_motion) world_.wake(body_);
}

// Puts the vehicle at rest in first gear with straight wheels. The last input is kept, so a held
// throttle or reverse request takes effect again from the next update.
void Vehicle::reset(const Pose& pose) {
    world_.set_body_pose(body_, pose);
    world_.set_linear_velocity(body_, glm::vec3(0.0f));
    world_.set_angular_velocity(body_, glm::vec3(0.0f));
    gear_ = target_gear_ = 1;
    shift_timer_ = 0.0f;
    steer_angle_ = 0.0f;
    rpm_ = def_.idle_rpm;
    impl_->vehicle->resetSuspension();
    for (int i = 0; i < impl_->vehicle->getNumWheels(); ++i)
        impl_->vehicle->updateWheelTransform(i, false);
}

// --- 4. The per-step update
// ---------------------------------------------------------------------------

void Vehicle::update(float dt) {
    Impl& im = *impl_;
    btRaycastVehicle& rv = *im.vehicle;
    // A parked, sleeping vehicle costs nothing until something wakes it.
    if (!im.chassis->isActive()) {
        // Cleared so that read-outs do not show the drive of the last active step. Gear changes
        // and steering also stand still while the vehicle sleeps.
        effective_throttle_ = 0.0f;
        drive_force_ = 0.0f;
        return;
    }
    const float v = forward_speed();
    const int gears = static_cast<int>(def_.gear_ratios.size());
    // Forward gears count from 1 and reverse is any negative number. The reverse ratio is positive
    // too; the sign of the force comes from the direction further down.
    auto ratio_of = [&](int gear) {
        if (gear < 0) return def_.reverse_ratio;
        return gears > 0 ? def_.gear_ratios[std::clamp(gear, 1, gears) - 1] : 1.0f;
    };
    // The tiny minimum keeps the timer above zero even for a change time of zero, so the next
    // update still enters the branch that puts the new gear in.
    auto begin_shift = [&](int to) {
        target_gear_ = to;
        shift_timer_ = std::max(def_.gear_change_time, 1e-6f);
    };

    // Gearbox -----------------------------------------------------------------------
    if (shift_timer_ > 0.0f) {
        // The old gear stays in gear_ until the timer runs out. This comes before the engine speed
        // is worked out, so that the speed already uses the new ratio; the small tolerance absorbs
        // rounding left over from subtracting dt.
        shift_timer_ -= dt;
        if (shift_timer_ <= 1e-6f) {
            shift_timer_ = 0.0f;
            gear_ = target_gear_;
        }
    }
    float throttle = input_.throttle;
    const float wheel_rpm = std::abs(v) / im.driven_radius * kRadPerSecToRpm;
    // Engine speed follows from road speed, with no clutch slip modelled. At 10 m/s on 0.5 m
    // wheels the wheels turn at 191 rpm; a gear of 3 and a final drive of 5 make that about 2865
    // rpm. It never falls below idle, which lets the vehicle pull away from rest.
    rpm_ = std::max(wheel_rpm * ratio_of(gear_) * def_.final_drive, def_.idle_rpm);
    if (!shifting()) {
        // A direction change takes priority over the automatic shifts, which run only when the
        // gear already agrees with the request. Above the engage speed the throttle is cut, but no
        // brake is added here.
        if (input_.reverse && gear_ > 0) {
            // Swap direction only when nearly stopped; until then the throttle is idle.
            if (v < def_.reverse_engage_speed)
                begin_shift(-1);
            else
                throttle = 0.0f;
        } else if (!input_.reverse && gear_ < 0) {
            if (v > -def_.reverse_engage_speed)
                begin_shift(1);
            else
                throttle = 0.0f;
        } else if (gear_ > 0) {
            // Shifting from a ratio of 3 to 2 at 2000 rpm drops the engine to about 1333 rpm.
            // shift_down_rpm has to lie below that, or the gearbox would keep swapping between the
            // two gears.
            if (rpm_ > def_.shift_up_rpm && gear_ < gears)
                begin_shift(gear_ + 1);
            else if (rpm_ < def_.shift_down_rpm && gear_ > 1)
                begin_shift(gear_ - 1);
        }
    }
    // Tested again because a shift may have begun just above; the drive is cut from that same
    // step.
    if (shifting()) throttle = 0.0f;

    // Engine --------------------------------------------------------------------------
    float torque_share = 1.0f;  // flat torque up to the shift point, then down to max rpm
    // With a shift point of 2000 and a maximum of 2500 rpm, 2250 rpm leaves half the torque. If
    // the maximum is not above the shift point, the torque drops straight to zero and the division
    // is avoided.
    if (rpm_ > def_.shift_up_rpm)
        torque_share =
            def_.max_rpm > def_.shift_up_rpm
                ? std::clamp((def_.max_rpm - rpm_) / (def_.max_rpm - def_.shift_up_rpm), 0.0f, 1.0f)
                : 0.0f;
    const float limit = gear_ > 0 ? def_.top_speed : def_.reverse_top_speed;
    // Speed in the direction of the selected gear. It is negative while rolling the other way,
    // which leaves the governor fully open.
    const float along = gear_ > 0 ? v : -v;
    // Fade the drive out over the last few percent below the top speed.
    const float governor = std::clamp((limit - along) / (0.03f * limit + 0.1f), 0.0f, 1.0f);
    // For a limit of 25 m/s the fade is 0.85 m/s wide, so 24.575 m/s leaves half the throttle. It
    // only takes drive away; a descent can still carry the vehicle past the limit.
    throttle *= governor;
    effective_throttle_ = throttle;
    const float direction = gear_ > 0 ? 1.0f : -1.0f;
    // Torque at the wheels divided by their radius gives the total force: 1000 N m through ratios
    // of 3 and 5 at 0.9 efficiency on 0.5 m wheels is 27000 N.
    drive_force_ = direction * def_.engine_max_torque * torque_share * throttle * ratio_of(gear_) *
                   def_.final_drive * def_.drivetrain_efficiency / im.driven_radius;
    if (im.driven == 0) drive_force_ = 0.0f;

    // Brakes and rolling resistance ----------------------------------------------------
    const int n = rv.getNumWheels();
    // Taken from the body, so it is the mass Bullet actually simulates. The body is dynamic, which
    // keeps the inverse mass above zero.
    const float mass = 1.0f / im.chassis->getInvMass();
    // The service brake is spread over all wheels, the handbrake only over those marked for it.
    // Both are totals in newtons for the whole vehicle.
    const float service = input_.brake * def_.brake_force / static_cast<float>(std::max(n, 1));
    const float hand =
        im.handbraked > 0 ? def_.handbrake_force / static_cast<float>(im.handbraked) : 0.0f;
    const float rolling =
        def_.rolling_resistance * mass * kGravity / static_cast<float>(std::max(n, 1));
    for (int i = 0; i < n; ++i) {
        const WheelDef& wd = im.wheels[static_cast<std::size_t>(i)];
        float brake = service + (input_.handbrake && wd.handbrake ? hand : 0.0f);
        float engine = wd.driven ? drive_force_ / static_cast<float>(im.driven) : 0.0f;
        if (brake > 0.0f) engine = 0.0f;  // Bullet would drop the brake otherwise
        // Rolling resistance acts only on wheels that are neither braked nor driven. The exact
        // comparison with zero works because both values are set to plain zero when unused.
        if (brake == 0.0f && engine == 0.0f) brake = rolling;
        // A brake can hold no more than the tyre grips; beyond that the wheel locks and
        // slides, which Bullet would not limit on its own.
        const btWheelInfo& info = rv.getWheelInfo(i);
        // The suspension force is the one from the previous updateVehicle(), since this step's
        // call comes at the end. A wheel in the air has no grip.
        const float grip = info.m_raycastInfo.m_isInContact
                               ? def_.friction_slip * info.m_wheelsSuspensionForce
                               : 0.0f;
        float& locked = im.brake_slip[static_cast<std::size_t>(i)];
        locked = 0.0f;
        // With a 20000 N brake and 15000 N of grip, a quarter is recorded as lock and 15000 N is
        // applied. A wheel off the ground records no lock, and plain rolling resistance is left
        // alone.
        if (brake > grip && brake > rolling) {
            locked = grip > 0.0f ? 1.0f - grip / brake : 0.0f;
            brake = grip;
        }
        rv.applyEngineForce(engine, i);
        rv.setBrake(brake * dt, i);  // Bullet takes the brake as an impulse per step
    }

    // Air drag ----------------------------------------------------------------------
    const btVector3 vel = im.chassis->getLinearVelocity();
    const float speed2 = vel.length2();
    if (speed2 > 1e-4f) {
        // At 20 m/s with a drag area of 6 square metres this is 1440 N. The speed test above
        // avoids normalising a vector of almost no length.
        const float drag = 0.5f * kAirDensity * def_.drag_area * speed2;
        im.chassis->applyCentralForce(-vel.normalized() * drag);
    }

    // Steering: rate-limited, narrower at speed ------------------------------------------
    const float speed_share =
        def_.top_speed > 0.0f ? std::clamp(std::abs(v) / def_.top_speed, 0.0f, 1.0f) : 0.0f;
    // With steer_at_top_speed at 0.4, half the top speed leaves 0.7 of the full angle.
    const float reach = 1.0f - (1.0f - def_.steer_at_top_speed) * speed_share;
    const float target = input_.steer * def_.max_steer_angle * reach;
    const float max_turn = def_.steer_speed * dt;
    // Moves towards the target by at most max_turn, so the wheels need several steps to reach a
    // large angle and return just as gradually when released.
    steer_angle_ += std::clamp(target - steer_angle_, -max_turn, max_turn);
    for (int i = 0; i < n; ++i)
        if (im.wheels[static_cast<std::size_t>(i)].steered)
            rv.setSteeringValue(-steer_angle_, i);  // Bullet turns towards +X (left)

    // Comes last because it uses the engine forces, brakes and steering angles set above. It casts
    // the wheel rays and applies the suspension and tyre impulses to the chassis before the world
    // steps.
    rv.updateVehicle(dt);
}

// --- 5. Read-outs -------------------------------------------------------------------------------

Pose Vehicle::pose() const {
    return world_.body_pose(body_);
}

glm::vec3 Vehicle::velocity() const {
    return world_.linear_velocity(body_);
}

float Vehicle::speed() const {
    return glm::length(velocity());
}

// Only the part of the velocity along the chassis' forward axis, negative when rolling backwards.
// speed() also includes sideways and vertical motion and has no sign.
float Vehicle::forward_speed() const {
    const Pose p = pose();
    return glm::dot(velocity(), p.rotation * glm::vec3(0, 0, 1));
}

std::size_t Vehicle::wheel_count() const {
    return static_cast<std::size_t>(impl_->vehicle->getNumWheels());
}

WheelState Vehicle::wheel(std::size_t i) const {
    WheelState s;
    // An index past the last wheel gives a default state instead of an error.
    if (i >= wheel_count()) return s;
    const btWheelInfo& w = impl_->vehicle->getWheelInfo(static_cast<int>(i));
    s.pose = detail::to_pose(w.m_worldTransform);
    s.in_contact = w.m_raycastInfo.m_isInContact;
    s.contact_point = to_glm(w.m_raycastInfo.m_contactPointWS);
    s.suspension_length = w.m_raycastInfo.m_suspensionLength;
    const float locked = impl_->brake_slip[i];
    // Bullet's skid value is 1 at full grip and falls as the tyre slides. The brake was already
    // cut to the grip, so the share noted in update() is needed to show a locked wheel; the larger
    // of the two counts.
    s.slip = s.in_contact ? std::clamp(std::max(1.0f - w.m_skidInfo, locked), 0.0f, 1.0f) : 0.0f;
    return s;
}

int Vehicle::wheels_in_contact() const {
    int count = 0;
    for (int i = 0; i < impl_->vehicle->getNumWheels(); ++i)
        if (impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++count;
    return count;
}

}  // namespace mr::physics
