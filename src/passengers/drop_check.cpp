/*
 * Turns a bus front resting in a trigger into a delivery and decides whether the deliveries so far
 * win the level. Timers chain the steps by bound name: the trigger schedules LevelCompletCount,
 * which schedules LevelCompleteCheck, which returns the controls or leads to the level-complete
 * scene. The zones add to one total in DropShared, and a flag in the prefs carries the hand-off
 * from a DropCheck1 to a DropCheck. Each DropCheck must start before the first delivery, because
 * its start sets that total to 0.
 */
#include "passengers/drop_check.h"

#include <glm/glm.hpp>

#include "level/driving_camera.h"
#include "level/level_names.h"
#include "passengers/passenger_common.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/math.h"
#include "platform/media.h"
#include "platform/physics_components.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr double kHold = 1.5;
constexpr double kArmCheck = 10.0;
constexpr double kCheckShort = 3.5;  // levels up to 15
constexpr double kCheckLong = 7.0;   // levels from 16
constexpr double kFinalCamera = 7.0;
constexpr double kTouchedDelivery = 3.5;
constexpr double kTouchedCount = 7.0;
constexpr int kShortLevels = 15;
constexpr float kWalkSpeed = 2.0f;
constexpr float kArrived = 0.5f;

bool is_front(Collider& other) {
    return other.game_object().compare_tag(level_names::kFrontCheckTag);
}

int& delivered(Game& game) {
    return game.shared<DropShared>().LevelCompleteCountNew;
}

// The rule is met: from here on the countdown cannot fail the level.
void note_rule_met(Game& game) {
    // Without the test for 0, a level that has no rule would count as won at once. Level 16 needs
    // 2, so its first delivery leaves the flag alone and the second sets it.
    const int need = deliveries_needed(level_number(game));
    if (need > 0 && delivered(game) >= need)
        game.prefs().set_int(keys::kCanLevelFail, level_fail::kCompleting);
}
}  // namespace

DropCheck::DropCheck() {
    bind("MakeTempTrue", [this] { MakeTempTrue(); });
    bind("LevelCompletCount", [this] { LevelCompletCount(); });
    bind("LevelCompleteCheck", [this] { LevelCompleteCheck(); });
    bind("CallFinalCamera", [this] { CallFinalCamera(); });
}

// The base constructor has already bound both names to DropCheck's methods. Those are not virtual,
// so without binding again a timer would run the base delivery.
DropCheck1::DropCheck1() {
    // Its own delivery and hand-off under the same names.
    bind("LevelCompletCount", [this] { LevelCompletCount(); });
    bind("LevelCompleteCheck", [this] { LevelCompleteCheck(); });
}

void DropCheck::load(FieldReader& r) {
    r.ref("Buttons", Buttons);
    r.ref("Buttons1", Buttons1);
    r.ref("Buttons2", Buttons2);
    r.ref("CameraOBj", CameraOBj);
    r.ref("FinalCamera", FinalCamera);
    r.ref("TouchedObj", TouchedObj);
    r.ref("ColliderObj", ColliderObj);
    r.ref("Child1", Child1);
    r.ref("Child2", Child2);
    r.ref("Child3", Child3);
    r.ref("DropChars", DropChars);
}

void DropCheck::start() {
    prefs().set_int(keys::kCanLevelFail, level_fail::kMayFail);
    TempBoolForLevelComplete = true;
    carCamera = game().find(level_names::kCameraManager);
    LevelCompleteCount = 0;
    delivered(game()) = 0;
    TempBool = false;
    invoke("MakeTempTrue", kArmCheck);
}

// Leaves the shared count and the fail flag alone, as DropCheck sets those up, and clears a
// hand-off left raised earlier.
void DropCheck1::start() {
    TempBoolForLevelComplete = true;
    carCamera = game().find(level_names::kCameraManager);
    LevelCompleteCount = 0;
    prefs().set_int(keys::kCanCallLevelComp, flag::kNo);
}

void DropCheck::late_lookups() {
    if (!Buttons) Buttons = game().find(passenger_names::kButtons);
    if (!Buttons1) Buttons1 = game().find(passenger_names::kButtons1);
    if (!Buttons2) Buttons2 = game().find(passenger_names::kButtons2);
}

void DropCheck::update() {
    late_lookups();
    if (!CameraOBj) CameraOBj = game().find(level_names::kDrivingCamera);
    // The hand-off from a DropCheck1: checked once per raise of the flag, so a stale or
    // repeated 1 never keeps forcing the controls and the chase view back.
    if (TempBool && delivered(game()) >= 1 && level_number(game()) > kShortLevels &&
        prefs().get_int(keys::kCanCallLevelComp) == flag::kYes) {
        // Lowered before the check runs, so when several DropChecks are armed, the first to update
        // takes the hand-off.
        prefs().set_int(keys::kCanCallLevelComp, flag::kNo);
        LevelCompleteCheck();
    }
}

void DropCheck1::update() {
    late_lookups();
}

void DropCheck::MakeTempTrue() {
    TempBool = true;
}

void DropCheck::on_trigger_stay(Collider& other) {
    if (!is_front(other) || !TempBoolForLevelComplete) return;
    invoke("LevelCompletCount", kHold);
    TempBoolForLevelComplete = false;
}

