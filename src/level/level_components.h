#pragma once
// Scene-file names of the level's bus, damage, marker, camera-rig and scenery components.

namespace mr {
class ComponentTypes;
}

namespace mr::game {

/// Registers InstBus, activatebus, HealthForBus, _boost, arrowrotate, Newcamera, TestCam,
/// BirdAiContriller and MoveChar under their class names.
void register_level_components(ComponentTypes& types);

}  // namespace mr::game
