#pragma once
// The start-up: the component types of the start-up sequence and its two scenes,
// "SampleScene" (build index 0, where the game starts, holding the service object
// "PluginManager") and "BaseScene" (build index 1).

namespace mr {
class Game;
}

namespace mr::game {

/// Registers the start-up's component types and puts its scenes at build indices 0 and 1.
/// Called after every other scene is registered.
void register_startup(Game& game);

}  // namespace mr::game
