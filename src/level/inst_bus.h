#pragma once
// Switches on the bus the player chose in the garage, from a list in bus-number order.

#include <vector>

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

/// Activates `Buses`["SelectedBusNo" - 1] when the level starts.
class InstBus : public Component {
public:
    /// The level's bus objects, bus 1 first.
    std::vector<Ref<GameObject>> Buses;

    void start() override;
    /// Reads `Buses` from a scene file.
    void load(FieldReader& r);
};

}  // namespace mr::game
