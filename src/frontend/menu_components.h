#pragma once
// Component types of the daily bonus, the key-based text system and the picture puzzles.

namespace mr {
class ComponentTypes;
}

namespace mr::game {

/// Registers `DailyBonusScript`, the text system's types and the puzzle's types.
void register_menu_components(ComponentTypes& types);

}  // namespace mr::game
