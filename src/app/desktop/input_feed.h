#pragma once
// Hands the window's input to the game frame by frame. The game's input may also be held
// by a script that ran before the window drew (a pedal held with the pointer, a key, a
// finger): the window's own events must not let go of what it never held.

#include <vector>

#include "app/desktop/window.h"

namespace mr {
class Game;
}

namespace mr::desktop {

/// Feeds one InputFrame per frame into a game's input.
class InputFeed {
public:
    /// Pointer presses, drags and releases, keys, the window's extra fingers and the
    /// controller's axes. The pointer's moves while the window's own pointer is not held
    /// (the mouse hovering, or the display's pointer arriving over a new window) are left
    /// out: they would drag a pointer that a script holds somewhere else.
    void feed(Game& game, const InputFrame& in);

private:
    std::vector<int> fingers_;   // extra fingers fed last frame
    bool pointer_held_ = false;  // the window's own pointer is down
};

}  // namespace mr::desktop
