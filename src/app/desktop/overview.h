#pragma once
// The overview of a level (the runner's overview-shot): the frame's camera replaced by one
// straight above the level, north (the game's +Z) at the top of the picture, high enough
// that everything the level places is in view; no interface, no shadows.

#include "app/desktop/frame_description.h"

namespace mr::desktop {

/// Meshes larger than this (metres, their largest axis) are the ground, the sea or a sky
/// backdrop: the overview frames the rest.
inline constexpr float kOverviewIgnoreLarger = 150.0f;

/// Turns `frame` into the overview of its own world: the camera above the centre of the
/// meshes' places (those under kOverviewIgnoreLarger), the whole spread in view with a
/// margin. A frame without such meshes keeps its camera.
void make_overview(FrameDescription& frame);

}  // namespace mr::desktop
