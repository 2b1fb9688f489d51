#pragma once
// What the level's frame (pop-ups, countdown, HUD, objective page) shares: the scene a
// level plays as, the back key's use within a frame, and calls to the service object.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/object.h"
#include "state/service_calls.h"  // call_plugin_manager: calls to the service object

namespace mr {
class Game;
class GameObject;
}  // namespace mr

namespace mr::game {

/// The scene the running level plays as: "Level" + N for a level whose rules give a number
/// (a numbered level, or the test level playing the chosen level), else the scene's own
/// name ("IntroLevel").
std::string played_level_scene(Game& game);

}  // namespace mr::game
