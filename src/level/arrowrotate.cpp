/*
 * Adds a fixed turn each frame, so the speed follows the frame rate.
 */
#include "level/arrowrotate.h"

#include "platform/game_object.h"

namespace mr::game {

namespace {
constexpr float kDegreesPerFrame = 5.0f;
}  // namespace

void arrowrotate::update() {
    transform().rotate({0, kDegreesPerFrame, 0});
}

}  // namespace mr::game
