#pragma once
// The level file: one JSON document per level (assets/levels/*.json) describing the
// ground, the roads, where the bus starts, obstacles, trigger zones, named points, birds,
// walkers, decorations and the level's interface objects. docs/level.md describes the
// format; LevelBuilder turns it into a scene.
//
// Positions are [x, y, z] or [x, z] (then y is the ground height); yaw is in degrees
// (0 faces +Z, 90 faces +X); sizes are full sizes in metres.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace mr {
class Log;
}

namespace mr::game {

/// A road: a polyline of centre points with a width; also the computer driver's route.
struct RoadData {
    std::string name;
    float width = 8.0f;        ///< metres
    bool loop = false;         ///< the last point joins the first
    std::vector<Vec3> points;  ///< centre line, at least two
    Color color{0.25f, 0.25f, 0.27f, 1};
};

/// A position and a heading.
struct PlaceData {
    std::string name;
    Vec3 position{0, 0, 0};
    float yaw = 0.0f;  ///< degrees
};

/// A solid box in the way; tagged "Enemy" (a hit damages the bus) unless `enemy` is false.
struct ObstacleData {
    PlaceData place;
    Vec3 size{1, 1, 1};
    std::string model;  ///< composite model to draw ("cone", ...); empty: a box
    bool enemy = true;
    Color color{0.9f, 0.35f, 0.1f, 1};
    nlohmann::json components = nlohmann::json::array();  ///< extra scene-file components
};

/// A trigger zone that the bus drives into.
struct ZoneData {
    PlaceData place;
    std::string role;  ///< "pickup", "dropoff", "dropoff_extra", "tutorial" or "marker"
    Vec3 size{6, 3, 6};
    nlohmann::json components = nlohmann::json::array();  ///< the role's scene-file components
};

/// A bird with the chain of points it flees along.
struct BirdData {
    PlaceData place;
    float speed_factor = 1.0f;  ///< `SpeedForTheBird`
    int pass_radius = 3;        ///< `nextWaypointPassRadius`, metres
    std::vector<Vec3> waypoints;
};

/// A walker shuttling between two turning points.
struct WalkerData {
    PlaceData place;
    float speed = 1.2f;  ///< m/s
    Vec3 front{0, 0, 0}, back{0, 0, 0};
    std::string model = "child";
};

/// Scenery: "tree", "house", "bus_stop" or any composite model name.
struct DecorationData {
    PlaceData place;
    std::string kind;
    float scale = 1.0f;
    bool solid = true;  ///< has a collider
};

/// A whole level.
struct LevelData {
    int format = 1;
    std::string name;
    Vec2 ground_size{400, 400};  ///< metres, centred on the origin
    float ground_height = 0.0f;
    Color ground_color{0.36f, 0.56f, 0.24f, 1};
    PlaceData bus_start;
    std::string steering;  ///< the scene's control type: "buttons", "wheel" or "" (buttons)
    std::vector<RoadData> roads;
    std::vector<ObstacleData> obstacles;
    std::vector<ZoneData> zones;
    std::vector<PlaceData> points;  ///< named places (drive-to targets, markers)
    std::vector<BirdData> birds;
    std::vector<WalkerData> walkers;
    std::vector<DecorationData> decorations;
    nlohmann::json hud = nlohmann::json::array();      ///< interface objects (scene-file form)
    nlohmann::json objects = nlohmann::json::array();  ///< any further scene-file objects
};

/// Reads a level document. Entries with errors are skipped and described in `errors`
/// ("roads[1]: needs at least two points"); nullopt when the document itself is unusable.
std::optional<LevelData> parse_level(const nlohmann::json& doc, std::vector<std::string>& errors);

/// Reads a level file; every problem is logged as an error. Nullopt when the file is
/// missing, not JSON or unusable.
std::optional<LevelData> load_level_file(const std::filesystem::path& file, Log& log);

}  // namespace mr::game
