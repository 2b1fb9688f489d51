#include "platform/vehicle_controller.h"

#include "platform/game.h"

// The frame of a driven vehicle: update() finds and shows the on-screen controls, reads
// the player (unless the computer drives), applies the game's rules and the controls, and
// plays the sounds; fixed_update() lets the computer drive one physics step; late_update()
// turns the wheel picture and marks the held controls once everything has moved.

namespace mr {

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

void VehicleController::awake() {
    body_ = game_object().get_component<Rigidbody>();
    if (!body_) body_ = &game_object().add_component<Rigidbody>();
    chassis_ = game_object().get_component<VehicleChassis>();
    if (!chassis_) chassis_ = &game_object().add_component<VehicleChassis>();
}

void VehicleController::on_enable() {
    if (physics_.vehicle() || !body_ || !chassis_) return;
    const physics::Pose pose{transform().position(), transform().rotation()};
    physics_.create(PhysicsSystem::of(game()), pose, *chassis_, *body_);
}

void VehicleController::destroy_vehicle() {
    physics_.destroy(chassis_.get());
}

void VehicleController::on_disable() {
    destroy_vehicle();
}
void VehicleController::on_destroy() {
    destroy_vehicle();
}

void VehicleController::update() {
    const physics::Vehicle* v = physics_.vehicle();
    if (!v) return;
    on_screen_.find(game());
    const bool on_screen = on_screen_.enabled;
    const bool wheel = player_.steering == SteeringInput::wheel;
    // The arrows are the steering of the buttons mode only; the wheel replaces them.
    on_screen_.show(on_screen && wheel && !computer_.driving() && wheel_allowed(),
                    on_screen && !wheel);
    if (!computer_.driving()) {
        apply(player_.read(game().input(), on_screen ? &on_screen_ : nullptr,
                           game().time().delta_time(), physics_.applied().reverse),
              false);
    }
    on_screen_.mirror(player_.wheel_angle(), physics_.applied(), !computer_.driving());
    // Followed while the sounds are off too, so switching them on plays nothing stale.
    sounds_.update(*v, physics_.applied(), physics_.engine_running(), sounds_allowed());
}

void VehicleController::fixed_update() {
    const physics::Vehicle* v = physics_.vehicle();
    if (!v) return;
    physics_step();
    if (computer_.driving())
        apply(computer_.step(*v, physics_.applied(), game().time().fixed_delta_time()), true);
}

void VehicleController::late_update() {
    if (physics_.vehicle()) on_screen_.draw();
}

void VehicleController::apply(DriverControls c, bool by_computer) {
    apply_rules(c, by_computer);
    physics_.apply(c);
}

void VehicleController::set_engine_running(bool running) {
    physics_.set_engine_running(running);
    if (!running && sounds_allowed()) sounds_.engine_stopped();
}

void VehicleController::drive_by_computer(std::vector<Vec3> path, float target_speed,
                                          std::optional<Vec3> stop_at, bool loop) {
    computer_.start(physics_.def, std::move(path), target_speed, stop_at, loop);
    player_.let_go_of_wheel();
}

void VehicleController::stop_computer_driver() {
    if (!computer_.driving()) return;
    computer_.stop();
    // What the computer last held (reverse during a back-off, the brake) is let go: the
    // player starts from released controls in the forward direction.
    physics_.release();
    computer_stopped();
}

void VehicleController::on_collision_enter(const Collision& collision) {
    const physics::Vehicle* v = physics_.vehicle();
    if (!v || !sounds_allowed()) return;
    sounds_.hit(*v, collision.impulse);
}

}  // namespace mr
