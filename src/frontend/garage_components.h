#pragma once
// Registration of the level list's and the garage's component types.

namespace mr {
class ComponentTypes;
}

namespace mr::game {

/// `LevelSelection`, `BusSelection`, `RotateBus`, `BusColorChanging`.
void register_garage_components(ComponentTypes& types);

}  // namespace mr::game
