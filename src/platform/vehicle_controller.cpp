#include "platform/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <utility>

#include "platform/game.h"
#include "platform/input.h"
#include "platform/json_file.h"
#include "platform/log.h"
#include "platform/media.h"
#include "platform/ui.h"

// Sections: catalogue · chassis collider · lifecycle · player controls · computer driver ·
// applying controls · sounds and control visuals · read-outs

namespace mr {

// ---------------------------------------------------------------------------
// catalogue
// ---------------------------------------------------------------------------

bool VehicleCatalog::load_file(const std::filesystem::path& file, std::string_view list_key,
                               Log& log) {
    std::ifstream in(file);
    if (!in) {
        log.errorf("Vehicle file {} could not be opened", file.string());
        return false;
    }
    std::string error;
    const std::optional<nlohmann::json> parsed = parse_json(in, error);
    if (!parsed || !parsed->is_object()) {
        log.errorf("Vehicle file {} is not valid JSON ({})", file.string(),
                   parsed ? "it is not an object" : error);
        return false;
    }
    const nlohmann::json& doc = *parsed;
    const auto list = doc.find(list_key);
    if (list == doc.end() || !list->is_array()) {
        log.errorf("Vehicle file {} has no \"{}\" list", file.string(), list_key);
        return false;
    }
    bool all_good = true;
    for (std::size_t i = 0; i < list->size(); ++i) {
        // A bad entry is skipped; the ones after it are still read.
        try {
            auto def = (*list)[i].get<physics::VehicleDef>();
            if (const std::string why = physics::check(def); !why.empty())
                throw std::runtime_error(why);
            entries_.push_back(Entry{std::move(def), (*list)[i]});
        } catch (const std::exception& e) {
            log.errorf("Vehicle file {}: entry {} is skipped: {}", file.string(), i, e.what());
            all_good = false;
        }
    }
    return all_good;
}

const VehicleCatalog::Entry* VehicleCatalog::find(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (e.def.name == name) return &e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// chassis collider
// ---------------------------------------------------------------------------

void VehicleChassis::on_destroy() {
    PhysicsSystem::of(game()).leave_contacts(*this);
}

void VehicleChassis::bind_to(physics::ColliderId id, Rigidbody* body) {
    id_ = id;
    body_owner_ = body;
}

// ---------------------------------------------------------------------------
// lifecycle
// ---------------------------------------------------------------------------

struct VehicleController::Computer {
    enum class Phase { follow, back_off, settle };
    physics::AutoDriver driver;
    Phase phase = Phase::follow;
    float stuck = 0.0f;  // seconds spent stuck while asking to move
    float timer = 0.0f;  // seconds left in back_off or settle
    float back_steer = 0.0f;
};

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

void VehicleController::awake() {
    body_ = game_object().get_component<Rigidbody>();
    if (!body_) body_ = &game_object().add_component<Rigidbody>();
    chassis_ = game_object().get_component<VehicleChassis>();
    if (!chassis_) chassis_ = &game_object().add_component<VehicleChassis>();
}

void VehicleController::on_enable() {
    if (vehicle_ || !body_ || !chassis_) return;
    PhysicsSystem& sys = PhysicsSystem::of(game());
    const physics::Pose pose{transform().position(), transform().rotation()};
    vehicle_ = std::make_unique<physics::Vehicle>(sys.world(), def, pose,
                                                  PhysicsSystem::user_of(*chassis_));
    chassis_->bind_to(vehicle_->chassis_collider(), body_.get());
    body_->adopt_body(vehicle_->body());
    last_gear_ = vehicle_->gear();
}

void VehicleController::destroy_vehicle() {
    if (chassis_) chassis_->bind_to({}, nullptr);
    vehicle_.reset();
}

void VehicleController::on_disable() {
    destroy_vehicle();
}
void VehicleController::on_destroy() {
    destroy_vehicle();
}

void VehicleController::update() {
    if (!vehicle_) return;
    if (game().current_frame() >= next_lookup_frame_ || control_lost()) find_controls();
    update_control_visibility();
    if (!computer_) apply(read_player_controls(game().time().delta_time()), false);
    // Tracking goes on while sounds are off, so switching them on plays nothing stale.
    const bool sound = sounds_allowed();
    if (sound) update_sounds();
    last_gear_ = vehicle_->gear();
    was_braking_ = controls_.brake.input > 0.5f;
}

void VehicleController::fixed_update() {
    if (!vehicle_) return;
    physics_step();
    if (computer_) computer_step(game().time().fixed_delta_time());
}

// ---------------------------------------------------------------------------
// player controls
// ---------------------------------------------------------------------------

namespace {
enum ControlIndex : std::size_t {
    kAccel,
    kBrake,
    kLeft,
    kRight,
    kWheel,
    kHandbrake,
    kControlCount
};

void hold(PedalState& p, float input) {
    if (input <= p.input) return;
    p.input = std::clamp(input, 0.0f, 1.0f);
    p.pressed = p.input > 0.05f;
}
}  // namespace

void VehicleController::find_controls() {
    const std::string* names[kControlCount] = {
        &control_names.accelerator, &control_names.brake,          &control_names.left,
        &control_names.right,       &control_names.steering_wheel, &control_names.handbrake};
    controls_found_.resize(kControlCount);
    bool missing = false;
    for (std::size_t i = 0; i < kControlCount; ++i) {
        if (controls_found_[i] || names[i]->empty()) continue;
        if (GameObject* o = game().find_any(*names[i])) {
            controls_found_[i] = o;
        } else {
            controls_found_[i].reset();  // a lost control is looked for again, now and then
            missing = true;
        }
    }
    // A scene without some control asks again now and then, not every frame.
    next_lookup_frame_ = missing ? game().current_frame() + 30 : UINT64_MAX;
}

bool VehicleController::control_lost() const {
    // A rebuilt HUD destroys the controls found earlier: their handles read as missing.
    for (std::size_t i = 0; i < controls_found_.size(); ++i)
        if (controls_found_[i].was_set() && !controls_found_[i]) return true;
    return false;
}

UiElement* VehicleController::control(std::size_t i) const {
    if (i >= controls_found_.size()) return nullptr;
    GameObject* o = controls_found_[i].get();
    return o ? o->get_component<UiElement>() : nullptr;
}

bool VehicleController::held_over(const UiElement* e) const {
    const Input& in = game().input();
    // Any finger holds a control, so one can keep the pedal down while another steers.
    return e && e->game_object().active_in_hierarchy() && in.held_inside(e->screen_rect());
}

DriverControls VehicleController::read_player_controls(float dt) {
    DriverControls c;
    const Input& in = game().input();
    if (keyboard) {
        if (in.key("up") || in.key("w")) hold(c.accelerator, 1.0f);
        if (in.key("down") || in.key("s")) hold(c.brake, 1.0f);
        if (in.key("left") || in.key("a")) hold(c.left, 1.0f);
        if (in.key("right") || in.key("d")) hold(c.right, 1.0f);
        if (in.key("space")) c.handbrake = true;
    }
    hold(c.accelerator, in.axis("throttle"));
    hold(c.brake, in.axis("brake"));

    float wheel_steer = 0.0f;
    if (on_screen_controls) {
        if (held_over(control(kAccel))) hold(c.accelerator, 1.0f);
        if (held_over(control(kBrake))) hold(c.brake, 1.0f);
        if (held_over(control(kHandbrake))) c.handbrake = true;
        if (steering == SteeringInput::buttons) {
            if (held_over(control(kLeft))) hold(c.left, 1.0f);
            if (held_over(control(kRight))) hold(c.right, 1.0f);
        }
        if (wheel_shown_) {
            const UiElement* wheel = control(kWheel);
            // The wheel follows the finger that took hold of it: the pointer or any other
            // finger, so one finger may keep a pedal down while another steers.
            std::optional<Vec2> finger;
            if (wheel_grabbed_) {
                finger =
                    wheel_finger_ == kPointerFinger
                        ? (in.pointer_held() ? std::optional(in.pointer_position()) : std::nullopt)
                        : in.touch(wheel_finger_);
                if (!finger) wheel_grabbed_ = false;
            }
            if (!wheel_grabbed_ && wheel && wheel->game_object().active_in_hierarchy()) {
                const Rect r = wheel->screen_rect();
                if (in.pointer_down() && r.contains(in.pointer_position())) {
                    wheel_finger_ = kPointerFinger;
                    finger = in.pointer_position();
                } else {
                    for (const auto& [id, at] : in.touches()) {
                        if (r.contains(at)) {
                            wheel_finger_ = id;
                            finger = at;
                            break;
                        }
                    }
                }
                if (finger) {
                    wheel_grabbed_ = true;
                    const Vec2 d = *finger - r.center();
                    wheel_grab_angle_ =
                        glm::degrees(std::atan2(d.y, d.x));  // y down: clockwise positive
                    wheel_grab_turn_ = wheel_angle_;
                }
            }
            if (wheel_grabbed_ && wheel && finger) {
                const Vec2 d = *finger - wheel->screen_rect().center();
                if (glm::length(d) > 4.0f) {
                    const float now = glm::degrees(std::atan2(d.y, d.x));
                    // Follow the finger round by the short way from the last angle, so
                    // the wheel can turn past half a revolution.
                    const float turn = delta_angle(wheel_grab_angle_, now);
                    wheel_grab_turn_ += turn;
                    wheel_grab_angle_ = now;
                    wheel_angle_ = std::clamp(wheel_grab_turn_, -wheel_full_lock, wheel_full_lock);
                    wheel_grab_turn_ = wheel_angle_;
                }
            } else {
                const float back = wheel_return_speed * dt;
                wheel_angle_ = std::abs(wheel_angle_) <= back
                                   ? 0.0f
                                   : wheel_angle_ - std::copysign(back, wheel_angle_);
            }
            wheel_steer = wheel_full_lock > 0 ? wheel_angle_ / wheel_full_lock : 0.0f;
        }
    }
    if (!wheel_shown_) {
        wheel_grabbed_ = false;
        wheel_angle_ = 0.0f;
    }
    const float buttons = c.right.input - c.left.input;
    const float axis = in.axis("steer");
    c.steer = buttons;
    if (std::abs(wheel_steer) > std::abs(c.steer)) c.steer = wheel_steer;
    if (std::abs(axis) > std::abs(c.steer)) c.steer = axis;
    c.steer = std::clamp(c.steer, -1.0f, 1.0f);
    c.reverse = controls_.reverse;  // the direction stays until a rule changes it
    return c;
}

// ---------------------------------------------------------------------------
// computer driver
// ---------------------------------------------------------------------------

void VehicleController::drive_by_computer(std::vector<Vec3> path, float target_speed,
                                          std::optional<Vec3> stop_at, bool loop) {
    physics::AutoDriverDef d = physics::AutoDriver::for_vehicle(def);
    // The bus centre (the object's position) is what a caller names as the place to stop.
    d.stop_reference = physics::StopReference::origin;
    computer_ = std::make_unique<Computer>();
    computer_->driver = physics::AutoDriver(d);
    computer_->driver.set_path(std::move(path), loop);
    computer_->driver.set_target_speed(target_speed);
    computer_->driver.set_stop_point(stop_at);
    recoveries_ = 0;
    wheel_grabbed_ = false;
}

void VehicleController::stop_computer_driver() {
    if (!computer_) return;
    computer_.reset();
    // What the computer last held (reverse during a back-off, the brake) is let go: the
    // player starts from released controls in the forward direction.
    controls_ = DriverControls{};
    if (vehicle_) vehicle_->set_input(physics::VehicleInput{});
    computer_stopped();
}

bool VehicleController::computer_arrived() const {
    return computer_ && computer_->driver.arrived();
}

int VehicleController::computer_laps() const {
    return computer_ ? computer_->driver.laps() : 0;
}

void VehicleController::computer_step(float dt) {
    Computer& k = *computer_;
    const float fwd = vehicle_->forward_speed();
    DriverControls c;
    switch (k.phase) {
        case Computer::Phase::follow: {
            const physics::VehicleInput in = k.driver.update(vehicle_->pose(), fwd, dt);
            hold(c.accelerator, in.throttle);
            hold(c.brake, in.brake);
            c.handbrake = in.handbrake;
            c.steer = -in.steer;  // the physics library steers the other way round
            // Stuck: the vehicle was given throttle (after the game's rules) and does not
            // move. Back off with the wheels turned the other way, then try again.
            const bool pushing = controls_.accelerator.input > 0.2f && !controls_.reverse;
            if (pushing && std::abs(fwd) < computer_def.stuck_speed)
                k.stuck += dt;
            else
                k.stuck = 0.0f;
            if (k.stuck >= computer_def.stuck_time) {
                k.phase = Computer::Phase::back_off;
                k.timer = computer_def.back_off_time;
                k.back_steer = c.steer == 0.0f ? 0.0f : -std::copysign(1.0f, c.steer);
                k.stuck = 0.0f;
                ++recoveries_;
            }
            break;
        }
        case Computer::Phase::back_off:
            c.reverse = true;
            hold(c.accelerator, computer_def.back_off_throttle);
            c.steer = k.back_steer;
            k.timer -= dt;
            if (k.timer <= 0.0f) {
                k.phase = Computer::Phase::settle;
                k.timer = computer_def.settle_time;
            }
            break;
        case Computer::Phase::settle:
            hold(c.brake, 1.0f);
            c.steer = k.back_steer;
            k.timer -= dt;
            if (k.timer <= 0.0f) k.phase = Computer::Phase::follow;
            break;
    }
    apply(c, true);
}

// ---------------------------------------------------------------------------
// applying controls
// ---------------------------------------------------------------------------

void VehicleController::apply(DriverControls c, bool by_computer) {
    apply_rules(c, by_computer);
    if (!allow_reverse) c.reverse = false;
    physics::VehicleInput in;
    in.throttle = engine_running_ ? c.accelerator.input : 0.0f;
    in.brake = c.brake.input;
    in.steer = -c.steer;
    in.handbrake = c.handbrake;
    in.reverse = c.reverse;
    vehicle_->set_input(in);
    controls_ = c;
}

void VehicleController::set_engine_running(bool running) {
    engine_running_ = running;
    if (!running && sounds_allowed()) {
        if (AudioSource* a = engine_sound.get()) a->stop();
    }
}

// ---------------------------------------------------------------------------
// sounds and control visuals
// ---------------------------------------------------------------------------

void VehicleController::update_control_visibility() {
    wheel_shown_ =
        on_screen_controls && steering == SteeringInput::wheel && !computer_ && wheel_allowed();
    // The arrows are the steering of the buttons mode only; the wheel replaces them.
    const bool arrows = on_screen_controls && steering == SteeringInput::buttons;
    auto show = [&](std::size_t i, bool on) {
        if (i < controls_found_.size())
            if (GameObject* o = controls_found_[i].get()) o->set_active(on);
    };
    show(kWheel, wheel_shown_);
    show(kLeft, arrows);
    show(kRight, arrows);
}

void VehicleController::late_update() {
    if (!vehicle_ || controls_found_.size() < kControlCount) return;
    if (GameObject* w = controls_found_[kWheel].get(); w && wheel_shown_)
        w->transform().set_local_euler_angles({0.0f, 0.0f, -wheel_angle_});
    // Held controls show pressed in, as the rules left them (a pedal let go while the bus
    // must stand shows released).
    const bool by_player = !computer_;
    const std::pair<std::size_t, bool> held[] = {
        {kAccel, by_player && controls_.accelerator.pressed},
        {kBrake, by_player && controls_.brake.pressed},
        {kLeft, by_player && controls_.left.pressed},
        {kRight, by_player && controls_.right.pressed},
        {kHandbrake, by_player && controls_.handbrake}};
    for (const auto& [i, on] : held)
        if (UiElement* e = control(i)) e->held = on;
}

void VehicleController::update_sounds() {
    const float speed = vehicle_->speed();
    if (AudioSource* a = engine_sound.get()) {
        if (engine_running_) {
            if (!a->is_playing()) {
                a->loop = true;
                a->play();
            }
            const float idle = std::max(def.idle_rpm, 1.0f);
            a->pitch = std::clamp(0.4f + 0.6f * vehicle_->rpm() / idle, 0.5f, 3.0f);
            a->volume = 0.55f + 0.45f * vehicle_->effective_throttle();
        } else if (a->is_playing()) {
            a->stop();
        }
    }
    if (AudioSource* a = wind_sound.get()) {
        const float share =
            def.top_speed > 0 ? std::clamp(speed / def.top_speed, 0.0f, 1.0f) : 0.0f;
        if (speed > 3.0f) {
            if (!a->is_playing()) {
                a->loop = true;
                a->play();
            }
            a->volume = share;
        } else if (a->is_playing()) {
            a->stop();
        }
    }
    if (AudioSource* a = skid_sound.get()) {
        float slip = 0.0f;
        for (std::size_t i = 0; i < vehicle_->wheel_count(); ++i)
            slip = std::max(slip, vehicle_->wheel(i).slip);
        if (slip > 0.6f && speed > 2.0f && !a->is_playing()) a->play();
    }
    if (AudioSource* a = effects_sound.get()) {
        if (vehicle_->gear() != last_gear_) a->play_one_shot(gear_clip, 0.8f);
        if (controls_.brake.input > 0.5f && !was_braking_ && speed > 3.0f)
            a->play_one_shot(brake_clip, 0.7f);
    }
}

void VehicleController::on_collision_enter(const Collision& collision) {
    if (!vehicle_ || !sounds_allowed()) return;
    AudioSource* a = effects_sound.get();
    // The ground under the wheels is not a collision; a bump this soft makes no sound.
    if (!a || collision.impulse < 0.05f * def.mass) return;
    a->play_one_shot(crash_clip, std::clamp(collision.impulse / (def.mass * 2.0f), 0.3f, 1.0f));
}

// ---------------------------------------------------------------------------
// read-outs
// ---------------------------------------------------------------------------

float VehicleController::speed_ms() const {
    return vehicle_ ? vehicle_->speed() : 0.0f;
}
float VehicleController::forward_speed() const {
    return vehicle_ ? vehicle_->forward_speed() : 0.0f;
}
bool VehicleController::shifting() const {
    return vehicle_ && vehicle_->shifting();
}

}  // namespace mr
