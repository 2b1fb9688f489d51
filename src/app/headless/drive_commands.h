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

#include <functional>
#include <string>

namespace mr::headless {

class Runner;
struct Outcome;

/// How drive_bus_to drives.
struct DriveOptions {
    /// The bus's front comes to stand on the target instead of its centre (a drop-off
    /// zone counts the bus's front).
    bool front_on_target = false;
    /// Runs before every frame of the drive (play-level closes pop-ups here).
    std::function<void(Runner&)> each_frame;
};

/// drive-to NAME TIMEOUT, as the command does it, with `options`.
Outcome drive_bus_to(Runner& runner, const std::string& name, double timeout,
                     const DriveOptions& options);

/// Adds drive-to and expect-near to `runner`.
void register_drive_commands(Runner& runner);

}  // namespace mr::headless
