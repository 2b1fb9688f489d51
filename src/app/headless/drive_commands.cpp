#include "app/headless/drive_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/headless/runner.h"
#include "level/bus_controller.h"
#include "level/level_names.h"
#include "level/road_network.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/physics_components.h"
#include "platform/vehicle_controller.h"

namespace mr::headless {

namespace {

constexpr float kCruiseSpeed = 11.0f;  // m/s on the way
// drive-to ends with the bus's centre this close to its stop (metres, on the ground).
constexpr float kArriveDistance = 1.0f;
// A bus whose drive permission the game takes away this close to its target has arrived
// (a stop's zone is 8 m across; a bus is up to 14 m long), metres.
constexpr float kStoppedNear = 12.0f;
// A solid collider this close to covering a target's own place (metres) makes it solid.
constexpr float kOnThePlace = 0.5f;
// Gap left between the bus's front and a solid target, metres.
constexpr float kSolidGap = 0.7f;
// How far inside a target the bus's front stands when it is driven front first, metres.
constexpr float kFrontInside = 1.0f;
constexpr float kFrontInsideTolerance = 4.0f;

VehicleController* find_vehicle(Game& game) {
    for (GameObject* o : game.find_all_with_tag(game::level_names::kPlayerTag)) {
        if (auto* v = o->get_component<VehicleController>(); v && v->vehicle()) return v;
    }
    return nullptr;
}

// The player's bus; a level switches its bus on when it starts, so right after a scene
// switch this waits up to a second for it.
VehicleController* player_vehicle(Runner& r) {
    for (int i = 0; i < 60; ++i) {
        if (VehicleController* v = find_vehicle(r.game())) return v;
        if (!r.step()) break;
    }
    return find_vehicle(r.game());
}

float ground_distance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", s);
    return buf;
}

std::string metres(float m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f m", static_cast<double>(m));
    return buf;
}

std::string place(const Vec3& p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(p.x),
                  static_cast<double>(p.z));
    return buf;
}

// How far the solid colliders of `o` and its children that stand on its place reach from
// its origin on the ground plane (0 when none does: markers, trigger zones, a stop).
float solid_reach(const GameObject& o, const Vec3& origin) {
    float reach = 0.0f;
    for (const Collider* c : o.get_components<Collider>()) {
        if (c->is_trigger || !c->is_active_and_enabled()) continue;
        const Vec3 s = o.transform().lossy_scale();
        float r = 0.0f;
        if (const auto* b = dynamic_cast<const BoxCollider*>(c)) {
            const Vec3 size = b->size;
            r = 0.5f * std::hypot(size.x * s.x, size.z * s.z);
        } else if (const auto* sp = dynamic_cast<const SphereCollider*>(c)) {
            r = static_cast<float>(sp->radius) *
                std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
        } else if (const auto* cap = dynamic_cast<const CapsuleCollider*>(c)) {
            r = static_cast<float>(cap->radius) * std::max(std::abs(s.x), std::abs(s.z));
        }
        const Vec3 offset = c->center;
        const Vec3 centre = Vec3(o.transform().local_to_world() * Vec4(offset, 1.0f));
        // Only what stands on the target's place makes it solid: a stop's shelter beside
        // its waiting area leaves the stop a place the bus can stand on.
        const float off = ground_distance(centre, origin);
        if (off > std::abs(r) + kOnThePlace) continue;
        reach = std::max(reach, off + std::abs(r));
    }
    for (const GameObject* child : o.children())
        if (child->active_in_hierarchy()) reach = std::max(reach, solid_reach(*child, origin));
    return reach;
}

Outcome drive_to(Runner& r, const Command& c) {
    const double timeout = c.args.size() > 1 ? std::strtod(c.args[1].c_str(), nullptr) : 120.0;
    return drive_bus_to(r, c.args[0], timeout, {});
}

Outcome expect_near(Runner& r, const Command& c) {
    Game& game = r.game();
    if (!game.find(c.args[0])) return Outcome::fail("no active object \"" + c.args[0] + "\"");
    VehicleController* bus = player_vehicle(r);
    if (!bus) return Outcome::fail("no active bus (an object tagged \"Player\" with a vehicle)");
    GameObject* target = game.find(c.args[0]);
    if (!target) return Outcome::fail("object \"" + c.args[0] + "\" went away");
    const float want = static_cast<float>(std::strtod(c.args[1].c_str(), nullptr));
    const float d = ground_distance(bus->transform().position(), target->transform().position());
    if (d <= want) return Outcome::ok();
    return Outcome::fail("the bus is " + metres(d) + " from \"" + c.args[0] + "\"");
}

}  // namespace

