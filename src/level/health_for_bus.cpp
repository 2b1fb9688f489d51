/*
 * Turns collisions with "Enemy" objects into hidden icons and, at three, a failed level. The
 * collision handler only counts and starts the grace time; update() reads the count each frame and
 * does the rest.
 */
#include "level/health_for_bus.h"

#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/physics_components.h"
#include "platform/store.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr double kGraceSeconds = 2.0;
}  // namespace

HealthForBus::HealthForBus() {
    bind("MAkeCanReduce", [this] { MAkeCanReduce(); });
}

void HealthForBus::start() {
    CanReduce = true;
    FindHealthIcons();
}

void HealthForBus::FindHealthIcons() {
    Health1 = game().find("Health1");
    Health2 = game().find("Health2");
    Health3 = game().find("Health3");
}

void HealthForBus::update() {
    // The HUD may be built after the bus; keep looking until it is there.
    if (!Health1) FindHealthIcons();

    if (CountForHealth == 1 && Health3 && Health3->active_self()) Health3->set_active(false);
    if (CountForHealth == 2 && Health2 && Health2->active_self()) Health2->set_active(false);
    if (CountForHealth >= 3 && !wrecked_) {
        // Set first, because the count stays at three or more and update() may run again before
        // the new scene takes over.
        wrecked_ = true;
        if (Health1) Health1->set_active(false);
        prefs().set_int(keys::kLevelFailCond, fail_reason::kBusWrecked);
        game().scenes().load(scene_names::kLevelFailed);
    }
}

void HealthForBus::on_collision_enter(const Collision& collision) {
    if (!CanReduce || !collision.game_object().compare_tag("Enemy")) return;
    log().info("Enemy");
    // Hits at 0 s, 1.5 s and 2.5 s count as two: the second falls within the grace time.
    CanReduce = false;
    ++CountForHealth;
    invoke("MAkeCanReduce", kGraceSeconds);
}

void HealthForBus::MAkeCanReduce() {
    CanReduce = true;
}

}  // namespace mr::game
