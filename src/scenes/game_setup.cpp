#include "scenes/game_setup.h"

#include "platform/game.h"

namespace mr::game {

void register_game(Game& game) { (void)game; }

}  // namespace mr::game
