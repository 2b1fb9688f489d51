/*
 * Steps a zone's stored key from armed at start to requested on the player's first entry, and runs
 * a timer that ends the level by loading another scene.
 */
#include "level/route_popups.h"

#include "level/level_names.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/physics_components.h"
#include "platform/store.h"

namespace mr::game {

namespace {
constexpr double kFailAfterSeconds = 31.0;
}  // namespace

void RoutePopupZone::start() {
    prefs().set_int(key_, popup_state::kArmed);
}

void RoutePopupZone::on_trigger_enter(Collider& other) {
    GameObject* root = other.game_object().root();
    if (!root || !root->compare_tag(level_names::kPlayerTag)) return;
    // A bus with several colliders can enter more than once; later entries find the key past armed
    // and leave the wheel setting alone.
    if (prefs().get_int(key_) != popup_state::kArmed) return;
    prefs().set_int(key_, popup_state::kRequested);
    prefs().set_int(keys::kCanShowSteeringWheel, flag::kNo);
}

MakeLevelFail::MakeLevelFail() {
    bind("LevelFail", [this] { LevelFail(); });
}

void MakeLevelFail::start() {
    invoke("LevelFail", kFailAfterSeconds);
}

void MakeLevelFail::LevelFail() {
    prefs().set_int(keys::kLevelFailCond, fail_reason::kTimeRanOut);
    game().scenes().load(scene_names::kLevelFailed);
}

}  // namespace mr::game
