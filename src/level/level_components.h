#pragma once
// Scene-file names of the level's components: the bus, its fit to the chassis, damage,
// spawn, cameras, roads, level numbers, markers, camera rigs and scenery. The one place
// where the level's types are registered.

namespace mr {
class ComponentTypes;
}

namespace mr::game {

/// Registers BusController, ChassisFit, CameraManager, DrivingCamera, RoadNetwork,
/// LevelRules, InstBus, activatebus, HealthForBus, _boost, arrowrotate, Newcamera, TestCam,
/// BirdAiContriller and MoveChar under their class names.
void register_level_components(ComponentTypes& types);

}  // namespace mr::game
