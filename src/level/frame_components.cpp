/*
 * Gives the level frame's components the names by which scene files ask for them. The strings
 * stand apart from the C++ class names, so a class can be renamed without touching scenes as long
 * as its string stays.
 */
#include "level/frame_components.h"

#include "level/in_game_ui_controller.h"
#include "level/new_touch.h"
#include "level/objective_page.h"
#include "level/pop_up_manager.h"
#include "level/route_popups.h"
#include "platform/component_types.h"

namespace mr::game {

void register_frame_components(ComponentTypes& types) {
    types.add<PopUpManager>("PopUpManager");
    types.add<TimePopup>("TimePopup");
    types.add<FirstPopUp>("FirstPopUp");
    types.add<CameraPopup>("CameraPopup");
    types.add<MakeLevelFail>("MakeLevelFail");
    types.add<InGameUiController>("InGameUiController");
    types.add<NewTouch>("NewTouch");
    types.add<ObjectivePage>("ObjectivePage");
    types.add<MissionText>("MissionText");
    types.add<SpriteSize>("SpriteSize");
}

}  // namespace mr::game
