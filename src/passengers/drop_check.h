#pragma once
// Drop-off zones and the completion check. The bus's front ("FrontCheck") held 1.5 s in a
// ready `DropCheck` zone makes a delivery: the zone's drop-off children appear and walk
// off, the controls hide, the drop-off view shows and the zone switches itself off; a
// little later the check decides by the level's number whether the deliveries so far win
// the level (the final camera, then "LevelComplete") or the bus is given back to drive on.
// A zone does not look at the children: a delivery counts whenever the front holds in a
// ready zone.
//
// `DropCheck1` is an extra zone of levels from 16 on: touched once, it delivers 3.5 s
// later, counts 7 s after that and hands the check to the `DropCheck` of the level
// through "CanCallLevelComp".
//
// Deliveries needed: 1 for levels 1-15, 2 for 16-24 and 26-29, 3 for 25 and 30.

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class Animator;
class Collider;
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

/// The level's delivery count, shared by its zones (reset by a DropCheck starting).
struct DropShared {
    int LevelCompleteCountNew = 0;
    int temp = 0;
};

class DropCheck : public Component {
public:
    DropCheck();

    /// True while the zone may start a delivery countdown.
    bool TempBoolForLevelComplete = true;
    /// 0 from start; no other use.
    int LevelCompleteCount = 0;
    /// The control groups ("Buttons1" and "Buttons2" found by name if empty).
    Ref<GameObject> Buttons, Buttons1, Buttons2;
    /// False for the first 10 s of the level: the per-frame check waits.
    bool TempBool = false;
    /// The driving camera (its source plays the delivery sound); found as "MainCamera".
    Ref<GameObject> CameraOBj;
    /// The final view of levels 1 to 15, shown when the level is won.
    Ref<GameObject> FinalCamera;
    /// The zone's own object; its trigger volume is switched off at the delivery.
    Ref<GameObject> TouchedObj;
    /// A barrier removed at the delivery when set and active.
    Ref<GameObject> ColliderObj;
    /// The drop-off children, shown at the delivery.
    Ref<GameObject> Child1, Child2, Child3;
    /// No use.
    Ref<GameObject> DropChars;

    void start() override;
    void update() override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

    void MakeTempTrue();
    void LevelCompletCount();
    void LevelCompleteCheck();
    void CallFinalCamera();

    void load(FieldReader& r);

protected:
    void late_lookups();
    void hide_controls();
    void show_controls();
    void switch_zone_off();

    Ref<GameObject> carCamera;
};

class DropCheck1 : public DropCheck {
public:
    DropCheck1();

    void start() override;
    void update() override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider&) override {}

    void LevelCompletCount();
    void LevelCompleteCheck();
};

/// A drop-off child: walks to `MoveToObj` at 2 units/s and, within 0.5 of it, gives its
/// animator "ToGoAnim" = `AnimInt`.
class DropCharsMove : public Component {
public:
    Ref<GameObject> MoveToObj;
    Ref<Animator> Anim;
    int AnimInt = 0;

    void start() override;
    void update() override;
    void load(FieldReader& r);
};

}  // namespace mr::game
