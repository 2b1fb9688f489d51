#pragma once
// A child at a stop. Sent "EnterIntoBus" by its stop's queue, it walks to the bus's door
// point "bustrigger", through its seat waypoints (objects named after the child with the
// digits 1 to 5, inside the bus, the last one at the seat) and sits down, riding along
// parented to its seat. Its boarding end gives the bus back to the player: controls,
// the chase view, the steering wheel, the drive permission.
//
// Every move follows its target's current pose (follow_move), so a child still walking
// in when the bus drives off ends on its seat inside the bus.
//
// ChildrenTest1 is the tutorial's child: its boarding end steps the first-pick-up
// pop-up state ("FirstTimePickedUp") and ends the tutorial at the next child seated after
// the pop-up was dismissed.

#include <vector>

#include "passengers/passenger_common.h"
#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class Animator;
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

class ChildrenTest : public Component {
public:
    ChildrenTest();

    /// The child's own animation controller.
    Ref<Animator> anim;
    /// Not read by any behaviour.
    Ref<GameObject> goal;
    /// The door point last looked up ("bustrigger").
    Ref<GameObject> t1;
    /// The seat waypoints found, in walking order.
    std::vector<Ref<GameObject>> points;
    /// The exit path, once prepared.
    std::vector<Ref<GameObject>> newpoints;
    /// Hidden when boarding begins.
    Ref<GameObject> ColliderObj;
    /// The control groups; the last two found as "Buttons1" and "Buttons2" if empty.
    Ref<GameObject> ButtonsObj, ButtonsObj1, ButtonsObj2;
    /// The doors of the eight buses (`Bus2Door1` found as "BusM5Door" if empty).
    BusDoors doors;

    void awake() override;
    void start() override;
    void update() override;

    void EnterIntoBus();
    void StartWhenControlsEnabel();
    void CheckNewPoints();
    void DropChildren();

    /// True once this child's boarding has ended (tests, the runner).
    bool seated() const { return boarded_; }

    void load(FieldReader& r);

protected:
    void late_lookups();
    Sequence DiscoverPoints();
    Sequence Boarding();
    void BoardingEnd();
    Sequence GetNewpoints();
    Sequence MoveChildsDestination();

    bool tutorial_ = false;
    bool boarded_ = false;
    Ref<GameObject> carCamera;
};

class ChildrenTest1 : public ChildrenTest {
public:
    ChildrenTest1() { tutorial_ = true; }
    /// Not used.
    Ref<GameObject> BusDoor11;

    void awake() override;
    void update() override {}

    void load(FieldReader& r);
};

/// The most recently created child of each kind (class-wide; not read by any behaviour).
struct ChildrenInstances {
    Ref<ChildrenTest> instance;
    Ref<ChildrenTest1> instance1;
};

}  // namespace mr::game
