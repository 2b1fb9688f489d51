#pragma once
// What the level loader checks in a built level before it is played, and the screen a
// refused level shows instead.
//
// A level with stops or drop-off zones is refused when:
//   - a stop has no child (the bus would never be given back), more than five (four at a
//     tutorial stop: the bus has that many queue points), or a number of children that
//     differs from another stop of the level;
//   - it is not a tutorial level (tutorial levels end through boarding) and has no
//     `DropCheck`, has a `DropCheck1` while its number is 1 to 15, or has fewer zones than
//     the deliveries its number needs.
// A level with neither stops nor zones (a driving ground) is not checked.

#include <optional>
#include <string>

#include "platform/component.h"

namespace mr {
class Game;
}

namespace mr::game {

/// Why the level built in the running scene from `file` cannot be played (naming the file
/// and the stop), or nullopt when it can.
std::optional<std::string> refuse_reason(Game& game, const std::string& file);

/// Builds the screen of a refused level: the message "LevelRefused" and a button
/// "BackToMenu" (also the back key) that opens the menu. Nothing of the level is left.
void build_refused_screen(Game& game);

/// The refused-level screen's handler: "BackToMenu" and the back key open "Menu".
class RefusedLevel : public Component {
public:
    RefusedLevel();
    void start() override;
    void update() override;
    void BackToMenu();
};

}  // namespace mr::game
