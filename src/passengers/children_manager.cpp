/*
 * Lines up a stop's active children at points on the bus and sends them aboard one by one. The
 * count made at start decides how many points stay in use; the points are gathered once a bus is
 * known, and a timed sequence then pairs each child with the point of the same index. Points have
 * to be gathered before the sequence reaches a child, or that child skips the queue and is only
 * told to board.
 */
#include "passengers/children_manager.h"

#include <string>

#include "level/bus_controller.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"

namespace mr::game {

namespace {
constexpr double kFirstWait = 2.0;
constexpr double kStepWait = 0.4;
constexpr double kQueueWalk = 3.0;
constexpr float kQueueWalkSpeed = 1.6f;

std::string queue_point_name(int slot) {
    return std::string(passenger_names::kQueuePointPrefix) + std::to_string(slot + 1);
}
}  // namespace

ChildrenManager::ChildrenManager() {
    bind("GetBusQueuePoints", [this] { GetBusQueuePoints(); });
    bind(std::string(passenger_names::kMoveTowardsBus), [this] { MoveTowardsBus(); });
}

void ChildrenManager::load(FieldReader& r) {
    r.refs("children", children);
}

void ChildrenManager::CheckForChildrenActive() {
    activechildren = 0;
    activechilds.clear();
    int skipped = 0;
    for (const Ref<GameObject>& c : children) {
        if (!c || !c->active_in_hierarchy()) continue;
        // Children past the limit are only tallied for the log. The count therefore matches the
        // length of activechilds and stays within the slots of totalstopobjs.
        if (activechildren == capacity()) {
            ++skipped;
            continue;
        }
        ++activechildren;
        activechilds.push_back(c);
    }
    if (skipped > 0)
        log().errorf("Stop \"{}\": {} children wait but only {} can queue at a bus; {} stay behind",
                     game_object().name(), activechildren + skipped, capacity(), skipped);
}

void ChildrenManager::start() {
    CheckForChildrenActive();
}

void ChildrenManager1::start() {
    CheckForChildrenActive();
    // Gathered here because this class's update() is empty and would not do it later.
    GetBusQueuePoints();
}

void ChildrenManager::update() {
    // PlayerObj doubles as the mark that the work is done: the search repeats each frame until a
    // bus is active, then the points are gathered once.
    if (PlayerObj) return;
    if (BusController* bus = BusController::active(game())) {
        PlayerObj = &bus->game_object();
        GetBusQueuePoints();
    }
}

void ChildrenManager::GetBusQueuePoints() {
    // The queue points are looked up on the bus itself, hidden ones included: every stop
    // of the level uses the same points, and one stop hiding those it does not need must
    // not take them from another.
    GameObject* bus = PlayerObj.get();
    if (!bus) {
        if (BusController* active = BusController::active(game())) bus = &active->game_object();
    }
    queuepos.clear();
    for (int i = 0; i < capacity(); ++i) {
        const std::string name = queue_point_name(i);
        // Without a bus the whole game is searched by name instead.
        GameObject* point = bus ? bus->find_descendant(name) : game().find(name);
        totalstopobjs[static_cast<std::size_t>(i)] = point;
        // With three active children, slots 3 and 4 ("stop4" and "stop5") are hidden. A point that
        // is not found leaves its slot empty, which SendChildren() handles.
        if (point && i >= activechildren) point->set_active(false);
    }
    for (int i = 0; i < activechildren; ++i)
        queuepos.push_back(totalstopobjs[static_cast<std::size_t>(i)]);
}

void ChildrenManager::MoveTowardsBus() {
    start_sequence(SendChildren());
}

Sequence ChildrenManager::SendChildren() {
    co_await wait_seconds(kFirstWait);
    if (activechildren == 0) {
        // Nobody to board: the bus is given back here, or it would stand forever.
        log().errorf("Stop \"{}\" has no child; the bus is given back", game_object().name());
        give_bus_back(game(), {nullptr, nullptr, nullptr});
        co_return;
    }
    for (f = 0; f < activechildren; ++f) {
        co_await wait_seconds(kStepWait);
        Ref<GameObject> c = activechilds[static_cast<std::size_t>(f)];
        if (!c) continue;
        Ref<GameObject> point = f < static_cast<int>(queuepos.size())
                                    ? queuepos[static_cast<std::size_t>(f)]
                                    : Ref<GameObject>{};
        if (point) {
            if (auto* anim = c->get_component<Animator>()) {
                anim->set_bool(passenger_names::kWalk, true);
                anim->speed = kQueueWalkSpeed;
            }
            // The move is a sequence of its own, so this one carries on while the child walks.
            start_sequence(follow_move(game(), c, point, kQueueWalk));
        } else {
            log().errorf(
                "Stop \"{}\": no queue point \"{}\" on the bus; \"{}\" goes straight to the door",
                game_object().name(), queue_point_name(f), c->name());
        }
        co_await wait_seconds(kStepWait);
        // The child is tested again because it may have gone during the pause. With both present,
        // the first is told to board 2.8 s after the sequence begins and the second at 3.6 s.
        if (c) c->send_message(passenger_names::kEnterIntoBus);
    }
}

}  // namespace mr::game
