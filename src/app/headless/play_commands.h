#pragma once
// The level-playing command of the headless runner:
//
//   play-level [TIMEOUT]   the computer plays the current level as a player would: it
//                          closes the pop-ups the level shows (the objective first), drives
//                          to the level's stops in turn and waits while the children board,
//                          then drives front first into as many schools as the level needs,
//                          holding there until each delivery is made. Succeeds when the
//                          level asks for "LevelComplete"; fails when the level is failed,
//                          a stop or school cannot be reached, or the level is not won
//                          within TIMEOUT s of game time (default 600).
//
// The route is the level's own: its stops (objects with a ChildrenManager) in the order of
// their names ("StopA", "StopB", ...), then its schools (the objects holding a drop-off
// zone) in the order of their names ("SchoolA", ...).

namespace mr::headless {

class Runner;

/// Adds play-level to `runner`.
void register_play_commands(Runner& runner);

}  // namespace mr::headless
