#pragma once
// Scene-file names of the passenger components: stops, queues, children, drop-off zones.

namespace mr {
class ComponentTypes;
}

namespace mr::game {

/// Registers PickupTrigger, PickupTrigger1, InBusTrigger, ChildrenManager,
/// ChildrenManager1, ChildrenTest, ChildrenTest1, DropCheck, DropCheck1, DropCharsMove
/// and ChildLook under their class names.
void register_passengers_components(ComponentTypes& types);

}  // namespace mr::game
