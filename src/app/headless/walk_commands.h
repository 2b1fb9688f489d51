#pragma once
// The walking command of the headless runner:
//
//   walk-driver [TIMEOUT]   the computer walks the driver of the driver walk-in to the
//                           bus door with the on-screen joystick: a finger goes down on
//                           the joystick's base and steers the knob towards the door's
//                           trigger zone until the door sequence begins, then lifts.
//                           Fails after TIMEOUT s of game time (default 30).

namespace mr::headless {

class Runner;

/// Adds walk-driver to `runner`.
void register_walk_commands(Runner& runner);

}  // namespace mr::headless
