/*
 * Keeps a mesh's node poses in a flat list searched by name, picks the camera to draw from, and
 * converts between world points and a fixed reference screen. The two conversions mirror each
 * other: both use the tangent of half the vertical field of view and widen x by the real screen's
 * aspect, so a change to one needs the same change in the other.
 */
#include "platform/render_components.h"

#include <cmath>

#include "platform/game.h"

namespace mr {

namespace {
constexpr float kRefW = 1280.0f;
constexpr float kRefH = 800.0f;
}  // namespace

void MeshRenderer::set_node_pose(std::string_view node, const Quat& rotation, const Vec3& offset) {
    for (NodePose& p : node_poses) {
        if (p.node == node) {
            p.rotation = rotation;
            p.offset = offset;
            return;
        }
    }
    node_poses.push_back(NodePose{std::string(node), rotation, offset});
}

const NodePose* MeshRenderer::node_pose(std::string_view node) const {
    for (const NodePose& p : node_poses) {
        if (p.node == node) return &p;
    }
    // A found pose points into node_poses, so adding a pose can leave it dangling.
    return nullptr;
}

Camera* Camera::main(Game& game) {
    Camera* best = nullptr;
    for (Camera* c : game.find_objects_of_type<Camera>()) {
        // The strict comparison keeps the first camera found when depths are equal.
        if (c->enabled() && (!best || c->depth > best->depth)) best = c;
    }
    return best;
}

float Camera::aspect() const {
    return static_cast<float>(game().screen_width()) / static_cast<float>(game().screen_height());
}

std::optional<Vec2> Camera::world_to_reference(const Vec3& world) const {
    const Vec3 v = glm::inverse(transform().rotation()) * (world - transform().position());
    if (v.z <= near_clip) return std::nullopt;
    const float t = std::tan(glm::radians(field_of_view) * 0.5f);
    const float x = v.x / (v.z * t * aspect());
    const float y = v.y / (v.z * t);
    // Y is flipped because the reference screen counts downwards: a point straight ahead lands at
    // (640, 400).
    return Vec2{(x + 1.0f) * 0.5f * kRefW, (1.0f - y) * 0.5f * kRefH};
}

std::pair<Vec3, Vec3> Camera::reference_to_ray(const Vec2& reference) const {
    const float t = std::tan(glm::radians(field_of_view) * 0.5f);
    const float x = (reference.x / kRefW * 2.0f - 1.0f) * t * aspect();
    const float y = (1.0f - reference.y / kRefH * 2.0f) * t;
    const Vec3 dir = glm::normalize(transform().rotation() * Vec3(x, y, 1.0f));
    return {transform().position(), dir};
}

}  // namespace mr
