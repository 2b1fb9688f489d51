#pragma once
// The level's roads: drawn on the ground when the object wakes (a flat box per segment,
// a disc at each bend) and a route map for the computer driver (centre lines joined where
// they meet, and the shortest drive between two places along them).

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace mr {
class FieldReader;
class Game;
}  // namespace mr

namespace mr::game {

/// On the level's "Roads" object (prefabs/road_network.json).
class RoadNetwork : public Component {
public:
    /// One road's centre line.
    struct Road {
        std::vector<Vec3> points;
        float width = 8.0f;  ///< metres
        bool loop = false;   ///< the last point joins the first
        std::string name;    ///< names its drawn pieces ("LoopSegment0", "LoopBend3")
        Color color{0.25f, 0.25f, 0.27f, 1};
    };
    std::vector<Road> roads;
    /// Whether the roads are drawn (children made when the object wakes).
    bool surface = true;

    /// Scene fields: "roads" (each {"name", "points": [[x, y, z] or [x, z], ...] (at
    /// least two), "width", "loop", "color"}; a bad road is logged and left out) and
    /// "surface".
    void load(FieldReader& r);
    /// Draws the roads: one child per segment and per bend.
    void awake() override;

    /// A drive from `from` to `to` along the roads, starting in the direction of
    /// `heading` when that is not much longer: the point on the roads nearest to `from`,
    /// the road points on the way, the point on the roads nearest to `to`, and `to`
    /// itself when it lies off the road. Empty without roads.
    std::vector<Vec3> route(const Vec3& from, const Vec3& to, const Vec3& heading) const;
    /// The level's road network, or null.
    static RoadNetwork* find(Game& game);
};

}  // namespace mr::game
