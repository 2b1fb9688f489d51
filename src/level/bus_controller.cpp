#include "level/bus_controller.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "level/level_names.h"
#include "level/level_shared.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

namespace {
/// Rolling at this speed (m/s) or more, the bus cannot yet change its direction.
constexpr float kRollingSpeed = 1.0f;
}  // namespace

BusController::BusController() {
    OnScreenControls::Names& names = on_screen().names;
    names.accelerator = level_names::kAccelPedal;
    names.brake = level_names::kBrakePedal;
    names.left = level_names::kLeftArrow;
    names.right = level_names::kRightArrow;
    names.steering_wheel = level_names::kSteeringWheel;
    names.handbrake = level_names::kHandbrake;
    bind("SwitchEngineOff", [this] { SwitchEngineOff(); });
}

void BusController::awake() {
    VehicleController::awake();
    // Any other value keeps the scene's steering (a stored one is logged as a fault).
    const auto type = read(prefs(), log(), keys::kControltypeSelected);
    if (type == control_type::kButtons)
        player_input().steering = SteeringInput::buttons;
    else if (type == control_type::kSteeringWheel)
        player_input().steering = SteeringInput::wheel;
}

void BusController::SwitchEngineOff() {
    set_engine_running(false);
}

BusController* BusController::active(Game& game) {
    for (GameObject* o : game.find_all_with_tag(level_names::kPlayerTag)) {
        if (auto* bus = o->get_component<BusController>(); bus && bus->is_active_and_enabled())
            return bus;
    }
    return nullptr;
}

void BusController::apply_rules(DriverControls& c, bool by_computer) {
    // Without permission to drive the pedal is let go, whatever else holds (a gear change
    // included), so the HUD never shows it pressed while the bus must stand.
    if (!busmove) {
        c.accelerator.clear();
        c.reverse = by_computer ? c.reverse : reversing;
        return;
    }
    // The pedal held against the way the bus still rolls brakes the roll (the pedal keeps
    // showing held) until the bus can drive the chosen way.
    auto brake_the_roll = [&c] {
        c.brake.input = std::max(c.brake.input, c.accelerator.input);
        c.accelerator.input = 0.0f;
    };
    if (shifting()) {
        c.accelerator.input = 0.0f;
    } else if (!by_computer) {
        // Read every frame; a bad value is logged once and the bus keeps its direction.
        const auto mode = read(prefs(), log(), keys::kDriveMode, &drive_mode_fault_);
        if (mode == drive_mode::kDrive) {
            reversing = false;
            if (forward_speed() <= -kRollingSpeed) brake_the_roll();
        } else if (mode == drive_mode::kReverse) {
            if (forward_speed() < kRollingSpeed && physics().allow_reverse)
                reversing = true;
            else
                brake_the_roll();
        }
    }
    if (by_computer)
        reversing = c.reverse;
    else
        c.reverse = reversing;
}

bool BusController::wheel_allowed() const {
    return read_value(prefs(), log(), keys::kCanShowSteeringWheel, &wheel_fault_) == flag::kYes;
}

bool BusController::sounds_allowed() const {
    return !flag_says_silent(prefs(), keys::kMusicOn, log(), &music_fault_);
}

void BusController::physics_step() {
    speed = speed_ms() * 3.0f;
    game().shared<BirdSpeedShared>().SpeedOfBird = speed;
}

void BusController::computer_stopped() {
    // The computer chose the direction while it drove; the player's starts forwards.
    reversing = false;
}

namespace {
// The garage's bus types, read once per game.
struct BusTunings {
    bool loaded = false;
    VehicleCatalog catalog;
};
}  // namespace

void BusController::load(FieldReader& r) {
    nlohmann::json tuning;
    if (r.has("tuning")) {
        std::string name;
        r.read("tuning", name);
        BusTunings& tunings = game().shared<BusTunings>();
        if (!tunings.loaded) {
            tunings.loaded = true;
            tunings.catalog.load_file(game().asset_dir() / "vehicles/bus_types.json", "bus_types",
                                      log());
        }
        if (const auto* e = tunings.catalog.find(name))
            tuning = e->data;
        else
            r.error("tuning", "no bus type \"" + name +
                                  "\" in vehicles/bus_types.json; the bus "
                                  "keeps its default tuning");
    }
    if (r.has("def") && !tuning.is_null()) {
        // Changes to the named tuning.
        if (r.raw()["def"].is_object())
            tuning.merge_patch(r.raw()["def"]);
        else
            r.error("def", "with a \"tuning\", \"def\" holds changes to it as an object");
    } else if (r.has("def")) {
        tuning = r.raw()["def"];
    }
    if (!tuning.is_null()) {
        try {
            auto read = tuning.get<physics::VehicleDef>();
            // A tuning that cannot be driven (a wheel radius of 0, ...) is not taken.
            if (const std::string why = physics::check(read); !why.empty())
                throw std::runtime_error(why + "; the bus keeps its default tuning");
            physics().def = std::move(read);
        } catch (const std::exception& e) {
            r.error("def", e.what());
        }
    }
    r.read("busmove", busmove);
    r.read("on_screen_controls", on_screen().enabled);
    std::string s;
    r.read("steering", s);
    if (s == "wheel")
        player_input().steering = SteeringInput::wheel;
    else if (s == "buttons")
        player_input().steering = SteeringInput::buttons;
    else if (!s.empty())
        r.error("steering", "expected \"buttons\" or \"wheel\"");
    r.ref("engine_sound", sounds().engine_sound);
    r.ref("wind_sound", sounds().wind_sound);
    r.ref("skid_sound", sounds().skid_sound);
    r.ref("effects_sound", sounds().effects_sound);
}

}  // namespace mr::game
