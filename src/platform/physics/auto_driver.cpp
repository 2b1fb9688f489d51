// AutoDriver: projection onto the path, pure pursuit, corner and stop speed planning,
// and a PI speed controller that hands over to the brake.
//
// Sections:
//   1. Path set-up and geometry (arc length, projection)
//   2. Corner speed planning
//   3. The per-step update: locate, steer, plan, control speed

#include "platform/physics/auto_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mr::physics {

namespace {
// Ground-plane helpers: the driver works in x-z.
glm::vec2 flat(glm::vec3 v) {
    return {v.x, v.z};
}

constexpr float kMaxSpeed = 100.0f;    // m/s; no vehicle of ours goes near it
constexpr float kMaxPreview = 500.0f;  // metres of path the corner planning looks at
constexpr float kStoppedSpeed = 0.2f;  // m/s; slower than this counts as standing

// `v` within lo..hi; `fallback` when it is not a number or infinite.
float sane(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

AutoDriverDef sanitized(AutoDriverDef d) {
    const AutoDriverDef k;
    d.wheelbase = sane(d.wheelbase, 0.5f, 30.0f, k.wheelbase);
    d.rear_axle_offset = sane(d.rear_axle_offset, -30.0f, 30.0f, k.rear_axle_offset);
    d.max_steer_angle = sane(d.max_steer_angle, 0.05f, 1.5f, k.max_steer_angle);
    d.look_ahead_min = sane(d.look_ahead_min, 1.0f, 100.0f, k.look_ahead_min);
    d.look_ahead_time = sane(d.look_ahead_time, 0.0f, 5.0f, k.look_ahead_time);
    d.max_lateral_accel = sane(d.max_lateral_accel, 0.1f, 20.0f, k.max_lateral_accel);
    d.min_corner_speed = sane(d.min_corner_speed, 0.1f, 50.0f, k.min_corner_speed);
    d.comfort_decel = sane(d.comfort_decel, 0.1f, 20.0f, k.comfort_decel);
    d.speed_gain = sane(d.speed_gain, 0.0f, 10.0f, k.speed_gain);
    d.speed_integral = sane(d.speed_integral, 0.0f, 10.0f, k.speed_integral);
    d.brake_gain = sane(d.brake_gain, 0.0f, 10.0f, k.brake_gain);
    d.stop_tolerance = sane(d.stop_tolerance, 0.05f, 50.0f, k.stop_tolerance);
    d.creep_speed = sane(d.creep_speed, 0.1f, 10.0f, k.creep_speed);
    return d;
}
}  // namespace

// --- 1. Path set-up and geometry ---------------------------------------------------------

AutoDriverDef AutoDriver::for_vehicle(const VehicleDef& vehicle, AutoDriverDef def) {
    const std::vector<WheelDef> wheels = effective_wheels(vehicle);
    float front = 0.0f, rear = 0.0f;
    int fronts = 0, rears = 0;
    for (const WheelDef& w : wheels) {
        if (w.steered) {
            front += w.position.z;
            ++fronts;
        } else {
            rear += w.position.z;
            ++rears;
        }
    }
    if (fronts > 0 && rears > 0) {
        def.rear_axle_offset = rear / static_cast<float>(rears);
        def.wheelbase = front / static_cast<float>(fronts) - def.rear_axle_offset;
    } else if (!wheels.empty()) {
        // All wheels steered (or none): the outermost axles stand for front and rear.
        const auto [lo, hi] = std::minmax_element(
            wheels.begin(), wheels.end(),
            [](const WheelDef& a, const WheelDef& b) { return a.position.z < b.position.z; });
        if (hi->position.z > lo->position.z) {
            def.rear_axle_offset = lo->position.z;
            def.wheelbase = hi->position.z - lo->position.z;
        }
    }
    def.max_steer_angle = vehicle.max_steer_angle;
    return def;
}

AutoDriver::AutoDriver(const AutoDriverDef& def) : def_(sanitized(def)) {
    distance_to_stop_ = last_stop_d_ = std::numeric_limits<float>::infinity();
}

void AutoDriver::set_target_speed(float speed) {
    target_speed_ = sane(speed, 0.0f, kMaxSpeed, 0.0f);
}

std::size_t AutoDriver::segment_count() const {
    if (points_.size() < 2) return 0;
    return loop_ ? points_.size() : points_.size() - 1;
}

void AutoDriver::set_path(std::vector<glm::vec3> waypoints, bool loop) {
    points_ = std::move(waypoints);
    loop_ = loop && points_.size() > 2;
    arc_.assign(1, 0.0f);
    for (std::size_t i = 0; i < segment_count(); ++i) {
        const glm::vec3 a = points_[i], b = points_[(i + 1) % points_.size()];
        arc_.push_back(arc_.back() + glm::length(flat(b - a)));
    }
    length_ = arc_.back();
    segment_ = 0;
    located_ = false;
    progress_ = last_s_ = 0.0f;
    laps_ = 0;
    arrived_ = false;
    passing_ = false;
    last_stop_d_ = std::numeric_limits<float>::infinity();
    integral_ = 0.0f;
    stop_s_.reset();
}

void AutoDriver::set_stop_point(std::optional<glm::vec3> point) {
    arrived_ = false;
    passing_ = false;
    last_stop_d_ = std::numeric_limits<float>::infinity();
    if (!point || segment_count() == 0) {
        stop_s_.reset();
        return;
    }
    stop_s_ = project(*point, 0, segment_count()).s;
}

glm::vec3 AutoDriver::point_at(float s) const {
    if (points_.empty()) return glm::vec3(0.0f);
    if (segment_count() == 0) return points_.front();
    if (loop_) {
        s = std::fmod(s, length_);
        if (s < 0) s += length_;
    } else {
        s = std::clamp(s, 0.0f, length_);
    }
    const auto it = std::upper_bound(arc_.begin(), arc_.end(), s);
    const std::size_t i = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - arc_.begin() - 1, 0)),
        segment_count() - 1);
    const float len = arc_[i + 1] - arc_[i];
    const float t = len > 0 ? (s - arc_[i]) / len : 0.0f;
    return glm::mix(points_[i], points_[(i + 1) % points_.size()], t);
}

