#pragma once
// A driven vehicle as a scene component. It holds five pieces, each with one job, and
// runs them in the frame's order:
//
//   VehiclePhysics     the raycast vehicle in the physics world and the controls applied
//   PlayerInput        keyboard, controller axes, on-screen pedals, arrows and wheel
//   ComputerDriver     a computer driving along a path, backing off when stuck
//   VehicleSounds      engine, wind, skid and one-shot sounds
//   OnScreenControls   the on-screen controls as shown: what a HUD talks to
//
// Game rules come in through the virtual hooks (see the protected section).
//
// The vehicle exists only while the component is enabled on an active object: an inactive
// bus costs nothing and is not in the physics world. The object's pose is the chassis
// box centre while it drives.

#include <optional>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics_components.h"
#include "platform/vehicle/computer_driver.h"
#include "platform/vehicle/controls.h"
#include "platform/vehicle/on_screen_controls.h"
#include "platform/vehicle/player_input.h"
#include "platform/vehicle/vehicle_catalog.h"
#include "platform/vehicle/vehicle_physics.h"
#include "platform/vehicle/vehicle_sounds.h"

namespace mr {

/// A vehicle on the object, with its drivers, sounds and on-screen controls.
class VehicleController : public Component {
public:
    VehicleController();
    ~VehicleController() override;

    // --- the pieces ---------------------------------------------------------------------
    /// The physics vehicle: its tuning (`def`, read when it is created) and read-outs.
    VehiclePhysics& physics() { return physics_; }
    const VehiclePhysics& physics() const { return physics_; }
    /// The player's input: keyboard, steering type, the on-screen wheel's feel.
    PlayerInput& player_input() { return player_; }
    const PlayerInput& player_input() const { return player_; }
    /// The computer driver (started and stopped through drive_by_computer() below).
    const ComputerDriver& computer_driver() const { return computer_; }
    ComputerDriverDef& computer_def() { return computer_.def; }
    /// The vehicle's sounds: sources and clips.
    VehicleSounds& sounds() { return sounds_; }
    /// The on-screen controls: names, whether they are used, what they show.
    OnScreenControls& on_screen() { return on_screen_; }
    const OnScreenControls& on_screen() const { return on_screen_; }

    // --- lifecycle ------------------------------------------------------------------------
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void update() override;
    void fixed_update() override;
    void late_update() override;
    void on_collision_enter(const Collision& collision) override;

    // --- read-outs --------------------------------------------------------------------------
    /// The physics vehicle while enabled, else null.
    physics::Vehicle* vehicle() { return physics_.vehicle(); }
    const physics::Vehicle* vehicle() const { return physics_.vehicle(); }
    /// Chassis velocity magnitude, m/s (0 without a vehicle).
    float speed_ms() const { return physics_.speed(); }
    /// Velocity along the vehicle's forward axis, m/s (negative backwards).
    float forward_speed() const { return physics_.forward_speed(); }
    /// True while a gear change is in progress.
    bool shifting() const { return physics_.shifting(); }
    /// The controls as last applied to the vehicle (after the game's rules).
    const DriverControls& controls() const { return physics_.applied(); }

    // --- engine -----------------------------------------------------------------------------
    /// The engine runs (drives and sounds).
    bool engine_running() const { return physics_.engine_running(); }
    /// Starts or stops the engine.
    void set_engine_running(bool running);

    // --- computer driver ------------------------------------------------------------------
    /// Hands the vehicle to the computer: it drives along `path` (world points) at
    /// `target_speed` m/s and stops at `stop_at` (projected onto the path); `loop` joins
    /// the path's ends.
    void drive_by_computer(std::vector<Vec3> path, float target_speed, std::optional<Vec3> stop_at,
                           bool loop = false);
    /// Gives the vehicle back to the player, from released controls.
    void stop_computer_driver();
    /// True while the computer drives.
    bool computer_driving() const { return computer_.driving(); }
    /// True once the computer driver has stopped at its stop point.
    bool computer_arrived() const { return computer_.arrived(); }
    /// Laps the computer driver has completed on a looping path.
    int computer_laps() const { return computer_.laps(); }
    /// Times the computer driver had to back off an obstacle.
    int computer_recoveries() const { return computer_.recoveries(); }

protected:
    // --- hooks for the game ---------------------------------------------------------------
    /// Applies the game's rules to this frame's (or, for the computer, this step's)
    /// controls before they reach the vehicle.
    virtual void apply_rules(DriverControls& controls, bool by_computer) {
        (void)controls;
        (void)by_computer;
    }
    /// Whether the on-screen steering wheel may be drawn now (on top of: wheel steering,
    /// on-screen controls, no computer driver).
    virtual bool wheel_allowed() const { return true; }
    /// Whether the vehicle's sounds are updated this frame.
    virtual bool sounds_allowed() const { return true; }
    /// Called at the start of each physics step while the vehicle exists.
    virtual void physics_step() {}
    /// Called when stop_computer_driver() hands the vehicle back, after the computer's
    /// controls were released.
    virtual void computer_stopped() {}

private:
    void apply(DriverControls c, bool by_computer);
    void destroy_vehicle();

    VehiclePhysics physics_;
    PlayerInput player_;
    ComputerDriver computer_;
    VehicleSounds sounds_;
    OnScreenControls on_screen_;
    Ref<Rigidbody> body_;
    Ref<VehicleChassis> chassis_;
};

}  // namespace mr
