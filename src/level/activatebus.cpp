/*
 * Looks up the selected bus number once at start and switches on the object held for it. The other
 * seven stay as the scene left them, so nothing here hides a bus that is already showing. The
 * references have to be loaded before start runs, as an empty one is passed over without a
 * message.
 */
#include "level/activatebus.h"

#include "platform/component_types.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/store.h"
#include "state/keys.h"

namespace mr::game {

void activatebus::start() {
    Ref<GameObject>* bus = nullptr;
    switch (selected_bus(prefs(), log())) {
        case 1:
            bus = &Bus1Obj;
            break;
        case 2:
            bus = &Bus2Obj;
            break;
        case 3:
            bus = &Bus3Obj;
            break;
        case 4:
            bus = &Bus4Obj;
            break;
        case 5:
            bus = &Bus5Obj;
            break;
        case 6:
            bus = &Bus6Obj;
            break;
        case 7:
            bus = &Bus7Obj;
            break;
        case 8:
            bus = &Bus8Obj;
            break;
        // A number outside 1 to 8 leaves here, so bus is never null below.
        default:
            return;
    }
    if (GameObject* o = bus->get()) o->set_active(true);
}

void activatebus::load(FieldReader& r) {
    r.ref("Bus1Obj", Bus1Obj);
    r.ref("Bus2Obj", Bus2Obj);
    r.ref("Bus3Obj", Bus3Obj);
    r.ref("Bus4Obj", Bus4Obj);
    r.ref("Bus5Obj", Bus5Obj);
    r.ref("Bus6Obj", Bus6Obj);
    r.ref("Bus7Obj", Bus7Obj);
    r.ref("Bus8Obj", Bus8Obj);
}

}  // namespace mr::game
