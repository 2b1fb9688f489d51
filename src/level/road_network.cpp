/*
 * Keeps the level's roads as lists of points with a width, builds their visible surface and finds
 * driving routes along them. load fills the road list, awake turns it into flat pieces when
 * surface is set, and route builds a graph from the same list on each call. Routing therefore
 * doesn't depend on the pieces and sees the roads as they are at the time of the call. Distances
 * for routing are measured on the ground plane, with height left out.
 */
#include "level/road_network.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/render_components.h"

namespace mr::game {

namespace {
// Metres: a bus turns round only where no way ahead gets there (a U-turn on a road
// takes more room than it has).
constexpr float kTurnAroundPenalty = 500.0f;

Vec2 flat(const Vec3& v) {
    return {v.x, v.z};
}

struct Projection {
    std::size_t a = 0, b = 0;  // node indices of the segment's ends
    Vec3 point{0};
    // Starts at infinity so that the first segment measured replaces it.
    float distance = std::numeric_limits<float>::infinity();
};
}  // namespace

void RoadNetwork::load(FieldReader& r) {
    r.read("surface", surface);
    if (!r.has("roads")) return;
    const nlohmann::json& list = r.raw()["roads"];
    if (!list.is_array()) {
        r.error("roads", "expected a list of roads");
        return;
    }
    // Cleared only once a proper list is at hand; a missing or malformed "roads" field leaves the
    // roads as they were.
    roads.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& j = list[i];
        const std::string at = "roads[" + std::to_string(i) + "]";
        if (!j.is_object()) {
            r.error(at, "expected an object; the road is left out");
            continue;
        }
        // Each road reads like a component of its own, so one bad value names itself.
        FieldReader road_reader(j, r.loader(), r.owner(), r.scope());
        Road road;
        road_reader.read("name", road.name);
        road_reader.read("width", road.width);
        road_reader.read("loop", road.loop);
        road_reader.read("color", road.color);
        const auto pts = j.find("points");
        bool usable = road.width > 0 && pts != j.end() && pts->is_array() && pts->size() >= 2;
        // pts may be the end iterator, so it is dereferenced only while usable is true; otherwise
        // the loop runs over an empty list.
        for (const auto& p : usable ? *pts : nlohmann::json::array()) {
            Vec3 v{0, 0, 0};
            // Two numbers are x and z on the ground, so [3, 7] becomes (3, 0, 7). Three are x, y
            // and z. One bad point makes the whole road unusable, because dropping just that point
            // would change the road's course.
            if (p.is_array() && p.size() == 2 && detail::read_vec(p, &v.x, 1) &&
                detail::finite_float(p[1], v.z))
                road.points.push_back(v);
            else if (p.is_array() && p.size() == 3 && detail::read_vec(p, &v[0], 3))
                road.points.push_back(v);
            else
                usable = false;
        }
        if (!usable) {
            r.error(at,
                    "a road needs a positive width and at least two points [x, z] or [x, y, z]; "
                    "it is left out");
            continue;
        }
        roads.push_back(std::move(road));
    }
}

void RoadNetwork::awake() {
    if (!surface) return;
    for (std::size_t k = 0; k < roads.size(); ++k) {
        const Road& road = roads[k];
        const std::string base = road.name.empty() ? "Road" + std::to_string(k) : road.name;
        const std::size_t n = road.points.size();
        // An open road of 4 points has 3 segments, and a loop of 4 has a fourth back to the start.
        // A loop of 2 points counts as open, since its closing segment would lie on the first.
        const std::size_t count = road.loop && n > 2 ? n : n - 1;
        auto piece = [&](std::string name, const Vec3& at, float yaw, const Vec3& scale,
                         MeshKind mesh) {
            GameObject& o = game().create_object(std::move(name), &game_object());
            // Raised by half of the 0.02 height given to the pieces.
            o.transform().set_local_position(at + Vec3(0, 0.01f, 0));
            if (yaw != 0) o.transform().set_local_euler_angles({0, yaw, 0});
            o.transform().set_local_scale(scale);
            auto& m = o.add_component<MeshRenderer>();
            m.mesh = mesh;
            m.color = road.color;
        };
        // A flat box per segment, and a disc at each bend so the corners have no gaps.
        for (std::size_t i = 0; i < count; ++i) {
            const Vec3 a = road.points[i], b = road.points[(i + 1) % n];
            const Vec3 d = b - a;
            // Length and yaw use x and z only, so a piece on a slope stays level at the mean
            // height of its two ends.
            const float len = std::sqrt(d.x * d.x + d.z * d.z);
            // Two points in one place give no direction to turn the box to.
            if (len < 1e-3f) continue;
            piece(base + "Segment" + std::to_string(i), (a + b) * 0.5f,
                  glm::degrees(std::atan2(d.x, d.z)), {road.width, 0.02f, len}, MeshKind::box);
        }
        for (std::size_t i = 0; i < n; ++i) {
            // The two ends of an open road are no bends and get no disc.
            if (!road.loop && (i == 0 || i + 1 == n)) continue;
            piece(base + "Bend" + std::to_string(i), road.points[i], 0,
                  {road.width, 0.02f, road.width}, MeshKind::cylinder);
        }
    }
}