// Leaving early drops the pending delivery, so the hold starts again from zero: 1 s inside, out
// and back in still needs the full 1.5 s. LevelCompleteCheck is scheduled under another name, so
// driving off after the delivery does not cancel it.
void DropCheck::on_trigger_exit(Collider& other) {
    if (!is_front(other)) return;
    cancel_invoke("LevelCompletCount");
    TempBoolForLevelComplete = true;
}

// Once started, this countdown runs to its end even if the bus drives on, since the exit handler
// of this class is empty.
void DropCheck1::on_trigger_stay(Collider& other) {
    if (!is_front(other)) return;
    log().info("Stoop");
    if (!TempBoolForLevelComplete) return;
    invoke("LevelCompletCount", kTouchedDelivery);
    TempBoolForLevelComplete = false;
}

void DropCheck::hide_controls() {
    set_shown({Buttons.get(), Buttons1.get(), Buttons2.get()}, false);
}

void DropCheck::show_controls() {
    set_shown({Buttons.get(), Buttons1.get(), Buttons2.get()}, true);
    prefs().set_int(keys::kCanShowSteeringWheel, flag::kYes);
}

void DropCheck::switch_zone_off() {
    if (ColliderObj && ColliderObj->active_in_hierarchy()) game().destroy(*ColliderObj);
    if (TouchedObj) {
        if (auto* box = TouchedObj->get_component<BoxCollider>()) box->set_enabled(false);
    }
    // The zone is marked ready again, so it is the disabled BoxCollider and not this flag that
    // prevents a second delivery. TouchedObj therefore has to be set and carry one.
    TempBoolForLevelComplete = true;
}

void DropCheck::LevelCompletCount() {
    ++delivered(game());
    // Written at the delivery that meets the level's rule, not at every one: with two or
    // three to make, the countdown still matters after the first.
    note_rule_met(game());
    if (prefs().get_int(keys::kSoundOn) == sound_flag::kPlays && CameraOBj) {
        auto* source = CameraOBj->get_component<AudioSource>();
        auto* sounds = CameraOBj->get_component<DrivingCamera>();
        if (source && sounds) source->play_one_shot(sounds->ButtonActionSound1);
    }
    set_shown({Child1.get(), Child2.get(), Child3.get()}, true);
    hide_controls();
    prefs().set_int(keys::kCanShowSteeringWheel, flag::kNo);
    switch_zone_off();
    show_camera_mode(game(), camera_mode::kDropOff);
    invoke("LevelCompleteCheck", level_number(game()) <= kShortLevels ? kCheckShort : kCheckLong);
}

// On level 25, which needs 3, the first two deliveries give the bus back and the third wins. A won
// level up to 15 keeps its controls hidden during the 7 s of the final view; a later level loads
// the next scene at once.
void DropCheck::LevelCompleteCheck() {
    log().info("CallLevelComplete");
    const int level = level_number(game());
    const int need = deliveries_needed(level);
    if (need == 0) return;
    if (delivered(game()) < need) {
        show_controls();
        log().info("ChangeCam");
        show_camera_mode(game(), camera_mode::kChase);
        return;
    }
    prefs().set_int(keys::kCanLevelFail, level_fail::kCompleting);
    if (level <= kShortLevels) {
        set_shown({FinalCamera.get()}, true);
        if (level == 1) log().info("LevelCompleteForLevel1");
        invoke("CallFinalCamera", kFinalCamera);
        return;
    }
    log().info("LevelCompleteForLevel1");
    show_controls();
    game().scenes().load(scene_names::kLevelComplete);
}

void DropCheck::CallFinalCamera() {
    show_controls();
    game().scenes().load(scene_names::kLevelComplete);
}

// The total does not go up yet: that waits for LevelCompleteCheck, so a touch counts 3.5 + 7 =
// 10.5 s after it happens.
void DropCheck1::LevelCompletCount() {
    log().info("CallLevelCoplete");
    set_shown({Child1.get(), Child2.get(), Child3.get()}, true);
    hide_controls();
    switch_zone_off();
    show_camera_mode(game(), camera_mode::kDropOff);
    prefs().set_int(keys::kCanShowSteeringWheel, flag::kNo);
    invoke("LevelCompleteCheck", kTouchedCount);
}

// The count goes up before the flag, because DropCheck::update tests the count as well and then
// compares it with the need. Winning or giving the bus back is left to that DropCheck.
void DropCheck1::LevelCompleteCheck() {
    log().info("CallLevelComplete");
    ++delivered(game());
    note_rule_met(game());
    prefs().set_int(keys::kCanCallLevelComp, flag::kYes);
}

void DropCharsMove::load(FieldReader& r) {
    r.ref("MoveToObj", MoveToObj);
    r.read("AnimInt", AnimInt);
}

void DropCharsMove::start() {
    Anim = game_object().get_component<Animator>();
}

// Arrival only switches the animation. The move has no such test, so the child keeps closing the
// last half unit after the walk stops. A frame of 0.02 s allows a step of 0.04 units.
void DropCharsMove::update() {
    if (!MoveToObj) return;
    const Vec3 to = MoveToObj->transform().position();
    const Vec3 here =
        move_towards(transform().position(), to, kWalkSpeed * game().time().delta_time());
    transform().set_position(here);
    const bool arrived = glm::distance(here, to) < kArrived;
    if (Anim) {
        // The walk loop plays on the way (the child models walk while "walk" is set).
        Anim->set_bool(passenger_names::kWalk, !arrived);
        if (arrived) Anim->set_integer(passenger_names::kToGoAnim, AnimInt);
    }
}

}  // namespace mr::game