AutoDriver::Projection AutoDriver::project(glm::vec3 p, std::size_t first,
                                           std::size_t count) const {
    Projection best;
    best.distance = std::numeric_limits<float>::infinity();
    const std::size_t n = segment_count();
    for (std::size_t k = 0; k < std::min(count, n); ++k) {
        const std::size_t i = (first + k) % n;
        const glm::vec2 a = flat(points_[i]), b = flat(points_[(i + 1) % points_.size()]);
        const glm::vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0 ? std::clamp(glm::dot(flat(p) - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        const glm::vec2 q = a + ab * t;
        const float d = glm::length(flat(p) - q);
        if (d < best.distance - 1e-4f) {
            best = {i, arc_[i] + t * std::sqrt(len2), glm::vec3(q.x, p.y, q.y), d};
        }
    }
    return best;
}

float AutoDriver::ahead(float from_s, float to_s) const {
    float d = to_s - from_s;
    if (loop_ && d < 0) d += length_;
    return d;
}

// Signed distance along the path from the stop reference (at arc length `ref_s`) to the
// stop point, or on an open path without one to its end: negative once past it.
float AutoDriver::stop_distance(float ref_s, float forward_speed) {
    const float stop = stop_s_ ? *stop_s_ : length_;
    if (!loop_ || length_ <= 0.0f) return stop - ref_s;
    float d = std::fmod(stop - ref_s, length_);
    if (d < 0.0f) d += length_;
    // Going past the stop point makes the distance jump from a little to nearly a lap. That
    // is an overshoot to brake off and settle, not another lap...
    if (!passing_ && last_stop_d_ >= 0.0f && last_stop_d_ < length_ * 0.25f && d > length_ * 0.75f)
        passing_ = true;
    if (passing_) {
        d -= length_;
        // ...unless the bus came to a stand too far past it (or rolled back before it):
        // then the stop point is a lap ahead again.
        const bool too_far = d < -def_.stop_tolerance && std::abs(forward_speed) < kStoppedSpeed;
        if (too_far || d < -length_ * 0.25f) {
            passing_ = false;
            d += length_;
        }
    }
    return d;
}

// --- 2. Corner speed planning --------------------------------------------------------------

// Highest speed now that still lets the vehicle slow to every corner ahead in time. The
// path is sampled every few metres; the turn between the chords either side of a sample,
// over a span of one look-ahead, gives the radius the vehicle will actually drive (so a
// sharp polyline corner and a finely sampled arc are judged alike).
float AutoDriver::corner_limit(float s_now) const {
    float limit = std::numeric_limits<float>::infinity();
    const float half = def_.look_ahead_min * 0.5f;
    float preview =
        target_speed_ * target_speed_ / (2.0f * def_.comfort_decel) + def_.look_ahead_min * 2.0f;
    // Beyond a lap a loop only repeats itself.
    preview = std::min(preview, loop_ ? std::min(length_, kMaxPreview) : kMaxPreview);
    constexpr float kSpacing = 2.0f;
    const int samples = static_cast<int>(preview / kSpacing);
    for (int k = 0; k <= samples; ++k) {
        const float d = static_cast<float>(k) * kSpacing;
        const float s = s_now + d;
        if (!loop_ && s + half > length_) break;
        const glm::vec2 a = flat(point_at(s - half)), b = flat(point_at(s)),
                        c = flat(point_at(s + half));
        const glm::vec2 in = b - a, out = c - b;
        const float lin = glm::length(in), lout = glm::length(out);
        if (lin < 1e-3f || lout < 1e-3f) continue;
        const float turn = std::acos(std::clamp(glm::dot(in, out) / (lin * lout), -1.0f, 1.0f));
        if (turn < 0.02f) continue;
        const float radius = half / turn;
        const float corner =
            std::max(std::sqrt(def_.max_lateral_accel * radius), def_.min_corner_speed);
        limit = std::min(limit, std::sqrt(corner * corner + 2.0f * def_.comfort_decel * d));
    }
    return limit;
}

// --- 3. The per-step update -------------------------------------------------------------------

VehicleInput AutoDriver::update(const Pose& pose, float forward_speed, float dt) {
    VehicleInput in;
    if (!std::isfinite(forward_speed)) forward_speed = 0.0f;
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    if (segment_count() == 0) {
        in.brake = 1.0f;
        return in;
    }
    // Where are we on the path: after the first update only the stretch just ahead is
    // searched, so a path passing close to itself does not make the driver jump.
    const std::size_t n = segment_count();
    std::size_t window = n;
    std::size_t from = 0;
    if (located_) {
        // One segment back, the current one, and at least one more up to 20 m ahead.
        const std::size_t back = (loop_ || segment_ > 0) ? 1 : 0;
        from = (segment_ + n - back) % n;
        window = std::min(back + 1, n);
        float reach = 0.0f;
        do {
            const std::size_t i = (from + window) % n;
            reach += arc_[i + 1] - arc_[i];
            ++window;
        } while (window < n && reach < 20.0f);
        window = std::min(window, n);
    }
    const glm::vec3 axle = pose.position + pose.rotation * glm::vec3(0, 0, def_.rear_axle_offset);
    Projection here = project(axle, from, window);
    if (!located_ && !loop_) {
        // A route that ends where it starts passes the vehicle twice: it stands at the
        // start, so the first segment near it (within one look-ahead of the nearest) wins.
        for (std::size_t i = 0; i < here.segment; ++i) {
            const Projection p = project(axle, i, 1);
            if (p.distance <= here.distance + def_.look_ahead_min) {
                here = p;
                break;
            }
        }
    }
    if (located_) {
        float moved = here.s - last_s_;
        if (loop_ && moved < -length_ * 0.5f) moved += length_;
        if (loop_ && moved > length_ * 0.5f) moved -= length_;
        progress_ += moved;
    }
    last_s_ = here.s;
    located_ = true;
    if (loop_ && length_ > 0.0f) laps_ = static_cast<int>(std::floor(progress_ / length_));
    segment_ = here.segment;
    cross_track_ = here.distance;

    // Steering: pure pursuit towards a point one look-ahead further along the path.
    const float speed = std::max(forward_speed, 0.0f);
    const float look = def_.look_ahead_min + def_.look_ahead_time * speed;
    look_ahead_ = point_at(here.s + look);
    const glm::vec3 local = glm::inverse(pose.rotation) * (look_ahead_ - axle);
    const float ld2 = std::max(local.x * local.x + local.z * local.z, 1e-4f);
    const float curvature = 2.0f * local.x / ld2;  // +X is left
    const float wheel_angle = std::atan(def_.wheelbase * curvature);
    in.steer = std::clamp(-wheel_angle / def_.max_steer_angle, -1.0f, 1.0f);

    // Speed plan: cruise, corners ahead, and the stop point.
    float plan = std::min(target_speed_, corner_limit(here.s));
    distance_to_stop_ = std::numeric_limits<float>::infinity();
    bool stopping = false;
    if (stop_s_ || !loop_) {
        // The stop reference is this far ahead of the rear axle along the path.
        const float lead =
            def_.stop_reference == StopReference::origin ? -def_.rear_axle_offset : 0.0f;
        const float d = stop_distance(here.s + lead, forward_speed);
        distance_to_stop_ = last_stop_d_ = d;
        const float brake_plan =
            std::sqrt(2.0f * def_.comfort_decel * std::max(d - def_.stop_tolerance * 0.5f, 0.0f));
        plan = std::min(
            plan, std::max(brake_plan, d > def_.stop_tolerance * 0.5f ? def_.creep_speed : 0.0f));
        // Past the stop point (a stop point behind on an open path included) it brakes; it
        // has arrived only when standing within the tolerance.
        stopping = d <= def_.stop_tolerance * 0.5f;
        if (std::abs(d) <= def_.stop_tolerance && std::abs(forward_speed) < kStoppedSpeed)
            arrived_ = true;
    }
    if (arrived_ || stopping) {
        planned_speed_ = 0.0f;
        integral_ = 0.0f;
        in.throttle = 0.0f;
        in.brake = 1.0f;
        in.handbrake = arrived_;
        return in;
    }
    planned_speed_ = plan;

    // PI on the speed error; excess speed goes to the brake instead.
    const float error = plan - forward_speed;
    if (error >= 0.0f) {
        const float raw = def_.speed_gain * error + def_.speed_integral * integral_;
        if (raw < 1.0f) integral_ += error * dt;  // no wind-up while saturated
        in.throttle = std::clamp(raw, 0.0f, 1.0f);
    } else {
        integral_ = std::max(integral_ + error * dt, 0.0f);
        const float excess = -error - 0.5f;  // small overshoots just coast
        in.brake = excess > 0.0f ? std::clamp(def_.brake_gain * excess, 0.0f, 1.0f) : 0.0f;
        in.throttle = std::clamp(def_.speed_integral * integral_, 0.0f, 1.0f);
        if (in.brake > 0.0f) in.throttle = 0.0f;
    }
    return in;
}

}  // namespace mr::physics
