#pragma once
// The overview of a level (the runner's overview-shot): the frame's camera replaced by one
// straight above the level, north (the game's +Z) at the top of the picture, high enough
// that the level is in view; no interface, no shadows.

#include "app/desktop/frame_description.h"

namespace mr::desktop {

/// Meshes larger than this (metres, their largest axis) are the ground, the sea or a sky
/// backdrop: the overview frames the rest.
inline constexpr float kOverviewIgnoreLarger = 150.0f;

/// The share of the meshes at each side (along X and along Z) the framing may leave out:
/// a lone tree far out, the ground's edging.
inline constexpr float kOverviewOutliers = 0.01f;

/// Turns `frame` into the overview of its own world: the camera above the meshes' places
/// (those under kOverviewIgnoreLarger), all but the outer kOverviewOutliers of them along
/// each axis in view with a margin of 25 m. A frame without such meshes keeps its camera.
void make_overview(FrameDescription& frame);

}  // namespace mr::desktop
