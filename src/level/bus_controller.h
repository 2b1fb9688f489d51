#pragma once
// The game's vehicle controller: the engine's VehicleController with the rules the level
// relies on: the control type chosen in the settings, the drive direction of the HUD, the
// drive permission `busmove` of the passenger scenes, the published speed, the engine
// switch and the sound setting.

#include "platform/vehicle_controller.h"
#include "state/keys.h"

namespace mr {
class FieldReader;
class Game;
}  // namespace mr

namespace mr::game {

/// One per bus (on the bus's root object, tagged "Player").
class BusController : public VehicleController {
public:
    BusController();

    /// Drive permission: while false the accelerator has no effect and shows released.
    /// Cleared by a pick-up stop, set again when boarding ends.
    bool busmove = true;
    /// The bus's speed: body velocity magnitude (m/s) x 3, updated every physics step.
    float speed = 0.0f;
    /// True while the accelerator drives the bus backwards.
    bool reversing = false;

    /// Reads "ControltypeSelected": 1 arrow buttons, 2 steering wheel, else the scene's.
    void awake() override;

    /// The engine state (the tutorial stop switches it off).
    bool engineRunning() const { return engine_running(); }
    /// Switches the engine off: no drive, no engine sound.
    void SwitchEngineOff();

    /// The player's bus: the first active "Player"-tagged object's controller, or null.
    static BusController* active(Game& game);

    /// Reads the scene fields: "tuning" (a bus type by name from vehicles/bus_types.json,
    /// read once per game), "def" (a whole tuning written out, or changes to the named
    /// one: {"mass": 9000}; one that physics::check rejects is logged and the default
    /// kept), "busmove", "steering" ("buttons" or
    /// "wheel"), "on_screen_controls", "engine_sound", "wind_sound", "skid_sound",
    /// "effects_sound".
    void load(FieldReader& r);

protected:
    void apply_rules(DriverControls& c, bool by_computer) override;
    bool wheel_allowed() const override;
    bool sounds_allowed() const override;
    void physics_step() override;
    void computer_stopped() override;

private:
    // Keys read every frame log a bad value once, not sixty times a second.
    FaultMemo drive_mode_fault_;
    mutable FaultMemo wheel_fault_, music_fault_;
};

}  // namespace mr::game
