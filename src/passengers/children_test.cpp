/*
 * Takes one child aboard, seats it and lets it out again, through timed sequences that start moves
 * and go on without waiting for them to end. Start-up finds the seat waypoints by the child's
 * name; boarding visits them in order and then gives the controls back; leaving turns that list
 * round, adds the door, queue and exit points, and walks the result. Both journeys rely on the
 * waypoint search, which takes about 1 s, having finished first.
 */
#include "passengers/children_test.h"

#include <algorithm>
#include <string>

#include "level/level_names.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr int kSeatWaypoints = 5;
constexpr double kDiscoverStep = 0.2;
constexpr double kBeforeWalk = 3.0;
constexpr double kStep = 0.85;
constexpr double kWaypointMove = 1.6;
constexpr double kAfterSitting = 3.0;
constexpr int kExitWaypoints = 3;
}  // namespace

ChildrenTest::ChildrenTest() {
    // This is the message ChildrenManager sends to each child in its queue.
    bind(std::string(passenger_names::kEnterIntoBus), [this] { EnterIntoBus(); });
    bind("StartWhenControlsEnabel", [this] { StartWhenControlsEnabel(); });
    bind("CheckNewPoints", [this] { CheckNewPoints(); });
    bind("DropChildren", [this] { DropChildren(); });
}

void ChildrenTest::load(FieldReader& r) {
    r.ref("goal", goal);
    r.ref("ColliderObj", ColliderObj);
    r.ref("ButtonsObj", ButtonsObj);
    r.ref("ButtonsObj1", ButtonsObj1);
    r.ref("ButtonsObj2", ButtonsObj2);
    doors.load(r);
}

void ChildrenTest1::load(FieldReader& r) {
    r.ref("goal", goal);
    r.ref("ColliderObj", ColliderObj);
    r.ref("ButtonsObj", ButtonsObj);
    r.ref("BusDoor1", doors.BusDoor1);
    r.ref("BusDoor11", BusDoor11);
}

void ChildrenTest::late_lookups() {
    doors.late_lookup(game());
    // Each button group is searched for only while its reference is empty, so one set by the level
    // is kept. update() repeats the search every frame, which catches groups that turn up later.
    if (!ButtonsObj) ButtonsObj = game().find(passenger_names::kButtons);
    if (!ButtonsObj1) ButtonsObj1 = game().find(passenger_names::kButtons1);
    if (!ButtonsObj2) ButtonsObj2 = game().find(passenger_names::kButtons2);
}

void ChildrenTest::awake() {
    // "CanShowSteeringWheel" is the level's to set when it starts; a child waiting at its
    // stop leaves it alone, so a wheel-mode player can steer to the stop.
    late_lookups();
    anim = game_object().get_component<Animator>();
    // Each child that wakes replaces the one before, so this ends up naming the last to wake.
    game().shared<ChildrenInstances>().instance = this;
    carCamera = game().find(level_names::kCameraManager);
}

void ChildrenTest1::awake() {
    // The tutorial's child names its control group in the level or finds it by name once.
    if (!ButtonsObj) ButtonsObj = game().find(passenger_names::kButtons);
    anim = game_object().get_component<Animator>();
    game().shared<ChildrenInstances>().instance1 = this;
    carCamera = game().find(level_names::kCameraManager);
}

void ChildrenTest::start() {
    start_sequence(DiscoverPoints());
}

void ChildrenTest::update() {
    late_lookups();
}

Sequence ChildrenTest::DiscoverPoints() {
    for (int i = 1; i <= kSeatWaypoints; ++i) {
        co_await wait_seconds(kDiscoverStep);
        // A child named "A" looks for "A1" to "A5". A missing one is left out and the rest close
        // up, so points may hold fewer than five.
        if (GameObject* p = game().find(game_object().name() + std::to_string(i)))
            points.emplace_back(p);
    }
}

void ChildrenTest::EnterIntoBus() {
    start_sequence(Boarding());
}

Sequence ChildrenTest::Boarding() {
    // The tutorial keeps this object until BoardingEnd() hides it.
    if (!tutorial_ && ColliderObj) ColliderObj->set_active(false);
    co_await wait_seconds(kBeforeWalk);
    // Fixed after the 3 s wait, so waypoints found later than this are not visited.
    const int n = static_cast<int>(points.size());
    if (anim) {
        anim->set_bool(passenger_names::kWalk, true);
        anim->speed = 1.0f;
    }
    t1 = game().find(passenger_names::kBusDoorPoint);
    if (t1)
        start_sequence(follow_move(game(), &game_object(), t1, n * 0.5 + 1.0));
    else
        log().errorf("\"{}\" finds no door point \"{}\" on the bus", game_object().name(),
                     passenger_names::kBusDoorPoint);
    co_await wait_seconds(kStep);
    for (int k = 0;; ++k) {
        // The extra pass with k equal to n holds the closing pause. A child without waypoints goes
        // straight to it and still reaches BoardingEnd(), which gives the controls back.
        if (k >= n) {
            co_await wait_seconds(kAfterSitting);
            break;
        }
        co_await wait_seconds(kStep);
        Ref<GameObject> wp = points[static_cast<std::size_t>(k)];
        if (wp) {
            start_sequence(follow_move(game(), &game_object(), wp, kWaypointMove));
            // As a child of the waypoint, the passenger is carried along when the waypoint moves.
            game_object().set_parent(wp.get(), true);
        }
        if (k == n - 1) {
            co_await wait_seconds(kStep);
            if (anim) {
                // Walk has to be off when the sit trigger is read, because ChildLook drops a sit
                // that arrives during a walk.
                anim->set_bool(passenger_names::kWalk, false);
                anim->set_trigger(passenger_names::kSit);
            }
        }
    }
    BoardingEnd();
}

