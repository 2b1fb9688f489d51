#pragma once
// A pick-up stop's trigger zone. The stop is a group object carrying the queue manager
// (ChildrenManager) with this zone as a child; the player's bus driving in fires the stop
// once: the children are sent to the bus ("MoveTowardsBus" to the group), the bus's doors
// open, the stop marker and the control groups are hidden, the pick-up view shows and the
// bus may not drive until a child has taken its seat (ChildrenTest gives it back).
//
// PickupTrigger1 is the tutorial's stop, for its one fixed bus: the wheel view, the engine
// switched off, the open-door object shown in place of the closed one.

#include <array>

#include "passengers/passenger_common.h"
#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class Collider;
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

class PickupTrigger : public Component {
public:
    PickupTrigger();

    /// The stop's visible marker, hidden when the stop fires.
    Ref<GameObject> BusStopobj;
    /// Hidden by DestroyCollider() (for scene events).
    Ref<GameObject> ColliderOBj;
    /// The control groups; the last two are found as "Buttons1" and "Buttons2" if empty.
    Ref<GameObject> ButtonsObj, ButtonsObj1, ButtonsObj2;
    /// The door objects of the eight buses (`Bus2Door1` found as "BusM5Door" if empty).
    BusDoors doors;
    /// Set when the stop has fired.
    bool TempBool = false;

    void awake() override;
    void start() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;

    void MakeBoxColliderTrue();
    void StopControls();
    void DestroyCollider();
    void MakeBusOpen();
    bool fired() const { return onetimecheck; }

    void load(FieldReader& r);

protected:
    void late_lookups();
    /// The common steps of a firing, after the one-time part; `tutorial` picks the variant.
    void fire(bool tutorial);
    void set_trigger_volume(bool on);

    Ref<GameObject> gamemanager;
    Ref<GameObject> carCamera;
    bool onetimecheck = false;
};

class PickupTrigger1 : public PickupTrigger {
public:
    /// The tutorial bus's open-door object (hidden in the scene) and closed-door object.
    Ref<GameObject> BusDoor1, BusDoor11;

    void awake() override {}
    void start() override;
    void update() override {}
    void on_trigger_enter(Collider& other) override;

    void load(FieldReader& r);
};

/// Holds the list `child1`; no behaviour.
class InBusTrigger : public Component {
public:
    std::vector<Ref<GameObject>> child1;
    void load(FieldReader& r);
};

}  // namespace mr::game
