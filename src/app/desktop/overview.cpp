#include "app/desktop/overview.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace mr::desktop {

namespace {

// The value below which `share` of `values` lie (values reordered).
float quantile(std::vector<float>& values, float share) {
    const auto k = static_cast<std::ptrdiff_t>(share * static_cast<float>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + k, values.end());
    return values[static_cast<std::size_t>(k)];
}

}  // namespace

void make_overview(FrameDescription& frame) {
    std::vector<float> xs, zs;
    float top = 0.0f;
    for (const MeshInstance& m : frame.meshes) {
        const glm::mat3 linear(m.world);
        const float size =
            std::max({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
        if (size > kOverviewIgnoreLarger) continue;
        xs.push_back(m.world[3].x);
        zs.push_back(m.world[3].z);
        top = std::max(top, m.world[3].y);
    }
    frame.ui.clear();
    frame.lighting.shadows = false;
    if (xs.empty()) return;
    // The few things far out (a lone tree, the ground's edging) do not shrink the level to
    // a corner of the picture: the framing takes what lies between the outer shares.
    const glm::vec2 lo{quantile(xs, kOverviewOutliers), quantile(zs, kOverviewOutliers)};
    const glm::vec2 hi{quantile(xs, 1.0f - kOverviewOutliers),
                       quantile(zs, 1.0f - kOverviewOutliers)};
    constexpr float kMargin = 25.0f;  // metres round it
    constexpr float kFov = 50.0f;     // vertical, degrees
    const float aspect = kReferenceWidth / kReferenceHeight;
    const float tan_v = std::tan(glm::radians(kFov) * 0.5f);
    const glm::vec2 centre = (lo + hi) * 0.5f;
    const float half_x = (hi.x - lo.x) * 0.5f + kMargin;
    const float half_z = (hi.y - lo.y) * 0.5f + kMargin;
    const float height = std::max(half_x / (tan_v * aspect), half_z / tan_v);
    // Straight down, the world's -Z (the game's +Z, north) at the top of the picture.
    Camera& c = frame.camera;
    c.position = {centre.x, top + height, centre.y};
    c.rotation = look_rotation({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    c.vertical_fov_degrees = kFov;
    c.near_plane = std::max(0.5f, height * 0.05f);
    c.far_plane = top + height + 200.0f;
}

}  // namespace mr::desktop
