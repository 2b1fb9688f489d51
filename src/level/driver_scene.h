#pragma once
// What the driver walk-in scene's components share: the screen pieces they size and
// show, the level the door leads to, and the back key of one frame (a back key that
// closed a pop-up is no pause toggle).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/object.h"

namespace mr {
class Game;
class GameObject;
}  // namespace mr

namespace mr::game {

/// Scene played when a level scene the game asks for is not there yet.
inline constexpr std::string_view kStandInLevel = "TestLevel";

/// Gives the screen piece on `o` the size `w` x `h` of the 1280 x 800 reference screen: a
/// legacy screen texture gets the pixel inset (0, 0, w / 1280 x screen width, h / 800 x
/// screen height), a canvas element its size in reference pixels. Nothing for null.
void size_screen_piece(GameObject* o, float w, float h);

/// Switches the screen piece on `o` on or off (its screen texture or canvas element).
void enable_screen_piece(GameObject* o, bool on);

/// The level scene the driver scene leads to: "IntroLevel" while "IntroLevelIsDone" is 0,
/// otherwise "Level" + "SelectedLevel" (a stored number out of range is logged and level 1
/// taken).
std::string level_after_driver(Game& game);

/// `wanted` when the game has that scene; otherwise the error is logged, naming it, and the
/// stand-in level "TestLevel" is played instead.
std::string playable_level(Game& game, const std::string& wanted);

}  // namespace mr::game
