/*
 * Supplies the level rules and the small steps that boarding and drop-off both build on. The
 * setters pass over objects that are absent, so callers need not test for them, and give_bus_back
 * combines them to end a boarding. follow_move is a coroutine that advances one step per frame and
 * keeps its progress in its own locals.
 */
#include "passengers/passenger_common.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "level/bus_controller.h"
#include "level/camera_manager.h"
#include "level/level_rules.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/math.h"
#include "state/keys.h"

namespace mr::game {

int level_number(Game& game) {
    if (const LevelRules* rules = LevelRules::find(game); rules && rules->level > 0)
        return rules->level;
    return game.prefs().get_int(keys::kSelectedLevel);
}

// 0 is a marker, not a target: callers must test for it, since any count reaches a need of 0.
int deliveries_needed(int level) {
    if (level < 1 || level > 30) return 0;
    if (level <= 15) return 1;
    if (level == 25 || level == 30) return 3;
    return 2;
}

void BusDoors::load(FieldReader& r) {
    r.ref("BusDoor1", BusDoor1);
    r.ref("Bus2Door1", Bus2Door1);
    r.ref("Bus2Door2", Bus2Door2);
    r.ref("Bus3Door1", Bus3Door1);
    r.ref("Bus3Door2", Bus3Door2);
    r.ref("Bus4Door1", Bus4Door1);
    r.ref("Bus4Door2", Bus4Door2);
    r.ref("Bus5Door1", Bus5Door1);
    r.ref("Bus5Door2", Bus5Door2);
    r.ref("Bus6Door1", Bus6Door1);
    r.ref("Bus7Door1", Bus7Door1);
    r.ref("Bus7Door2", Bus7Door2);
    r.ref("Bus8Door1", Bus8Door1);
    r.ref("Bus8Door2", Bus8Door2);
}

// A door set in the scene wins over the lookup by name. One found neither way is left out, so the
// list holds no null but may be shorter than expected. The lookup is not stored and runs again at
// the next call.
std::vector<GameObject*> BusDoors::of_bus(Game& game, int bus) const {
    std::vector<GameObject*> out;
    auto add = [&](const Ref<GameObject>& d, std::string_view name) {
        GameObject* door = d ? d.get() : game.find(name);
        if (door) out.push_back(door);
    };
    switch (bus) {
        case 1:
            add(BusDoor1, "BusDoor1");
            break;
        case 2:
            add(Bus2Door1, passenger_names::kBus2DoorByName);
            break;
        case 3:
            add(Bus3Door1, "Bus3Door1"), add(Bus3Door2, "Bus3Door2");
            break;
        case 4:
            add(Bus4Door1, "Bus4Door1"), add(Bus4Door2, "Bus4Door2");
            break;
        case 5:
            add(Bus5Door1, "Bus5Door1"), add(Bus5Door2, "Bus5Door2");
            break;
        case 6:
            add(Bus6Door1, "Bus6Door1");
            break;
        case 7:
            add(Bus7Door1, "Bus7Door1"), add(Bus7Door2, "Bus7Door2");
            break;
        case 8:
            add(Bus8Door1, "Bus8Door1"), add(Bus8Door2, "Bus8Door2");
            break;
        default:
            break;
    }
    return out;
}

void BusDoors::late_lookup(Game& game) {
    if (!Bus2Door1) Bus2Door1 = game.find(passenger_names::kBus2DoorByName);
}

void set_shown(std::initializer_list<GameObject*> objects, bool shown) {
    for (GameObject* o : objects)
        if (o) o->set_active(shown);
}

void show_camera_mode(Game& game, int mode) {
    if (CameraManager* cameras = CameraManager::find(game)) cameras->SetCameraMode(mode);
}

void set_drive_permission(Game& game, bool allowed) {
    if (BusController* bus = BusController::active(game)) bus->busmove = allowed;
}

void give_bus_back(Game& game, std::array<GameObject*, 3> groups) {
    const std::string_view names[3] = {passenger_names::kButtons, passenger_names::kButtons1,
                                       passenger_names::kButtons2};
    for (int i = 0; i < 3; ++i) {
        GameObject* g = groups[static_cast<std::size_t>(i)];
        // The groups may still be hidden here, which is why find_any is used and not find. Entries
        // of groups and names are paired by position.
        if (!g) g = game.find_any(names[i]);
        if (g) g->set_active(true);
    }
    game.prefs().set_int(keys::kCanShowSteeringWheel, flag::kYes);
    show_camera_mode(game, camera_mode::kChase);
    set_drive_permission(game, true);
}

// Both Refs are taken by value so that the coroutine owns copies across frames; a reference to the
// caller's could dangle. Game is held by reference and must outlive the move.
Sequence follow_move(Game& game, Ref<GameObject> who, Ref<GameObject> target, double seconds,
                     bool face_back) {
    if (!who || !target) co_return;
    // The start pose in the target's frame: blending from it towards the target's own
    // pose (offset 0, no turn) keeps the move on whatever carries the target.
    Transform& t0 = target->transform();
    const Quat to_target = glm::inverse(t0.rotation());
    const Vec3 start_offset = to_target * (who->transform().position() - t0.position());
    const Quat start_turn = to_target * who->transform().rotation();
    const Quat back = glm::angleAxis(glm::radians(180.0f), Vec3(0, 1, 0));
    // Two seconds with 0.02 s frames add 0.01 to p each time. A duration of zero or less gets a
    // rate so high that the first ordinary frame finishes the move.
    const double rate = seconds > 0 ? 1.0 / seconds : 1e9;
    double p = 0;
    while (true) {
        if (!who || !target) co_return;
        p += game.time().delta_time() * rate;
        const float k = static_cast<float>(std::clamp(p, 0.0, 1.0));
        const Transform& t = target->transform();
        const Quat tr = t.rotation();
        const Quat from = tr * start_turn;
        // The half turn is multiplied on the left, so it is about the world's vertical even when
        // the target is tilted.
        Quat to = face_back ? back * tr : tr;
        if (glm::dot(from, to) < 0) to = -to;  // the shorter way round
        // The offset shrinks in the target's frame: a start 4 units away leaves 2 at half time,
        // wherever the target is by then.
        const Vec3 pos = t.position() + tr * (start_offset * (1.0f - k));
        // A linear blend of two rotations has to be normalized; the sign flip above keeps its
        // length from reaching zero.
        who->transform().set_pose(pos, glm::normalize(from * (1.0f - k) + to * k));
        // Tested after the pose is set, so a p that overshoots to 1.3 still places the object with
        // k = 1, on the target.
        if (p >= 1) co_return;
        co_await next_frame();
    }
}

}  // namespace mr::game
