/*
 * Ties the component types of the passenger code to text names in one table, so that scene data
 * can ask for a component by name.
 */
#include "passengers/passengers_components.h"

#include "passengers/bus_door_leaf.h"
#include "passengers/child_look.h"
#include "passengers/children_manager.h"
#include "passengers/children_test.h"
#include "passengers/drop_check.h"
#include "passengers/level_check.h"
#include "passengers/pickup_trigger.h"
#include "platform/component_types.h"

namespace mr::game {

void register_passengers_components(ComponentTypes& types) {
    // A derived variant needs its own entry: PickupTrigger1, for one, reads other fields in its
    // load() than PickupTrigger does.
    types.add<PickupTrigger>("PickupTrigger");
    types.add<PickupTrigger1>("PickupTrigger1");
    types.add<InBusTrigger>("InBusTrigger");
    types.add<ChildrenManager>("ChildrenManager");
    types.add<ChildrenManager1>("ChildrenManager1");
    types.add<ChildrenTest>("ChildrenTest");
    types.add<ChildrenTest1>("ChildrenTest1");
    types.add<DropCheck>("DropCheck");
    types.add<DropCheck1>("DropCheck1");
    types.add<DropCharsMove>("DropCharsMove");
    types.add<ChildLook>("ChildLook");
    types.add<BusDoorLeaf>("BusDoorLeaf");
    types.add<RefusedLevel>("RefusedLevel");
}

}  // namespace mr::game
