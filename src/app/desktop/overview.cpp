#include "app/desktop/overview.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mr::desktop {

void make_overview(FrameDescription& frame) {
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (const MeshInstance& m : frame.meshes) {
        const glm::mat3 linear(m.world);
        const float size =
            std::max({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
        if (size > kOverviewIgnoreLarger) continue;
        const glm::vec3 at(m.world[3]);
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
    }
    frame.ui.clear();
    frame.lighting.shadows = false;
    if (lo.x > hi.x) return;
    constexpr float kMargin = 1.08f;
    constexpr float kFov = 50.0f;  // vertical, degrees
    const float aspect = kReferenceWidth / kReferenceHeight;
    const float tan_v = std::tan(glm::radians(kFov) * 0.5f);
    const glm::vec3 centre = (lo + hi) * 0.5f;
    // Straight down, the world's -Z (the game's +Z, north) at the top of the picture.
    const float half_x = (hi.x - lo.x) * 0.5f * kMargin + 10.0f;
    const float half_z = (hi.z - lo.z) * 0.5f * kMargin + 10.0f;
    const float height = std::max(half_x / (tan_v * aspect), half_z / tan_v);
    Camera& c = frame.camera;
    c.position = {centre.x, hi.y + height, centre.z};
    c.rotation = look_rotation({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    c.vertical_fov_degrees = kFov;
    c.near_plane = std::max(0.5f, height * 0.05f);
    c.far_plane = height + (hi.y - lo.y) + 200.0f;
}

}  // namespace mr::desktop
