#include "app/desktop/frame_description.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace mr::desktop {

glm::quat look_rotation(glm::vec3 forward, glm::vec3 up) {
    const float length = glm::length(forward);
    if (length < 1e-6f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 f = forward / length;
    // Looking straight up or down: any horizontal up keeps the basis well defined.
    if (std::abs(glm::dot(f, glm::normalize(up))) > 0.999f) up = {0.0f, 0.0f, 1.0f};
    const glm::vec3 right = glm::normalize(glm::cross(f, up));
    const glm::vec3 true_up = glm::cross(right, f);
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

glm::vec3 project_to_window(const Camera& camera, glm::vec3 world, glm::ivec2 window_size) {
    const float aspect = static_cast<float>(window_size.x) / static_cast<float>(window_size.y);
    const glm::vec4 clip =
        projection_matrix(camera, aspect) * view_matrix(camera) * glm::vec4(world, 1.0f);
    const float w = std::abs(clip.w) < 1e-9f ? 1e-9f : clip.w;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(window_size.x),
            (0.5f - ndc.y * 0.5f) * static_cast<float>(window_size.y),
            clip.w < 0.0f ? -1.0f : 1.0f};
}

ReferenceRect reference_to_window(const ReferenceRect& rect, glm::ivec2 window_size) {
    const float sx = static_cast<float>(window_size.x) / kReferenceWidth;
    const float sy = static_cast<float>(window_size.y) / kReferenceHeight;
    return {rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy};
}

glm::vec2 window_to_reference(glm::vec2 window_point, glm::ivec2 window_size) {
    return {window_point.x * kReferenceWidth / static_cast<float>(std::max(window_size.x, 1)),
            window_point.y * kReferenceHeight / static_cast<float>(std::max(window_size.y, 1))};
}

}  // namespace mr::desktop
