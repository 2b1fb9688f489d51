#include "level/bus_controller.h"

#include <stdexcept>
#include <string>

#include "level/level_names.h"
#include "level/level_shared.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

BusController::BusController() {
    control_names.accelerator = level_names::kAccelPedal;
    control_names.brake = level_names::kBrakePedal;
    control_names.left = level_names::kLeftArrow;
    control_names.right = level_names::kRightArrow;
    control_names.steering_wheel = level_names::kSteeringWheel;
    control_names.handbrake = level_names::kHandbrake;
    bind("SwitchEngineOff", [this] { SwitchEngineOff(); });
}

void BusController::awake() {
    VehicleController::awake();
    switch (prefs().get_int(keys::kControltypeSelected)) {
        case control_type::kButtons:
            steering = SteeringInput::buttons;
            break;
        case control_type::kSteeringWheel:
            steering = SteeringInput::wheel;
            break;
        default:
            // The scene's setting stays; a stored value that is no control type is a fault.
            if (prefs().has_key(keys::kControltypeSelected))
                log().errorf(
                    "\"{}\" holds {}, which is no control type (1 or 2); the bus keeps "
                    "its scene's steering",
                    keys::kControltypeSelected, prefs().get_int(keys::kControltypeSelected));
            break;
    }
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
    if (shifting()) {
        c.accelerator.input = 0.0f;
    } else if (!by_computer) {
        const int mode = prefs().get_int(keys::kDriveMode);
        if (mode == 1) {
            reversing = false;
        } else if (mode == 0) {
            if (forward_speed() < 1.0f && allow_reverse) {
                reversing = true;
            } else {
                // Reverse selected while still rolling forward: the pedal does not push
                // the bus on; it coasts (or brakes) until it can back up.
                c.accelerator.input = 0.0f;
            }
        }
    }
    if (by_computer)
        reversing = c.reverse;
    else
        c.reverse = reversing;
}

bool BusController::wheel_allowed() const {
    return prefs().get_int(keys::kCanShowSteeringWheel) == 1;
}

bool BusController::sounds_allowed() const {
    return prefs().get_int(keys::kMusicOn) == sound_flag::kPlays;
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
            def = std::move(read);
        } catch (const std::exception& e) {
            r.error("def", e.what());
        }
    }
    r.read("busmove", busmove);
    r.read("on_screen_controls", on_screen_controls);
    std::string s;
    r.read("steering", s);
    if (s == "wheel")
        steering = SteeringInput::wheel;
    else if (s == "buttons")
        steering = SteeringInput::buttons;
    else if (!s.empty())
        r.error("steering", "expected \"buttons\" or \"wheel\"");
    r.ref("engine_sound", engine_sound);
    r.ref("wind_sound", wind_sound);
    r.ref("skid_sound", skid_sound);
    r.ref("effects_sound", effects_sound);
}

}  // namespace mr::game
