#pragma once
// A driven vehicle as a scene component: the raycast vehicle of physics/vehicle.h under
// an object, driven from on-screen pedals, arrow buttons and steering wheel, the keyboard
// and a game controller, or by a computer driver along a path.
//
//   VehicleCatalog     vehicle tunings by name, from a JSON list
//   PedalState         one pedal or held button: its input and whether it shows pressed
//   DriverControls     what the driver asks of the vehicle in one frame or step
//   VehicleChassis     collider component standing for the vehicle's own chassis box
//   VehicleController  the component
//
// Steering sign: DriverControls::steer is positive to the right as seen on screen, that
// is, it turns the object's +Z towards +X (the engine's yaw). The physics library counts
// the other way round; the controller converts.
//
// The vehicle exists only while the component is enabled on an active object: an inactive
// bus costs nothing and is not in the physics world. The object's pose is the chassis
// box centre while it drives.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics/auto_driver.h"
#include "platform/physics/vehicle.h"
#include "platform/physics_components.h"

namespace mr {

class AudioSource;
class Log;
class UiElement;

/// Vehicle tunings read from a JSON file: {"<list>": [VehicleDef, ...]}. Each entry keeps
/// its whole JSON object so that a game can read its own extra fields.
class VehicleCatalog {
public:
    /// One entry: the physics tuning and the JSON it came from.
    struct Entry {
        physics::VehicleDef def;
        nlohmann::json data;
    };

    /// Reads the list `list_key` of `file`; false (and logged) when the file is missing,
    /// not JSON or an entry is unusable (wrong types, values that cannot be driven). Unusable
    /// entries are skipped; the others are read.
    bool load_file(const std::filesystem::path& file, std::string_view list_key, Log& log);
    /// The entry whose "name" is `name`, or null.
    const Entry* find(std::string_view name) const;
    /// All entries in file order.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

/// A pedal or a held button.
struct PedalState {
    float input = 0.0f;    ///< 0..1
    bool pressed = false;  ///< shows as held down
    /// Releases the pedal.
    void clear() {
        input = 0.0f;
        pressed = false;
    }
};

/// What the driver asks of the vehicle.
struct DriverControls {
    PedalState accelerator;
    PedalState brake;
    PedalState left;     ///< left arrow button (or key)
    PedalState right;    ///< right arrow button (or key)
    float steer = 0.0f;  ///< -1 full left .. 1 full right (screen sense)
    bool handbrake = false;
    bool reverse = false;  ///< the accelerator drives backwards
};

/// How the player steers with on-screen controls.
enum class SteeringInput { buttons, wheel };

/// The collider that stands for the physics vehicle's own chassis box, so that triggers
/// and collision callbacks see the vehicle as an ordinary collider of its object. It is
/// made and managed by VehicleController; do not add it by hand.
class VehicleChassis : public Collider {
public:
    void on_enable() override {}
    void on_disable() override {}
    /// What the chassis touched hears that it left (the vehicle's world collider is gone).
    void on_destroy() override;
    /// Binds to the vehicle's chassis collider (empty ids unbind).
    void bind_to(physics::ColliderId id, Rigidbody* body);

protected:
    void describe(physics::ColliderDef&) const override {}
};

/// Tuning of the computer driver on top of the path follower.
struct ComputerDriverDef {
    float stuck_speed = 0.4f;    ///< below this speed (m/s) while asking to move, it is stuck
    float stuck_time = 1.5f;     ///< seconds of being stuck before backing off
    float back_off_time = 1.6f;  ///< seconds of reversing to get free
    float back_off_throttle = 0.7f;
    float settle_time = 0.6f;  ///< seconds of braking after backing off
};

/// A vehicle on the object, with its controls. Game rules come in through the virtual
/// hooks (see the protected section).
class VehicleController : public Component {
public:
    VehicleController();
    ~VehicleController() override;

    // --- set-up (read when the vehicle is created, on enable) --------------------------
    /// Tuning of the vehicle.
    physics::VehicleDef def;
    /// Tuning of the computer driver's recovery.
    ComputerDriverDef computer_def;
    /// The on-screen controls are read (phones and tablets; on by default).
    bool on_screen_controls = true;
    /// The keyboard is read ("up"/"w", "down"/"s", "left"/"a", "right"/"d", "space").
    bool keyboard = true;
    /// How on-screen steering works: arrow buttons or the steering wheel.
    SteeringInput steering = SteeringInput::buttons;
    /// The vehicle may drive backwards.
    bool allow_reverse = true;
    /// Degrees the on-screen wheel turns for full lock.
    float wheel_full_lock = 180.0f;
    /// Degrees per second the on-screen wheel springs back when let go.
    float wheel_return_speed = 540.0f;

