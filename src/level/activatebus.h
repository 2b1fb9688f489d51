#pragma once
// Switches on the bus the player chose in the garage, from one field per bus number.

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

/// Activates `Bus1Obj` ... `Bus8Obj` for "SelectedBusNo" 1 ... 8 when the level starts.
class activatebus : public Component {
public:
    /// Bus 1's object.
    Ref<GameObject> Bus1Obj;
    /// Bus 2's object.
    Ref<GameObject> Bus2Obj;
    /// Bus 3's object.
    Ref<GameObject> Bus3Obj;
    /// Bus 4's object.
    Ref<GameObject> Bus4Obj;
    /// Bus 5's object.
    Ref<GameObject> Bus5Obj;
    /// Bus 6's object.
    Ref<GameObject> Bus6Obj;
    /// Bus 7's object.
    Ref<GameObject> Bus7Obj;
    /// Bus 8's object.
    Ref<GameObject> Bus8Obj;

    void start() override;
    /// Reads `Bus1Obj` ... `Bus8Obj` from a scene file.
    void load(FieldReader& r);
};

}  // namespace mr::game
