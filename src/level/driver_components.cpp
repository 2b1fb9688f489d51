/*
 * Ties scene-file type names to the walk-in's component classes; scenes refer to the string, not
 * to the C++ name, so a changed string breaks the scenes that use it.
 */
#include "level/driver_components.h"

#include "level/driver_door_open.h"
#include "level/intro_scrip_for_driver.h"
#include "level/joystick_new.h"
#include "level/pause_driver.h"
#include "level/walk_cycle.h"
#include "platform/component_types.h"

namespace mr::game {

void register_driver_components(ComponentTypes& types) {
    types.add<IntroScripForDriver>("IntroScripForDriver");
    types.add<DriverDoorOpen>("DriverDoorOpen");
    types.add<JoystickNew>("JoystickNew");
    types.add<PauseDriver>("PauseDriver");
    types.add<WalkCycle>("WalkCycle");
    types.add<DoorSwing>("DoorSwing");
}

}  // namespace mr::game
