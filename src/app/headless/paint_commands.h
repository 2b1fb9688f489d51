#pragma once
// Paint commands of the headless runner:
//
//   expect-paint NAME PAINT   the mesh on object NAME (or the first mesh under it) shows
//                             PAINT: a colour RRGGBB in hexadecimal (its paint, the bus
//                             body's colour) or a picture name (its livery,
//                             "vehicles/liveries/bus2_color3.png")

namespace mr::headless {

class Runner;

/// Adds expect-paint to `runner`.
void register_paint_commands(Runner& runner);

}  // namespace mr::headless
