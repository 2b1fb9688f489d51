#pragma once
// The driver walk-in and the level failed screen: their component types and scenes.

namespace mr {
class Game;
}

namespace mr::game {

/// Scene files of the two screens.
inline constexpr const char* kDriverSceneFile = "scenes/driver_scene.json";
inline constexpr const char* kLevelFailedFile = "scenes/level_failed.json";

/// Registers the component types of "DriverScene" and "LevelFailed" and adds both scenes
/// after the scenes registered so far.
void register_driver_and_level_failed(Game& game);

}  // namespace mr::game
