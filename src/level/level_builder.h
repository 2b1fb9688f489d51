#pragma once
// Level scenes: a level file (assets/levels/*.json) is a scene file of prefab instances
// and placements (docs/level.md); building a level is loading it.

#include <filesystem>
#include <string>

namespace mr {
class Game;
}

namespace mr::game {

/// Scene name of the test ground.
inline constexpr const char* kTestGroundScene = "TestGround";
/// A small level for trying the level frame and the passengers: it plays as the level
/// number in "SelectedLevel".
inline constexpr const char* kTestLevelScene = "TestLevel";
/// How many numbered levels the game has ("Level1" ... "Level30").
inline constexpr int kLevelCount = 30;

/// Registers the level scenes ("TestGround") after the scenes registered so far.
void register_level(Game& game);

/// Adds a scene `name` built from the level file `file` (relative to the asset folder
/// unless absolute).
void add_level_scene(Game& game, const std::string& name, const std::filesystem::path& file);

/// Writes the per-level values every level starts with ("DriveMode" 1 forward gear,
/// "CanShowSteeringWheel" 1).
void write_level_start_keys(Game& game);

/// Builds the level file `file` into the running scene. A missing or broken file logs an
/// error and builds a safe empty scene (the ground prefab, light and a camera).
void build_level_file(Game& game, const std::filesystem::path& file);

}  // namespace mr::game
