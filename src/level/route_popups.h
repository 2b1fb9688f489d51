#pragma once
// The zones on a level's road that ask for a pop-up (task, time, camera), and a fixed
// failure timer.
//
// Each zone has one key: it arms it (1) when it starts, and the first time the player's
// bus (a collider whose root object is tagged "Player") enters it, it asks for the pop-up
// (2) and takes the steering wheel away until the pop-up is dismissed. The pop-up manager
// shows the pop-up and writes 3, so each zone fires once per level.

#include "platform/component.h"
#include "state/keys.h"

namespace mr {
class Collider;
}

namespace mr::game {

/// The behaviour the three zones share; each names its key.
class RoutePopupZone : public Component {
public:
    explicit RoutePopupZone(const IntKey& key) : key_(key) {}
    void start() override;
    void on_trigger_enter(Collider& other) override;

private:
    const IntKey& key_;
};

/// The zone of the time pop-up ("TimePopup").
class TimePopup : public RoutePopupZone {
public:
    TimePopup() : RoutePopupZone(keys::kTimePopup) {}
};

/// The zone of the task pop-up ("TaskPref").
class FirstPopUp : public RoutePopupZone {
public:
    FirstPopUp() : RoutePopupZone(keys::kTaskPref) {}
};

/// The zone of the camera pop-up ("CameraPopUp").
class CameraPopup : public RoutePopupZone {
public:
    CameraPopup() : RoutePopupZone(keys::kCameraPopUp) {}
};

/// Fails the level 31 s of play after it starts, whatever the countdown and the drop-off
/// zones say ("LevelFailCond" 1 and the scene "LevelFailed"). No level carries it: it
/// would fail a level that is being won.
class MakeLevelFail : public Component {
public:
    MakeLevelFail();
    void start() override;
    void LevelFail();
};

}  // namespace mr::game
