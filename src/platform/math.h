#pragma once
// Maths types and helpers of the engine.
//
// World axes: +X right, +Y up, +Z forward (a left-handed frame as seen on screen).
// Angles in the public API are degrees unless a name says otherwise; Euler angles are
// applied roll (Z), then pitch (X), then yaw (Y), so yaw turns +Z towards +X.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mr {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// Colour with alpha, each 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

/// Rotation from Euler angles in degrees (x pitch, y yaw, z roll).
Quat quat_from_euler(const Vec3& degrees);
/// Euler angles in degrees, each in [0, 360), of `q` (inverse of quat_from_euler).
Vec3 euler_from_quat(const Quat& q);
/// Rotation that looks along `forward` with `up` as the up hint.
Quat look_rotation(const Vec3& forward, const Vec3& up = {0, 1, 0});
/// Angle `a` moved towards `b` by fraction t (0..1) the shorter way round, in degrees.
float lerp_angle(float a, float b, float t);
/// Signed shortest difference b - a in degrees, in [-180, 180].
float delta_angle(float a, float b);
/// Inverse linear interpolation of v between a and b, clamped to 0..1.
float inverse_lerp(float a, float b, float v);
/// Linear interpolation with t clamped to 0..1.
float lerp_clamped(float a, float b, float t);
/// `current` moved towards `target` by at most `max_delta`.
Vec3 move_towards(const Vec3& current, const Vec3& target, float max_delta);

}  // namespace mr
