#pragma once
// Turns a level file into a scene: ground, road meshes and the route map, the eight
// buses (the chosen one switched on), the cameras and their manager, obstacles, trigger
// zones, named points, birds, walkers, decorations and the level's interface objects.
// The scene is written as a scene-file document and built by SceneFileLoader, so every
// component (the game's, and those of later parts named in the level file) reads its
// fields the same way as in hand-written scene files.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "level/level_data.h"

namespace mr {
class Game;
}

namespace mr::game {

/// Scene name of the test ground.
inline constexpr const char* kTestGroundScene = "TestGround";

/// Registers the level's component types (BusController, CameraManager, DrivingCamera,
/// RoadNetwork, ChaseCamera, OrbitCamera, CameraRig) and the level scenes ("TestGround"),
/// after the scenes registered so far.
void register_level(Game& game);

/// Adds a scene `name` built from the level file `file` (relative to the asset folder
/// unless absolute).
void add_level_scene(Game& game, const std::string& name, const std::filesystem::path& file);

/// Writes the per-level values every level starts with ("DriveMode" 1 forward gear,
/// "CanShowSteeringWheel" 1).
void write_level_start_keys(Game& game);

/// Builds the level file `file` into the running scene. A missing or broken file logs an
/// error and builds a safe empty scene (ground, light and a camera).
void build_level_file(Game& game, const std::filesystem::path& file);

/// The scene-file document of `level` (what build_level_file hands to SceneFileLoader).
nlohmann::json level_scene_document(Game& game, const LevelData& level);

}  // namespace mr::game
