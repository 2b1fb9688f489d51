#pragma once
// Dragging commands of the headless runner:
//
//   drag NAME TARGET   the pointer goes down on the object NAME, moves in steps to the
//                      object TARGET (over 12 frames) and is released there the frame after.
//                      Objects in the scene are found on screen through the camera that
//                      draws; interface objects by their rectangle. Fails when either is not
//                      active or not on screen.
//
// The puzzle's pieces are dragged this way: `drag 3 Place3`.

namespace mr::headless {

class Runner;

/// Adds drag to `runner`.
void register_drag_commands(Runner& runner);

}  // namespace mr::headless
