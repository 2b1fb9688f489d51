/*
 * Turns poses, cameras and window sizes into matrices and pixel positions. A camera's rotation
 * comes from look_rotation, and view_matrix inverts the pose built from it. The window conversions
 * all start from game_viewport, so projected world points and interface rectangles land in the
 * same centred area and stay aligned.
 */
#include "app/desktop/frame_description.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace mr::desktop {

glm::mat4 node_pose_matrix(const NodePose& pose, glm::vec3 pivot) {
    // Normalised first, because a quaternion of another length would also scale or skew the part.
    glm::mat4 m = glm::mat4_cast(glm::normalize(pose.rotation));
    // translate(offset + pivot) * rotate * translate(-pivot), written out.
    m[3] = glm::vec4(pose.offset + pivot - glm::vec3(m * glm::vec4(pivot, 0.0f)), 1.0f);
    return m;
}

glm::quat look_rotation(glm::vec3 forward, glm::vec3 up) {
    const float length = glm::length(forward);
    // With eye and target at the same point there is no direction, so the camera keeps the
    // identity rotation instead of dividing by zero.
    if (length < 1e-6f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 f = forward / length;
    // Looking straight up or down: any horizontal up keeps the basis well defined.
    if (std::abs(glm::dot(f, glm::normalize(up))) > 0.999f) up = {0.0f, 0.0f, 1.0f};
    const glm::vec3 right = glm::normalize(glm::cross(f, up));
    const glm::vec3 true_up = glm::cross(right, f);
    // The columns are the camera's local X, Y and Z axes in world space; Z is -f because a camera
    // looks along its -Z.
    glm::mat3 basis(right, true_up, -f);
    return glm::normalize(glm::quat_cast(basis));
}

Camera camera_looking_at(glm::vec3 eye, glm::vec3 target, float vertical_fov_degrees) {
    Camera camera;
    camera.position = eye;
    camera.rotation = look_rotation(target - eye);
    camera.vertical_fov_degrees = vertical_fov_degrees;
    return camera;
}

glm::mat4 view_matrix(const Camera& camera) {
    const glm::mat4 pose =
        glm::translate(glm::mat4(1.0f), camera.position) * glm::mat4_cast(camera.rotation);
    return glm::inverse(pose);
}

glm::mat4 projection_matrix(const Camera& camera, float aspect) {
    const float fov = std::clamp(camera.vertical_fov_degrees, 1.0f, 179.0f);
    const float near_plane = std::max(camera.near_plane, 1e-4f);
    const float far_plane = std::max(camera.far_plane, near_plane * 1.001f);
    return glm::perspective(glm::radians(fov), std::max(aspect, 1e-4f), near_plane, far_plane);
}

ReferenceRect game_viewport(glm::ivec2 window_size) {
    const float w = static_cast<float>(std::max(window_size.x, 1));
    const float h = static_cast<float>(std::max(window_size.y, 1));
    const float aspect = kReferenceWidth / kReferenceHeight;
    // Whole pixels: bars of whole pixels, and a window of the reference shape fills fully.
    const float vw = std::min(w, std::round(h * aspect));
    // A 1000 x 1000 window gives vw = min(1000, 1600) = 1000 and vh = min(1000, 625) = 625, with
    // the top edge at floor(187.5) = 187.
    const float vh = std::min(h, std::round(w / aspect));
    return {std::floor((w - vw) * 0.5f), std::floor((h - vh) * 0.5f), vw, vh};
}

glm::vec3 project_to_window(const Camera& camera, glm::vec3 world, glm::ivec2 window_size) {
    const ReferenceRect vp = game_viewport(window_size);
    const glm::vec4 clip = projection_matrix(camera, vp.width / vp.height) * view_matrix(camera) *
                           glm::vec4(world, 1.0f);
    // Avoids a division by zero at the camera's own plane. Points behind the camera have a
    // negative w and come out mirrored, so callers must look at the returned z before using x and
    // y.
    const float w = std::abs(clip.w) < 1e-9f ? 1e-9f : clip.w;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    return {vp.x + (ndc.x * 0.5f + 0.5f) * vp.width, vp.y + (0.5f - ndc.y * 0.5f) * vp.height,
            clip.w < 0.0f ? -1.0f : 1.0f};
}

ReferenceRect reference_to_window(const ReferenceRect& rect, glm::ivec2 window_size) {
    const ReferenceRect vp = game_viewport(window_size);
    const float s = vp.width / kReferenceWidth;  // the same on both axes
    return {vp.x + rect.x * s, vp.y + rect.y * s, rect.width * s, rect.height * s};
}

glm::vec2 window_to_reference(glm::vec2 window_point, glm::ivec2 window_size) {
    const ReferenceRect vp = game_viewport(window_size);
    const float s = kReferenceWidth / vp.width;
    return {(window_point.x - vp.x) * s, (window_point.y - vp.y) * s};
}

}  // namespace mr::desktop
