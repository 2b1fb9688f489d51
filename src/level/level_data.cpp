/*
 * Turns a level's JSON into a LevelData, checking values on the way. load_level_file opens and
 * parses the file, passes the document to parse_level and logs the messages it collects. The small
 * readers signal a bad value by throwing, and where the throw is caught decides the cost: a fault
 * in the top-level settings rejects the whole level, while a fault in a list entry drops that
 * entry and keeps the rest. The ground height is read before the lists because positions written
 * without a height take it from there.
 */
#include "level/level_data.h"

#include <cmath>
#include <fstream>
#include <set>

#include "platform/component_types.h"
#include "platform/json_file.h"
#include "platform/log.h"

namespace mr::game {

namespace {

using nlohmann::json;

// Reading helpers: each throws std::runtime_error with a short reason, caught per entry.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Nothing in a level lies or measures further than this, in metres (or degrees, m/s).
constexpr double kLargest = 1e5;

float number(const json& j, const char* what) {
    if (!j.is_number()) throw Bad(std::string(what) + " must be a number");
    const double v = j.get<double>();
    // The range is checked on the double, before narrowing to float. The limit itself passes:
    // 100000 is accepted, 100001 is refused.
    if (!std::isfinite(v) || std::abs(v) > kLargest)
        throw Bad(std::string(what) + " must be a number within " + std::to_string(int(kLargest)));
    return static_cast<float>(v);
}

// The two-number form leaves the height to the caller: [3, 7] with ground 2 becomes (3, 2, 7),
// while [3, 5, 7] ignores ground.
Vec3 point(const json& j, float ground) {
    if (!j.is_array() || (j.size() != 2 && j.size() != 3))
        throw Bad("a position is [x, z] or [x, y, z]");
    const char* what = "a position";
    if (j.size() == 2) return {number(j[0], what), ground, number(j[1], what)};
    return {number(j[0], what), number(j[1], what), number(j[2], what)};
}

Vec3 size3(const json& j) {
    if (!j.is_array() || j.size() != 3) throw Bad("a size is [x, y, z]");
    // The length is already known to be three, so the 0 passed as ground is never used.
    const Vec3 s = point(j, 0);
    if (s.x <= 0 || s.y <= 0 || s.z <= 0) throw Bad("sizes must be positive");
    return s;
}

// An absent key leaves out untouched, so the caller's initial value serves as the default. A key
// that is present with a wrong type, null included, throws instead of falling back.
template <typename T>
void opt(const json& j, const char* key, T& out) {
    const auto it = j.find(key);
    if (it == j.end()) return;
    const std::string what = std::string("\"") + key + "\"";
    if constexpr (std::is_floating_point_v<T>) {
        out = number(*it, what.c_str());
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // Going through float loses nothing here, since whole numbers up to the 1e5 limit are
        // exact in a float. 3 and 3.0 both pass; 2.5 is refused.
        const float v = number(*it, what.c_str());
        if (v != std::floor(v)) throw Bad(what + " must be a whole number");
        out = static_cast<T>(v);
    } else {
        // The library's own exception is replaced so that the message names the offending key.
        try {
            out = it->get<T>();
        } catch (const json::exception&) {
            throw Bad(what + " has the wrong type");
        }
    }
}

// A tuning value that must not be negative (a speed, a factor).
float not_negative(float v, const char* key) {
    if (v < 0) throw Bad(std::string("\"") + key + "\" must not be negative");
    return v;
}

void opt_color(const json& j, const char* key, Color& out) {
    const auto it = j.find(key);
    if (it == j.end()) return;
    try {
        from_json(*it, out);
    } catch (const std::exception&) {
        throw Bad(std::string("\"") + key + "\" is not a colour");
    }
}

// With named set, a missing or empty name rejects the entry. Without a position the y still comes
// from ground, so the object does not end up at some other height than its neighbours.
PlaceData place(const json& j, float ground, bool named) {
    if (!j.is_object()) throw Bad("expected an object");
    PlaceData p;
    opt(j, "name", p.name);
    if (named && p.name.empty()) throw Bad("needs a \"name\"");
    if (j.contains("position"))
        p.position = point(j["position"], ground);
    else
        p.position.y = ground;
    opt(j, "yaw", p.yaw);
    return p;
}

// A missing key gives an empty array, not null, so the result is a list in either case. The
// elements are copied as they are, without a check of their contents.
json components_of(const json& j) {
    const auto it = j.find("components");
    if (it == j.end()) return json::array();
    if (!it->is_array()) throw Bad("\"components\" must be a list");
    return *it;
}

// Reads the list `key` with `read_one`, skipping (and reporting) bad entries.
template <typename T, typename F>
void list(const json& doc, const char* key, std::vector<T>& out, std::vector<std::string>& errors,
          F read_one) {
    const auto it = doc.find(key);
    if (it == doc.end()) return;
    if (!it->is_array()) {
        errors.push_back(std::string(key) + ": must be a list");
        return;
    }
    // The try sits inside the loop so that one bad entry costs only itself. read_one builds a
    // local value and returns it, so a throw midway leaves nothing half-filled in out.
    for (std::size_t i = 0; i < it->size(); ++i) {
        try {
            out.push_back(read_one((*it)[i]));
        } catch (const std::exception& e) {
            // The index is the position in the file, not in out: if the second of three roads is
            // bad, the message says roads[1] and out holds two roads.
            errors.push_back(std::string(key) + "[" + std::to_string(i) + "]: " + e.what());
        }
    }
}

}  // namespace

// A returned level does not mean errors is empty: callers get the usable part together with
// messages about what was dropped. Only a non-object document or a fault in the settings before
// the lists gives nullopt.
std::optional<LevelData> parse_level(const json& doc, std::vector<std::string>& errors) {
    if (!doc.is_object()) {
        errors.push_back("the document is not a JSON object");
        return std::nullopt;
    }
    LevelData d;
    try {
        opt(doc, "format", d.format);
        // Checked before the other keys, so a file in another format yields this one message and
        // not a string of complaints about its fields.
        if (d.format != 1) {
            errors.push_back("format " + std::to_string(d.format) +
                             " is not known (this game reads format 1)");
            return std::nullopt;
        }
        opt(doc, "name", d.name);
        if (const auto g = doc.find("ground"); g != doc.end()) {
            if (!g->is_object()) throw Bad("\"ground\" must be an object");
            if (g->contains("size")) {
                // The size borrows the position reader: [200, 300] is 200 along x and 300 along z.
                // The 1 only fills the unused y, and a middle number in the three-number form is
                // dropped.
                const Vec3 s = point((*g)["size"], 1);
                d.ground_size = {s.x, s.z};
                if (s.x <= 0 || s.z <= 0) throw Bad("the ground size must be positive");
            }
            opt(*g, "height", d.ground_height);
            opt_color(*g, "color", d.ground_color);
        }
        opt(doc, "steering", d.steering);
        // An empty string passes, so a level may leave the steering unspecified.
        if (!d.steering.empty() && d.steering != "buttons" && d.steering != "wheel")
            throw Bad("\"steering\" is \"buttons\" or \"wheel\"");
        // Has to follow the ground block, because a start position without its own height rests on
        // d.ground_height.
        if (doc.contains("bus_start"))
            d.bus_start = place(doc["bus_start"], d.ground_height, false);
        else
            d.bus_start.position.y = d.ground_height;
    } catch (const std::exception& e) {
        errors.push_back(e.what());
        return std::nullopt;
    }
    const float ground = d.ground_height;

    list(doc, "roads", d.roads, errors, [&](const json& j) {
        if (!j.is_object()) throw Bad("expected an object");
        RoadData r;
        opt(j, "name", r.name);
        opt(j, "width", r.width);
        opt(j, "loop", r.loop);
        opt_color(j, "color", r.color);
        if (r.width <= 0) throw Bad("the width must be positive");
        // One unreadable point drops the whole road, not just that point, since the throw leaves
        // this reader before the road is returned.
        const auto pts = j.find("points");
        if (pts == j.end() || !pts->is_array() || pts->size() < 2)
            throw Bad("needs at least two points");
        for (const auto& p : *pts) r.points.push_back(point(p, ground));
        return r;
    });
    list(doc, "obstacles", d.obstacles, errors, [&](const json& j) {
        ObstacleData o;
        o.place = place(j, ground, true);
        if (j.contains("size")) o.size = size3(j["size"]);
        opt(j, "model", o.model);
        opt(j, "enemy", o.enemy);
        opt_color(j, "color", o.color);
        o.components = components_of(j);
        return o;
    });
    list(doc, "zones", d.zones, errors, [&](const json& j) {
        ZoneData z;
        z.place = place(j, ground, true);
        opt(j, "role", z.role);
        if (j.contains("size")) z.size = size3(j["size"]);
        z.components = components_of(j);
        return z;
    });
    list(doc, "points", d.points, errors, [&](const json& j) { return place(j, ground, true); });
    list(doc, "birds", d.birds, errors, [&](const json& j) {
        BirdData b;
        b.place = place(j, ground, true);
        opt(j, "speed_factor", b.speed_factor);
        opt(j, "pass_radius", b.pass_radius);
        not_negative(b.speed_factor, "speed_factor");
        if (b.pass_radius <= 0) throw Bad("\"pass_radius\" must be positive");
        const auto w = j.find("waypoints");
        if (w == j.end() || !w->is_array() || w->empty()) throw Bad("needs a list of waypoints");
        // Two-number waypoints take the bird's own height, not the ground's: for a bird at y 12,
        // [4, 9] becomes (4, 12, 9).
        for (const auto& p : *w) b.waypoints.push_back(point(p, b.place.position.y));
        return b;
    });
    list(doc, "walkers", d.walkers, errors, [&](const json& j) {
        WalkerData w;
        w.place = place(j, ground, true);
        opt(j, "speed", w.speed);
        not_negative(w.speed, "speed");
        opt(j, "model", w.model);
        if (!j.contains("front") || !j.contains("back"))
            throw Bad("needs \"front\" and \"back\" turning points");
        // Unlike a bird's waypoints, these fall back to the ground height even when the walker's
        // position gives a height of its own.
        w.front = point(j["front"], ground);
        w.back = point(j["back"], ground);
        return w;
    });
    list(doc, "decorations", d.decorations, errors, [&](const json& j) {
        DecorationData o;
        o.place = place(j, ground, false);
        opt(j, "kind", o.kind);
        opt(j, "scale", o.scale);
        if (o.scale <= 0) throw Bad("\"scale\" must be positive");
        opt(j, "solid", o.solid);
        if (o.kind.empty()) throw Bad("needs a \"kind\"");
        return o;
    });
    // These two lists stay raw JSON and their elements are not examined here. A value that is not
    // a list is reported and left out, and the level still loads.
    for (const char* key : {"hud", "objects"}) {
        const auto it = doc.find(key);
        if (it == doc.end()) continue;
        if (!it->is_array()) {
            errors.push_back(std::string(key) + ": must be a list of scene-file objects");
            continue;
        }
        (std::string_view(key) == "hud" ? d.hud : d.objects) = *it;
    }
    // Objects are found by name; a second object of a name would never be the one found.
    std::set<std::string> seen;
    // One set serves all the lists checked below, so an obstacle and a zone sharing a name are
    // reported too. Empty names are skipped because decorations may go without one. A duplicate is
    // only reported; both objects stay in the level.
    auto unique = [&](const std::string& name) {
        if (!name.empty() && !seen.insert(name).second)
            errors.push_back("the name \"" + name +
                             "\" is used more than once; references find the first");
    };
    for (const auto& o : d.obstacles) unique(o.place.name);
    for (const auto& z : d.zones) unique(z.place.name);
    for (const auto& p : d.points) unique(p.name);
    for (const auto& b : d.birds) unique(b.place.name);
    for (const auto& w : d.walkers) unique(w.place.name);
    for (const auto& o : d.decorations) unique(o.place.name);
    return d;
}

std::optional<LevelData> load_level_file(const std::filesystem::path& file, Log& log) {
    std::ifstream in(file);
    if (!in) {
        log.errorf("Level file {} could not be opened", file.string());
        return std::nullopt;
    }
    std::string error;
    const std::optional<json> doc = parse_json(in, error);
    if (!doc) {
        log.errorf("Level file {} is not valid JSON ({})", file.string(), error);
        return std::nullopt;
    }
    std::vector<std::string> errors;
    auto level = parse_level(*doc, errors);
    // Logged whether or not a level came back, so skipped entries show up in the log even when
    // loading succeeds.
    for (const auto& e : errors) log.errorf("Level file {}: {}", file.string(), e);
    return level;
}

}  // namespace mr::game
