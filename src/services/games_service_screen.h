#pragma once
// The desktop games service's own screens, drawn by the game over whatever scene is up
// (prefab prefabs/games_service_screens.json, built the first time one is shown and kept
// across scene switches):
//
//   "AchievementsScreen"  every achievement: its name and what earns it (text table),
//                         unlocked or locked, its progress in percent
//   "LeaderboardScreen"   the local player's best coin balances with the day of each
//
// Each has a close button ("AchievementsClose", "LeaderboardClose"); the back key closes
// the one shown and is taken, so it never reaches the screen below.

#include <string_view>

#include "platform/component.h"

namespace mr {
class Game;
}

namespace mr::game {

enum class GamesScreen { Achievements, Leaderboard };

/// Fills and shows `screen` in the player's language; false when the prefab cannot be built.
bool show_games_service_screen(Game& game, GamesScreen screen);
/// True while `screen` is shown.
bool games_service_screen_shown(Game& game, GamesScreen screen);

/// The component on the screens' root: its buttons call OnGamesScreenButton with their name.
class GamesServiceScreen final : public Component {
public:
    GamesServiceScreen();
    void update() override;
    void close();
};

}  // namespace mr::game
