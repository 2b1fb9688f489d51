#pragma once
// The level's frame: pop-ups and countdown, route pop-up zones, the HUD and its pause
// panel, the drag pad, the objective page.

namespace mr {
class ComponentTypes;
}

namespace mr::game {

/// Registers PopUpManager, TimePopup, FirstPopUp, CameraPopup, MakeLevelFail,
/// InGameUiController, NewTouch, ObjectivePage, MissionText and SpriteSize.
void register_frame_components(ComponentTypes& types);

}  // namespace mr::game
