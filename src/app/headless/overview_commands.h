#pragma once
// The overview command of the runner:
//
//   overview-shot   the frames drawn after the script (a window's --screenshot) show the
//                   whole level from straight above, north up, without the interface and
//                   without shadows: a map of the level. Headless it only takes note.

namespace mr {
class Game;
}

namespace mr::headless {

class Runner;

/// What overview-shot asked for, kept with the game.
struct OverviewView {
    bool on = false;
};

/// Whether the frames of `game` are to show the overview.
bool overview_wanted(Game& game);

/// Adds overview-shot to `runner`.
void register_overview_commands(Runner& runner);

}  // namespace mr::headless
