/*
 * Converts between Euler degrees and quaternions and supplies clamped interpolation and stepping
 * helpers. The two Euler conversions depend on the same rotation order, since the angles are read
 * back from matrix entries which that order produces. Angle blending builds on the signed shortest
 * difference, so it crosses 0/360 without a long turn.
 */
#include "platform/math.h"

#include <algorithm>
#include <cmath>

namespace mr {

namespace {
constexpr Vec3 kRight{1, 0, 0};
constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kForward{0, 0, 1};

float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // fmod can give 360 for tiny negatives after the addition.
    return r >= 360.0f ? 0.0f : r;
}
}  // namespace

Quat quat_from_euler(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

Vec3 euler_from_quat(const Quat& q) {
    // Rotation matrix of yaw * pitch * roll; read the angles back from its columns.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; forward column is m[2], up column m[1], right column m[0].
    const float sin_pitch = std::clamp(-m[2][1], -1.0f, 1.0f);
    float pitch = std::asin(sin_pitch);
    float yaw, roll;
    // Away from the poles cos(pitch) is a positive common factor in both atan2 calls and cancels
    // out. As asin gives only -90..90, (100, 0, 0) comes back as about (80, 180, 180), the same
    // rotation.
    if (std::abs(sin_pitch) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold roll into yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    return {wrap360(glm::degrees(pitch)), wrap360(glm::degrees(yaw)), wrap360(glm::degrees(roll))};
}

Quat look_rotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // An up hint parallel to forward gives a zero cross product, so Z replaces it, then X if
    // forward lies along Z too.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
    if (glm::length(r) < 1e-6f) r = kRight;
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float delta_angle(float a, float b) {
    // From 350 to 10, fmod gives -340 and the correction below makes it 20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

float lerp_angle(float a, float b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The sum is not wrapped: halfway from 350 to 10 is 360.
    return a + delta_angle(a, b) * t;
}

float inverse_lerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return std::clamp((v - a) / (b - a), 0.0f, 1.0f);
}

float lerp_clamped(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

Vec3 move_towards(const Vec3& current, const Vec3& target, float max_delta) {
    const Vec3 d = target - current;
    const float dist = glm::length(d);
    if (dist <= max_delta || dist < 1e-9f) return target;
    return current + d / dist * max_delta;
}

}  // namespace mr
