/*
 * Applies the saved bus choice once at level start: load() fills the list, start() picks one entry
 * by bus number, and the other entries keep the state they had.
 */
#include "level/inst_bus.h"

#include <cstddef>

#include "platform/component_types.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/store.h"
#include "state/keys.h"

namespace mr::game {

void InstBus::start() {
    const int n = selected_bus(prefs(), log());
    // The bound is inclusive because bus numbers start at kFirstBus, so the last bus number equals
    // the list's size.
    if (static_cast<std::size_t>(n) > Buses.size()) {
        log().errorf("InstBus has {} buses; bus {} is not among them", Buses.size(), n);
        return;
    }
    if (GameObject* bus = Buses[static_cast<std::size_t>(n - kFirstBus)].get())
        bus->set_active(true);
}

void InstBus::load(FieldReader& r) {
    r.refs("Buses", Buses);
}

}  // namespace mr::game
