#pragma once
// Registers the service object's component types (configuration records, the saved-game
// record, the native bridge) so scene files can name them.

namespace mr {
class ComponentTypes;
}

namespace mr::game {

void register_service_components(ComponentTypes& types);

}  // namespace mr::game
