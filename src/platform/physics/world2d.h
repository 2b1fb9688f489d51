#pragma once
// A tiny 2D world for picking: boxes in a plane (axis-aligned or rotated), each with a
// user value and an enabled flag, and ray, point and overlap queries against them.
// No simulation, no events.

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace mr::physics {

/// Generation-checked handle of a 2D box.
struct Box2DId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 means "no box"
    /// True unless this is the empty id.
    bool valid() const { return generation != 0; }
    friend auto operator<=>(const Box2DId&, const Box2DId&) = default;
};

/// Everything needed to create a 2D box.
struct Box2DDef {
    glm::vec2 center{0.0f};        ///< world units
    glm::vec2 half_extents{0.5f};  ///< world units, in the box's own axes
    float angle = 0.0f;            ///< radians, counter-clockwise
    bool enabled = true;           ///< disabled boxes are invisible to every query
    std::uint64_t user = 0;        ///< opaque value handed back in hits
};

/// Nearest hit of a 2D ray.
struct RayHit2D {
    Box2DId box;
    std::uint64_t user = 0;
    glm::vec2 point{0.0f};   ///< where the ray meets the box (the origin if it starts inside)
    glm::vec2 normal{0.0f};  ///< outward unit normal of the face hit (zero if it starts inside)
    float distance = 0.0f;   ///< from the origin, world units
};

/// Owns the 2D boxes. Ids of destroyed boxes are ignored by every call.
class PhysicsWorld2D {
public:
    /// Adds a box.
    Box2DId create_box(const Box2DDef& def);
    /// Removes a box.
    void destroy_box(Box2DId id);
    /// True while the box exists.
    bool has_box(Box2DId id) const { return find(id) != nullptr; }
    /// Switches a box on or off.
    void set_box_enabled(Box2DId id, bool enabled);
    /// True while the box exists and is enabled.
    bool box_enabled(Box2DId id) const;
    /// Moves and turns a box (centre in world units, angle in radians).
    void set_box_pose(Box2DId id, glm::vec2 center, float angle);
    /// Resizes a box (half extents in world units, signs ignored).
    void set_box_half_extents(Box2DId id, glm::vec2 half_extents);
    /// The box's current definition, or null when gone.
    const Box2DDef* box(Box2DId id) const { return find(id); }

    /// Nearest enabled box along a ray from `origin` up to `max_distance`. A ray that starts
    /// inside a box hits it at distance 0; a zero direction only tests the origin. A
    /// non-finite origin or direction, or a NaN distance, hits nothing.
    std::optional<RayHit2D> raycast(glm::vec2 origin, glm::vec2 direction,
                                    float max_distance) const;
    /// Enabled boxes containing `point`, in id order.
    std::vector<Box2DId> query_point(glm::vec2 point) const;
    /// Enabled boxes overlapping the box `id` (itself excluded), in id order.
    std::vector<Box2DId> overlapping(Box2DId id) const;

private:
    struct Slot {
        Box2DDef def;
        std::uint32_t generation = 1;
        bool live = false;
    };
    const Box2DDef* find(Box2DId id) const;
    Box2DDef* find(Box2DId id);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace mr::physics
