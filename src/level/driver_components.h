#pragma once
// Scene-file names of the driver walk-in's components.

namespace mr {
class ComponentTypes;
}

namespace mr::game {

/// Registers IntroScripForDriver, DriverDoorOpen, JoystickNew, PauseDriver, WalkCycle and
/// DoorSwing under their class names.
void register_driver_components(ComponentTypes& types);

}  // namespace mr::game