Outcome drive_bus_to(Runner& r, const std::string& name, double timeout,
                     const DriveOptions& options) {
    struct {
        std::vector<std::string> args;
    } c{{name}};
    Game& game = r.game();
    if (!game.find(c.args[0]))
        return Outcome::fail("no active object \"" + c.args[0] + "\" to drive to");
    VehicleController* bus = player_vehicle(r);
    if (!bus)
        return Outcome::fail("no active bus (an object tagged \"Player\" with a vehicle) to drive");
    // Waiting for the bus ran frames: the target is looked up again.
    GameObject* target = game.find(c.args[0]);
    if (!target) return Outcome::fail("object \"" + c.args[0] + "\" went away");

    const Vec3 from = bus->transform().position();
    const Vec3 to = target->transform().position();
    std::vector<Vec3> path;
    if (auto* roads = game::RoadNetwork::find(game))
        path = roads->route(from, to, bus->transform().forward());
    if (path.empty())
        path = {from, to};
    else if (ground_distance(from, path.front()) > 2.0f)
        path.insert(path.begin(), from);
    // The bus stops with its centre on the target, or, when the target is solid (a cone,
    // a wall), with its front just short of it on the way in: the nearest place it can
    // stand. Which of the two it is goes into the log.
    Vec3 stop = to;
    const float reach = solid_reach(*target, to);
    if (reach > 0.0f) {
        Vec3 in = to - (path.size() >= 2 ? path[path.size() - 2] : from);
        in.y = 0.0f;
        if (glm::length(in) < 1e-3f) in = bus->transform().forward();
        in.y = 0.0f;
        const float back = reach + bus->physics().def.chassis_half_extents.z + kSolidGap;
        stop = to - glm::normalize(in) * back;
        path.back() = stop;
        game.log().infof("drive-to: \"{}\" is solid; the bus stops {} short of it at {}", c.args[0],
                         metres(back), place(stop));
    } else if (options.front_on_target && path.size() >= 2) {
        // The bus's front, not its centre, comes to stand on the target (a drop-off zone
        // counts the front): the centre stops short by the chassis's half length, less a
        // metre so the front is well inside.
        Vec3 in = to - path[path.size() - 2];
        in.y = 0.0f;
        if (glm::length(in) > 1e-3f) {
            const float back =
                std::max(0.0f, bus->physics().def.chassis_half_extents.z - kFrontInside);
            stop = to - glm::normalize(in) * back;
            path.back() = stop;
        }
    }
    bus->drive_by_computer(path, kCruiseSpeed, stop);

    Ref<VehicleController> ref(bus);
    // A stop takes the drive permission away when the bus drives in: arriving there is
    // the game's doing, and it counts as reaching the stop.
    Ref<game::BusController> rules(dynamic_cast<game::BusController*>(bus));
    const bool could_drive = rules && rules->busmove;
    const double end = game.time().time() + timeout;
    // A game frozen at time scale 0 never reaches `end`; give up after as long again.
    const double wall_end = game.time().unscaled_time() + timeout * 2 + 30;
    while (!ref->computer_arrived()) {
        if (game.time().unscaled_time() >= wall_end) {
            ref->stop_computer_driver();
            return Outcome::fail("the game stood still (time scale " +
                                 std::to_string(game.time().time_scale()) +
                                 ") before the bus reached \"" + c.args[0] + "\"");
        }
        if (game.time().time() >= end - 1e-9) {
            const float left = ground_distance(ref->transform().position(), to);
            ref->stop_computer_driver();
            return Outcome::fail("the bus did not reach \"" + c.args[0] + "\" within " +
                                 seconds(timeout) + " s of game time; it stands " + metres(left) +
                                 " away after " + std::to_string(ref->computer_recoveries()) +
                                 " attempts to back off");
        }
        if (options.each_frame) options.each_frame(r);
        if (!r.step())
            return Outcome::fail("the game quit before the bus reached \"" + c.args[0] + "\"");
        if (!ref || !ref->vehicle())
            return Outcome::fail("the bus went away before reaching \"" + c.args[0] + "\"");
        if (could_drive && rules && !rules->busmove) {
            const float left = ground_distance(ref->transform().position(), to);
            if (left <= kStoppedNear) {
                // The driver brakes to a stand where the stop took over, as a player would.
                const Vec3 here = ref->transform().position();
                const Vec3 ahead = ref->transform().forward();
                ref->drive_by_computer({here, here + ahead * 20.0f}, kCruiseSpeed,
                                       here + ahead * 0.5f);
                for (int i = 0; i < 600 && ref && rules && rules->speed > 0.3f; ++i)
                    if (!r.step()) break;
                if (ref) ref->stop_computer_driver();
                if (!ref) return Outcome::fail("the bus went away at \"" + c.args[0] + "\"");
                game.log().infof(
                    "drive-to: the game took the drive permission away {} from \"{}\"; "
                    "the bus stops there",
                    metres(left), c.args[0]);
                return Outcome::ok();
            }
        }
    }
    ref->stop_computer_driver();
    // The computer driver counts its distance along the path; where the bus really stands
    // is what the command promises.
    const float off = ground_distance(ref->transform().position(), stop);
    // Front first, the front has to stand in the target's zone (at least 8 m long), not
    // the centre on a point: a looser stand is enough.
    if (off > (options.front_on_target ? kFrontInsideTolerance : kArriveDistance))
        return Outcome::fail("the bus stopped " + metres(off) + " from " +
                             (reach > 0.0f
                                  ? "the place short of \"" + c.args[0] + "\" at " + place(stop)
                                  : "\"" + c.args[0] + "\""));
    return Outcome::ok();
}

void register_drive_commands(Runner& runner) {
    runner.add_command("drive-to", CommandShape{1, 2, {1}, false, {}}, drive_to);
    runner.add_command("expect-near", CommandShape{2, 2, {1}, false, {}}, expect_near);
}

}  // namespace mr::headless
