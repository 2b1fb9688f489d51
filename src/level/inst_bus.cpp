#include "level/inst_bus.h"

#include <cstddef>

#include "platform/component_types.h"
#include "platform/game_object.h"
#include "platform/store.h"

namespace mr::game {

void InstBus::start() {
    const int n = prefs().get_int("SelectedBusNo");
    // Bus numbers count from 1; anything outside the list switches nothing on.
    if (n < 1 || static_cast<std::size_t>(n) > Buses.size()) return;
    if (GameObject* bus = Buses[static_cast<std::size_t>(n - 1)].get()) bus->set_active(true);
}

void InstBus::load(FieldReader& r) {
    r.refs("Buses", Buses);
}

}  // namespace mr::game
