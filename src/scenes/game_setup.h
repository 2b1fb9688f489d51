#pragma once
// Puts the whole game into an engine instance: its component types and its scenes in
// build order.

namespace mr {
class Game;
}

namespace mr::game {

/// Registers every game component type and every scene of the game.
void register_game(Game& game);

}  // namespace mr::game
