#pragma once
// The level's roads as a route map for the computer driver: centre lines joined where
// they meet, and the shortest drive between two places along them.

#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace mr {
class Game;
}

namespace mr::game {

/// On the level's "Roads" object; filled by the level builder.
class RoadNetwork : public Component {
public:
    /// One road's centre line.
    struct Road {
        std::vector<Vec3> points;
        float width = 8.0f;  ///< metres
        bool loop = false;
    };
    std::vector<Road> roads;

    /// A drive from `from` to `to` along the roads, starting in the direction of
    /// `heading` when that is not much longer: the point on the roads nearest to `from`,
    /// the road points on the way, the point on the roads nearest to `to`, and `to`
    /// itself when it lies off the road. Empty without roads.
    std::vector<Vec3> route(const Vec3& from, const Vec3& to, const Vec3& heading) const;
    /// The level's road network, or null.
    static RoadNetwork* find(Game& game);
};

}  // namespace mr::game
