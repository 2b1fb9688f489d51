// PhysicsWorld2D: slab tests in each box's own frame, separating axes for overlaps.

#include "platform/physics/world2d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mr::physics {

namespace {

// Rotates `v` by -angle, into a box's own axes.
glm::vec2 to_local(glm::vec2 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * v.x + s * v.y, -s * v.x + c * v.y};
}

// Inverse of to_local: rotates `v` by +angle, from a box's own axes back to world axes.
glm::vec2 to_world(glm::vec2 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Entry distance of a ray into a box, or nothing; `normal` is in world axes.
std::optional<float> ray_box(const Box2DDef& b, glm::vec2 origin, glm::vec2 dir, float max_t,
                             glm::vec2& normal) {
    const glm::vec2 o = to_local(origin - b.center, b.angle);
    const glm::vec2 d = to_local(dir, b.angle);
    // The ray is inside the box between t_min and t_max, and each axis narrows that range.
    // Starting at 0 ignores faces behind the origin, so a ray that starts inside keeps entry_axis
    // at -1 and returns distance 0 with a zero normal.
    float t_min = 0.0f, t_max = max_t;
    int entry_axis = -1;
    float entry_sign = 0.0f;
    for (int i = 0; i < 2; ++i) {
        const float h = b.half_extents[i];
        // Parallel to this pair of faces, the ray never crosses them, so it can hit only if the
        // origin already lies between them. A zero direction takes this branch on both axes, which
        // reduces the test to whether the box contains the origin.
        if (std::abs(d[i]) < 1e-9f) {
            if (std::abs(o[i]) > h) return std::nullopt;
            continue;
        }
        // With h = 1, o = 3 and d = -1 this gives t1 = 4 and t2 = 2; the swap makes 2 the entry,
        // through the +h face, so the sign turns to +1.
        float t1 = (-h - o[i]) / d[i], t2 = (h - o[i]) / d[i];
        float sign = -1.0f;  // entering through the -h face
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        // The latest entry over both axes is the real one. On an exact corner tie the strict test
        // keeps the x face's normal.
        if (t1 > t_min) {
            t_min = t1;
            entry_axis = i;
            entry_sign = sign;
        }
        // Leaving one axis before entering the other is a miss. As t_max began at max_t, a box
        // beyond the ray's reach fails here too.
        t_max = std::min(t_max, t2);
        if (t_min > t_max) return std::nullopt;
    }
    normal = glm::vec2(0.0f);
    if (entry_axis >= 0) {
        glm::vec2 local(0.0f);
        local[entry_axis] = entry_sign;
        normal = to_world(local, b.angle);
    }
    return t_min;
}

// Points exactly on an edge count as inside.
bool contains(const Box2DDef& b, glm::vec2 p) {
    const glm::vec2 l = to_local(p - b.center, b.angle);
    return std::abs(l.x) <= b.half_extents.x && std::abs(l.y) <= b.half_extents.y;
}

// Separating-axis test of two oriented boxes.
bool boxes_overlap(const Box2DDef& a, const Box2DDef& b) {
    // Opposite sides of a box are parallel, so two directions per box cover every possible
    // separating axis.
    const glm::vec2 axes[4] = {to_world({1, 0}, a.angle), to_world({0, 1}, a.angle),
                               to_world({1, 0}, b.angle), to_world({0, 1}, b.angle)};
    const glm::vec2 delta = b.center - a.center;
    for (const glm::vec2& axis : axes) {
        // Half the length of the box's shadow on `axis`: a box with half extents 1 and 1 turned by
        // 45 degrees reaches about 1.414 along world x.
        auto radius = [&](const Box2DDef& box) {
            const glm::vec2 ux = to_world({1, 0}, box.angle), uy = to_world({0, 1}, box.angle);
            return box.half_extents.x * std::abs(glm::dot(ux, axis)) +
                   box.half_extents.y * std::abs(glm::dot(uy, axis));
        };
        // One axis with a gap proves the boxes apart. The comparison is strict, so boxes that just
        // touch overlap.
        if (std::abs(glm::dot(delta, axis)) > radius(a) + radius(b)) return false;
    }
    return true;
}

}  // namespace

