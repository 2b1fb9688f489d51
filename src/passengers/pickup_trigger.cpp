/*
 * Fires a bus stop when a collider of the player's bus enters its zone. The plain stop switches
 * its trigger colliders off in start() and on by a delayed call, while update() keeps filling
 * references the scene left empty. Both on_trigger_enter() handlers filter by the player tag and
 * end in the shared fire(), whose argument picks doors, camera view and engine handling. A
 * one-time flag guards sending the children and removing the zone; the remaining steps may repeat.
 */
#include "passengers/pickup_trigger.h"

#include "level/bus_controller.h"
#include "level/camera_manager.h"
#include "level/level_names.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/physics_components.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr double kTriggerArmDelay = 0.01;

// The tag is read from the root object, so a collider on a nested part of the bus counts too.
bool is_players(Collider& other) {
    return other.game_object().root()->compare_tag(level_names::kPlayerTag);
}

// Does nothing for a null door or one without an animator, so callers can pass unfilled entries.
void enable_animator(GameObject* door) {
    if (!door) return;
    if (auto* a = door->get_component<Animator>()) {
        // A door shut by the last stop's boarding opens again at this one.
        a->set_integer("OpenDoor", 0);
        a->set_enabled(true);
    }
}
}  // namespace

PickupTrigger::PickupTrigger() {
    // start() schedules this method by the same text, so the two strings must stay equal.
    bind("MakeBoxColliderTrue", [this] { MakeBoxColliderTrue(); });
    bind("StopControls", [this] { StopControls(); });
    bind("DestroyCollider", [this] { DestroyCollider(); });
    bind("MakeBusOpen", [this] { MakeBusOpen(); });
}

void PickupTrigger::load(FieldReader& r) {
    r.ref("BusStopobj", BusStopobj);
    r.ref("ColliderOBj", ColliderOBj);
    r.ref("ButtonsObj", ButtonsObj);
    r.ref("ButtonsObj1", ButtonsObj1);
    r.ref("ButtonsObj2", ButtonsObj2);
    doors.load(r);
}

// load() is not virtual and this one hides the base version, so the shared fields are read again
// here. The base's doors are left out because a tutorial firing does not use them.
void PickupTrigger1::load(FieldReader& r) {
    r.ref("BusStopobj", BusStopobj);
    r.ref("ColliderOBj", ColliderOBj);
    r.ref("ButtonsObj", ButtonsObj);
    r.ref("ButtonsObj1", ButtonsObj1);
    r.ref("ButtonsObj2", ButtonsObj2);
    r.ref("BusDoor1", BusDoor1);
    r.ref("BusDoor11", BusDoor11);
}

void InBusTrigger::load(FieldReader& r) {
    r.refs("child1", child1);
}

void PickupTrigger::set_trigger_volume(bool on) {
    // Solid colliders on the same object keep their state.
    for (Collider* c : game_object().get_components<Collider>())
        if (c->is_trigger) c->set_enabled(on);
}

// Fills only empty references, so objects set in the scene win. Running it from update() as well
// picks up objects that could not be found at awake().
void PickupTrigger::late_lookups() {
    doors.late_lookup(game());
    if (!ButtonsObj) ButtonsObj = game().find(passenger_names::kButtons);
    if (!ButtonsObj1) ButtonsObj1 = game().find(passenger_names::kButtons1);
    if (!ButtonsObj2) ButtonsObj2 = game().find(passenger_names::kButtons2);
}

void PickupTrigger::awake() {
    late_lookups();
}

void PickupTrigger::start() {
    set_trigger_volume(false);
    gamemanager = game().find(level_names::kGameManager);
    carCamera = game().find(level_names::kCameraManager);
    TempBool = false;
    invoke("MakeBoxColliderTrue", kTriggerArmDelay);
}

// Unlike the base version, this neither touches the trigger colliders nor schedules their arming,
// so the zone starts as the scene set it.
void PickupTrigger1::start() {
    // The tutorial's stop has no per-frame lookups: the control groups the level leaves
    // empty are found by name once.
    if (!ButtonsObj) ButtonsObj = game().find(passenger_names::kButtons);
    if (!ButtonsObj1) ButtonsObj1 = game().find(passenger_names::kButtons1);
    if (!ButtonsObj2) ButtonsObj2 = game().find(passenger_names::kButtons2);
    gamemanager = game().find(level_names::kGameManager);
    carCamera = game().find(level_names::kCameraManager);
    TempBool = false;
}

void PickupTrigger::update() {
    late_lookups();
}

void PickupTrigger::MakeBoxColliderTrue() {
    set_trigger_volume(true);
}

void PickupTrigger::StopControls() {
    set_drive_permission(game(), false);
}

void PickupTrigger::DestroyCollider() {
    if (ColliderOBj) ColliderOBj->set_active(false);
}

void PickupTrigger::MakeBusOpen() {
    log().info("OpenTheDoor");
}

void PickupTrigger::fire(bool tutorial) {
    // Every bus collider that enters runs the rest again (same effect); the children are
    // sent once, and the zone goes away at the end of the frame.
    if (!onetimecheck) {
        onetimecheck = true;
        // A zone without a parent sends no children but still goes through the rest of the firing.
        if (GameObject* group = game_object().parent())
            group->send_message(passenger_names::kMoveTowardsBus);
        game().destroy(game_object());
    }
    if (!tutorial) {
        const int bus = prefs().get_int(keys::kSelectedBusNo);
        for (GameObject* door : doors.of_bus(game(), bus)) enable_animator(door);
        log().info("stop all controls and move Children and change cam");
    } else {
        // The cast holds because only PickupTrigger1 passes true.
        auto* self = static_cast<PickupTrigger1*>(this);
        if (!self->BusDoor1) self->BusDoor1 = game().find_any("BusDoor1");
        set_shown({self->BusDoor1.get()}, true);
        set_shown({self->BusDoor11.get()}, false);
        enable_animator(self->BusDoor1.get());
        log().info("stop all controls and move Children and change camera");
    }
    TempBool = true;
    set_shown({BusStopobj.get(), ButtonsObj.get(), ButtonsObj1.get(), ButtonsObj2.get()}, false);
    show_camera_mode(game(), tutorial ? camera_mode::kWheel : camera_mode::kPickUp);
    if (tutorial) {
        if (BusController* bus = BusController::active(game())) {
            log().infof("{} : this is engine status  ", bus->engineRunning() ? "True" : "False");
            bus->SwitchEngineOff();
        }
    }
    StopControls();
}

void PickupTrigger::on_trigger_enter(Collider& other) {
    if (!is_players(other)) return;
    fire(false);
}

void PickupTrigger1::on_trigger_enter(Collider& other) {
    if (!is_players(other)) return;
    fire(true);
}

}  // namespace mr::game