    /// Names of the on-screen controls (interface objects found by name; empty: none).
    struct ControlNames {
        std::string accelerator, brake, left, right, steering_wheel, handbrake;
    } control_names;

    /// Sound sources (set by the scene; any may be empty). Engine and wind loop; the
    /// engine's pitch follows the revs.
    Ref<AudioSource> engine_sound, wind_sound, skid_sound, effects_sound;
    /// One-shot clips played on `effects_sound`.
    std::string gear_clip = "gear", brake_clip = "brake", crash_clip = "crash";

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
    physics::Vehicle* vehicle() { return vehicle_.get(); }
    const physics::Vehicle* vehicle() const { return vehicle_.get(); }
    /// Chassis velocity magnitude, m/s (0 without a vehicle).
    float speed_ms() const;
    /// Velocity along the vehicle's forward axis, m/s (negative backwards).
    float forward_speed() const;
    /// True while a gear change is in progress.
    bool shifting() const;
    /// The controls as last applied to the vehicle (after the game's rules).
    const DriverControls& controls() const { return controls_; }
    /// The accelerator pedal as last applied (its pressed state is what a HUD shows).
    const PedalState& accelerator() const { return controls_.accelerator; }
    /// True while the on-screen steering wheel is drawn and read (see wheel_allowed()).
    bool steering_wheel_shown() const { return wheel_shown_; }
    /// The on-screen wheel's turn in degrees (positive clockwise).
    float steering_wheel_angle() const { return wheel_angle_; }

    // --- engine -----------------------------------------------------------------------------
    /// The engine runs (drives and sounds).
    bool engine_running() const { return engine_running_; }
    /// Starts or stops the engine.
    void set_engine_running(bool running);

    // --- computer driver ------------------------------------------------------------------
    /// Drives along `path` (world points) at `target_speed` m/s and stops at `stop_at`
    /// (projected onto the path); `loop` joins the path's ends.
    void drive_by_computer(std::vector<Vec3> path, float target_speed, std::optional<Vec3> stop_at,
                           bool loop = false);
    /// Gives the vehicle back to the player.
    void stop_computer_driver();
    /// True while the computer drives.
    bool computer_driving() const { return computer_ != nullptr; }
    /// True once the computer driver has stopped at its stop point.
    bool computer_arrived() const;
    /// Laps the computer driver has completed on a looping path.
    int computer_laps() const;
    /// Times the computer driver had to back off an obstacle.
    int computer_recoveries() const { return recoveries_; }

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
    struct Computer;
    DriverControls read_player_controls(float dt);
    void apply(DriverControls c, bool by_computer);
    void computer_step(float dt);
    void update_control_visibility();
    void update_sounds();
    void find_controls();
    bool control_lost() const;
    UiElement* control(std::size_t i) const;
    bool held_over(const UiElement* e) const;
    void destroy_vehicle();

    std::unique_ptr<physics::Vehicle> vehicle_;
    std::unique_ptr<Computer> computer_;
    Ref<Rigidbody> body_;
    Ref<VehicleChassis> chassis_;
    DriverControls controls_;
    bool engine_running_ = true;
    bool wheel_shown_ = false;
    bool wheel_grabbed_ = false;
    static constexpr int kPointerFinger = -1;  // the primary pointer holds the wheel
    int wheel_finger_ = kPointerFinger;        // which finger holds the wheel
    float wheel_angle_ = 0.0f;
    float wheel_grab_angle_ = 0.0f;  // pointer angle when the wheel was grabbed
    float wheel_grab_turn_ = 0.0f;   // wheel turn when it was grabbed
    int last_gear_ = 1;
    bool was_braking_ = false;
    int recoveries_ = 0;
    // On-screen controls, looked up by name (retried now and then while missing).
    std::vector<Ref<GameObject>> controls_found_;
    std::uint64_t next_lookup_frame_ = 0;
};

}  // namespace mr