void ChildrenTest::BoardingEnd() {
    log().info("now you have to show controls");
    if (!tutorial_) prefs().set_int(keys::kCanShowSteeringWheel, flag::kYes);
    // Read once, before the write below, so the tutorial test sees the state from before this
    // child sat down.
    const int picked = prefs().get_int(keys::kFirstTimePickedUp);
    if (picked <= first_pick_up::kArmed)
        prefs().set_int(keys::kFirstTimePickedUp, first_pick_up::kFirstChildSeated);
    if (tutorial_ && picked == first_pick_up::kDismissed) {
        log().info("Showthe Secod Popuop");
        prefs().set_int(keys::kFirstTimePickedUp, first_pick_up::kTutorialEnded);
        game().scenes().load(scene_names::kLevelComplete);
    }
    const int bus = tutorial_ ? 1 : prefs().get_int(keys::kSelectedBusNo);
    for (GameObject* door : doors.of_bus(game(), bus)) {
        // The value 1 makes a BusDoorLeaf slide shut, whereas a DoorSwing takes the same value as
        // open.
        if (auto* a = door->get_component<Animator>())
            a->set_integer(passenger_names::kOpenDoor, 1);
    }
    if (!tutorial_) {
        set_shown({ButtonsObj.get(), ButtonsObj1.get(), ButtonsObj2.get()}, true);
        show_camera_mode(game(), camera_mode::kChase);
    } else {
        set_shown({ColliderObj.get()}, false);
        set_shown({ButtonsObj.get()}, true);
        show_camera_mode(game(), camera_mode::kKeep);
    }
    StartWhenControlsEnabel();
    boarded_ = true;
}

void ChildrenTest::StartWhenControlsEnabel() {
    set_drive_permission(game(), true);
}

void ChildrenTest::CheckNewPoints() {
    start_sequence(GetNewpoints());
}

void ChildrenTest::DropChildren() {
    start_sequence(MoveChildsDestination());
}

Sequence ChildrenTest::GetNewpoints() {
    newpoints = points;
    std::reverse(newpoints.begin(), newpoints.end());
    // The stored list is turned as well, so a second call would put the path back into boarding
    // order.
    points = newpoints;  // one list: the exit path is the seat list turned round
    t1 = game().find(passenger_names::kBusDoorPoint);
    // Points are appended in walking order. Seats A1 to A3 give A3, A2, A1, the door point,
    // "stop1", then "Ad1", "Ad2" and "Ad3".
    if (t1) newpoints.push_back(t1);
    if (GameObject* first = game().find(std::string(passenger_names::kQueuePointPrefix) + "1"))
        newpoints.emplace_back(first);
    for (int i = 1; i <= kExitWaypoints; ++i) {
        co_await wait_seconds(kDiscoverStep);
        const std::string name = game_object().name() + "d" + std::to_string(i);
        log().info(name);
        if (GameObject* p = game().find(name)) newpoints.emplace_back(p);
    }
    // Started only after the last search, because the walk copies the path when it sets out.
    DropChildren();
}

Sequence ChildrenTest::MoveChildsDestination() {
    log().info("change camera here");
    // Boarding() left the child attached to its last waypoint; detached, it no longer moves with
    // it.
    game_object().set_parent(nullptr, true);
    co_await wait_seconds(1.0);
    // The copy keeps the loop's iterators valid if GetNewpoints() rebuilds newpoints while this
    // sequence sleeps.
    const std::vector<Ref<GameObject>> path = newpoints;
    for (const Ref<GameObject>& m : path) {
        co_await wait_seconds(kStep);
        if (m) start_sequence(follow_move(game(), &game_object(), m, 1.0, true));
        // The pause grows with the path: ten points give 3 s, so each point takes 3.85 s and the
        // whole path 38.5 s.
        co_await wait_seconds(static_cast<double>(path.size()) * 0.3);
        if (anim) anim->set_bool(passenger_names::kWalk, true);
        log().info("here add child photos clicking and random animations");
    }
}

}  // namespace mr::game
