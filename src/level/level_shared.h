#pragma once
// Class-wide values shared by the level's components, kept per running game
// (game().shared<...>()).

namespace mr::game {

/// The birds' shared values: the bus speed the vehicle publishes every physics step, and
/// the speed of the bird updated last.
struct BirdSpeedShared {
    float SpeedOfBird = 0.0f;
    float TempForBirdSpeed = 0.0f;
};

}  // namespace mr::game
