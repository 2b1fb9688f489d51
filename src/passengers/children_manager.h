#pragma once
// A stop's queue: counts the stop's children at level start, reserves one of the bus's
// queue points ("stop1".."stop5", in a line beside the door) for each, and when the stop
// fires ("MoveTowardsBus") walks them to their points one after another, 0.8 s apart,
// sending each "EnterIntoBus" on the way (ChildrenTest takes it from there).
//
// ChildrenManager1 is the tutorial's queue: four points, gathered at once.
//
// At most five children queue (four in the tutorial); the level loader refuses stops
// with more, with none, or with child counts that differ between the stops of a level.
// The code stays safe without the loader: extra children are not counted (logged), a
// child without a queue point walks straight into boarding (logged), and a stop without
// children gives the bus back after 2 s.

#include <array>
#include <vector>

#include "passengers/passenger_common.h"
#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class GameObject;
class Transform;
}  // namespace mr

namespace mr::game {

class ChildrenManager : public Component {
public:
    ChildrenManager();

    /// All children of the stop, in order; inactive ones are ignored.
    std::vector<Ref<GameObject>> children;
    /// The children active at level start, in the order of `children`.
    std::vector<Ref<GameObject>> activechilds;
    /// The queue point of each active child (same index).
    std::vector<Ref<GameObject>> queuepos;
    /// The queue points found on the bus, slot i holding "stop" + (i + 1).
    std::array<Ref<GameObject>, kQueuePoints> totalstopobjs;
    /// The active bus's root, once found.
    Ref<GameObject> PlayerObj;

    void start() override;
    void update() override;

    void GetBusQueuePoints();
    void MoveTowardsBus();

    int active_children() const { return activechildren; }
    /// Most children one stop of this kind queues.
    int capacity() const { return tutorial_ ? kTutorialQueuePoints : kQueuePoints; }

    void load(FieldReader& r);

protected:
    void CheckForChildrenActive();
    Sequence SendChildren();

    bool tutorial_ = false;
    int activechildren = 0;
    int f = 0;
};

class ChildrenManager1 : public ChildrenManager {
public:
    ChildrenManager1() { tutorial_ = true; }
    void start() override;
    void update() override {}
};

}  // namespace mr::game