RoadNetwork* RoadNetwork::find(Game& game) {
    return game.find_object_of_type<RoadNetwork>();
}

// Projects both positions onto their nearest segments, joins them to the graph as nodes s and g,
// and searches for the cheapest way between them. The result is empty when there are no segments
// or no connection, and otherwise has at least two points. It begins at the projected point on the
// road, not at from itself.
std::vector<Vec3> RoadNetwork::route(const Vec3& from, const Vec3& to, const Vec3& heading) const {
    // Nodes are the road points; edges their segments, and links between points of
    // different roads that are close enough to drive across.
    std::vector<Vec3> nodes;
    std::vector<std::vector<std::pair<std::size_t, float>>> edges;
    std::vector<std::pair<std::size_t, std::size_t>> segments;
    std::vector<float> half_widths;
    for (const Road& r : roads) {
        const std::size_t first = nodes.size();
        for (const Vec3& p : r.points) {
            nodes.push_back(p);
            half_widths.push_back(r.width * 0.5f);
        }
        const std::size_t n = r.points.size();
        const std::size_t count = r.loop && n > 2 ? n : n - 1;
        // n - 1 wraps round for a road without points, so n >= 2 is tested before count is used.
        for (std::size_t i = 0; n >= 2 && i < count; ++i)
            segments.emplace_back(first + i, first + (i + 1) % n);
    }
    if (segments.empty()) return {};
    // The two extra places are for the start and goal nodes, which are added after the
    // projections.
    edges.resize(nodes.size() + 2);
    auto link = [&](std::size_t a, std::size_t b, float cost) {
        edges[a].emplace_back(b, cost);
        edges[b].emplace_back(a, cost);
    };
    for (auto [a, b] : segments) link(a, b, glm::distance(flat(nodes[a]), flat(nodes[b])));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            const float d = glm::distance(flat(nodes[i]), flat(nodes[j]));
            // The wider road sets the reach: widths of 8 and 6 link points up to 4 + 1 = 5 apart.
            if (d <= std::max(half_widths[i], half_widths[j]) + 1.0f) link(i, j, d);
        }
    }

    auto project = [&](const Vec3& p) {
        Projection best;
        for (auto [a, b] : segments) {
            const Vec2 pa = flat(nodes[a]), ab = flat(nodes[b]) - pa;
            const float len2 = glm::dot(ab, ab);
            // Clamping keeps the projection between the segment's ends, and a segment of no length
            // gives its first end instead of a division by zero.
            const float t =
                len2 > 0 ? std::clamp(glm::dot(flat(p) - pa, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const Vec3 q = glm::mix(nodes[a], nodes[b], t);
            const float d = glm::distance(flat(p), flat(q));
            if (d < best.distance) best = {a, b, q, d};
        }
        return best;
    };
    const Projection start = project(from), goal = project(to);
    const std::size_t s = nodes.size(), g = nodes.size() + 1;
    nodes.push_back(start.point);
    nodes.push_back(goal.point);
    // Without a usable heading this is zero, every dot product with it is zero, and no start
    // direction is penalised.
    const Vec2 head = glm::length(flat(heading)) > 1e-4f ? glm::normalize(flat(heading)) : Vec2(0);
    // Leaving the start against the heading means turning the bus round first.
    auto leave_cost = [&](const Vec3& towards) {
        const Vec2 d = flat(towards) - flat(start.point);
        const float len = glm::length(d);
        // Below -0.3 means more than about 107 degrees off the heading. A point 40 straight behind
        // costs 540, so a way ahead is preferred as long as it is shorter than that.
        return len + (len > 1e-3f && glm::dot(d / len, head) < -0.3f ? kTurnAroundPenalty : 0.0f);
    };
    // The start gets only outgoing edges and the goal only incoming ones, so no route can use
    // either as a shortcut between road points.
    edges[s].emplace_back(start.a, leave_cost(nodes[start.a]));
    edges[s].emplace_back(start.b, leave_cost(nodes[start.b]));
    edges[goal.a].emplace_back(g, glm::distance(flat(nodes[goal.a]), flat(goal.point)));
    edges[goal.b].emplace_back(g, glm::distance(flat(nodes[goal.b]), flat(goal.point)));
    const bool same_segment =
        (start.a == goal.a && start.b == goal.b) || (start.a == goal.b && start.b == goal.a);
    // Without this edge, a goal on the same stretch could be reached only by driving to an end of
    // the segment and back.
    if (same_segment) edges[s].emplace_back(g, leave_cost(goal.point));

    // Dijkstra over directed edges, so that a turn back at a road point (arriving along
    // an edge and leaving along it again) costs the same as turning round at the start.
    struct Arc {
        std::size_t from, to;
        float cost;
    };
    std::vector<Arc> arcs;
    std::vector<std::vector<std::size_t>> out_arcs(nodes.size());
    for (std::size_t u = 0; u < edges.size(); ++u) {
        for (auto [v, w] : edges[u]) {
            out_arcs[u].push_back(arcs.size());
            arcs.push_back({u, v, w});
        }
    }
    auto sharp_turn = [&](const Arc& in, const Arc& next) {
        const Vec2 a = flat(nodes[in.to]) - flat(nodes[in.from]);
        const Vec2 b = flat(nodes[next.to]) - flat(nodes[next.from]);
        const float la = glm::length(a), lb = glm::length(b);
        // Below -0.5 is a turn of more than 120 degrees. An edge of no length has no direction, so
        // it never counts as a turn.
        return la > 1e-3f && lb > 1e-3f && glm::dot(a / la, b / lb) < -0.5f;
    };
    // Costs are kept per edge, not per node, because what it costs to go on from a point depends
    // on the direction of arrival.
    std::vector<float> dist(arcs.size(), std::numeric_limits<float>::infinity());
    std::vector<std::size_t> prev(arcs.size(), SIZE_MAX);
    using Item = std::pair<float, std::size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    for (std::size_t a : out_arcs[s]) {
        dist[a] = arcs[a].cost;
        open.emplace(dist[a], a);
    }
    std::size_t last = SIZE_MAX;
    while (!open.empty()) {
        auto [d, a] = open.top();
        open.pop();
        // An edge is queued again whenever a cheaper way to it turns up, and the older, dearer
        // entries are skipped here.
        if (d > dist[a]) continue;
        // Costs are never negative, so the first edge taken from the queue that ends at the goal
        // closes the cheapest route.
        if (arcs[a].to == g) {
            last = a;
            break;
        }
        for (std::size_t b : out_arcs[arcs[a].to]) {
            const float w =
                arcs[b].cost + (sharp_turn(arcs[a], arcs[b]) ? kTurnAroundPenalty : 0.0f);
            if (d + w < dist[b]) {
                dist[b] = d + w;
                prev[b] = a;
                open.emplace(dist[b], b);
            }
        }
    }
    if (last == SIZE_MAX) return {};
    std::vector<Vec3> path{nodes[g]};
    // Walks back from the goal. Edges leaving the start keep SIZE_MAX as their predecessor, since
    // nothing leads into the start, and that ends the loop.
    for (std::size_t a = last; a != SIZE_MAX; a = prev[a]) path.push_back(nodes[arcs[a].from]);
    std::reverse(path.begin(), path.end());
    // Drop points that fall on top of each other (a start or goal on a road point).
    std::vector<Vec3> out;
    for (const Vec3& p : path) {
        if (out.empty() || glm::distance(flat(out.back()), flat(p)) > 0.5f) out.push_back(p);
    }
    // A destination more than 2 off the road becomes a last point of its own; a nearer one is
    // served from the road.
    if (glm::distance(flat(to), flat(goal.point)) > 2.0f) out.push_back(to);
    // Start and goal may have merged into one point, and this still gives the caller a leg to
    // follow.
    if (out.size() == 1) out.push_back(to);
    return out;
}

}  // namespace mr::game
