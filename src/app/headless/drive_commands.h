#pragma once
// Driving commands of the headless runner:
//
//   drive-to NAME [TIMEOUT]   the computer drives the player's bus to the object NAME
//                             (along the level's roads when it has them) and stops there;
//                             fails after TIMEOUT s of game time (default 120)
//   expect-near NAME DISTANCE the player's bus stands within DISTANCE metres of NAME
//                             (measured on the ground plane)
//
// The player's bus is the first active object tagged "Player" that has a vehicle.

namespace mr::headless {

class Runner;

/// Adds drive-to and expect-near to `runner`.
void register_drive_commands(Runner& runner);

}  // namespace mr::headless
