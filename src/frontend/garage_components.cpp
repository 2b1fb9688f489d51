/*
 * Adds the level list's and the garage's component types to the given registry, each under the
 * name a scene file's "type" entry uses.
 */
#include "frontend/garage_components.h"

#include "frontend/bus_color_changing.h"
#include "frontend/bus_selection.h"
#include "frontend/level_selection.h"
#include "platform/component_types.h"

namespace mr::game {

void register_garage_components(ComponentTypes& types) {
    types.add<LevelSelection>("LevelSelection");
    types.add<BusSelection>("BusSelection");
    types.add<RotateBus>("RotateBus");
    types.add<BusColorChanging>("BusColorChanging");
}

}  // namespace mr::game