const Box2DDef* PhysicsWorld2D::find(Box2DId id) const {
    if (id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    // Live slots never have generation 0, so the empty id finds nothing even though its index 0
    // may be in use.
    return s.live && s.generation == id.generation ? &s.def : nullptr;
}

Box2DDef* PhysicsWorld2D::find(Box2DId id) {
    return const_cast<Box2DDef*>(std::as_const(*this).find(id));
}

// Reuses the most recently freed slot before growing. Growth may move the slots, so a pointer from
// box() must not be kept across this call.
Box2DId PhysicsWorld2D::create_box(const Box2DDef& def) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.def = def;
    // A negative half extent would make every containment test fail.
    s.def.half_extents = glm::abs(def.half_extents);
    s.live = true;
    return {index, s.generation};
}

void PhysicsWorld2D::destroy_box(Box2DId id) {
    if (!find(id)) return;
    Slot& s = slots_[id.index];
    s.live = false;
    // Bumping the generation here makes old ids miss even after the slot is reused; a wrap skips
    // 0, which means "no box".
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(id.index);
}

void PhysicsWorld2D::set_box_enabled(Box2DId id, bool enabled) {
    if (Box2DDef* d = find(id)) d->enabled = enabled;
}

bool PhysicsWorld2D::box_enabled(Box2DId id) const {
    const Box2DDef* d = find(id);
    return d && d->enabled;
}

void PhysicsWorld2D::set_box_pose(Box2DId id, glm::vec2 center, float angle) {
    if (Box2DDef* d = find(id)) {
        d->center = center;
        d->angle = angle;
    }
}

void PhysicsWorld2D::set_box_half_extents(Box2DId id, glm::vec2 half_extents) {
    if (Box2DDef* d = find(id)) d->half_extents = glm::abs(half_extents);
}

std::optional<RayHit2D> PhysicsWorld2D::raycast(glm::vec2 origin, glm::vec2 direction,
                                                float max_distance) const {
    // Every comparison with NaN fails, so the slab test would take NaN for a hit.
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(direction.x) ||
        !std::isfinite(direction.y) || std::isnan(max_distance))
        return std::nullopt;
    const float len = glm::length(direction);
    // Unit length makes the ray parameter a distance in world units. The zero case avoids dividing
    // by zero.
    const glm::vec2 dir = len > 0.0f ? direction / len : glm::vec2(0.0f);
    std::optional<RayHit2D> best;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (!s.live || !s.def.enabled) continue;
        glm::vec2 normal(0.0f);
        // A negative reach becomes 0, which can still hit a box containing the origin.
        const auto t = ray_box(s.def, origin, dir, std::max(max_distance, 0.0f), normal);
        // Slot order breaks ties, so equal distances always give the same box.
        if (!t || (best && *t >= best->distance)) continue;
        best = RayHit2D{{i, s.generation}, s.def.user, origin + dir * *t, normal, *t};
    }
    return best;
}

std::vector<Box2DId> PhysicsWorld2D::query_point(glm::vec2 point) const {
    std::vector<Box2DId> out;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.live && s.def.enabled && contains(s.def, point)) out.push_back({i, s.generation});
    }
    return out;
}

std::vector<Box2DId> PhysicsWorld2D::overlapping(Box2DId id) const {
    std::vector<Box2DId> out;
    const Box2DDef* self = find(id);
    if (!self) return out;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        // At most one live box uses a slot, so comparing the index is enough to skip the box
        // itself. Its own enabled flag is not consulted.
        if (i == id.index || !s.live || !s.def.enabled) continue;
        if (boxes_overlap(*self, s.def)) out.push_back({i, s.generation});
    }
    return out;
}

}  // namespace mr::physics
