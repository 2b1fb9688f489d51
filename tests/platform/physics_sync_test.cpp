// Physics components kept in step with the scene: what the game changes on objects and
// components at run time reaches the physics world, and each contact ends exactly once.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostream>

#include "platform/game.h"
#include "platform/physics_components.h"
#include "platform/physics_fixture.h"

namespace mr {
namespace {

// What a listener heard, as "enter:Name" with the other side's object name. Shared, so a
// test can read it after the listener is gone.
struct Log {
    // Callbacks are appended in the order they arrive and nothing clears the list, so counts run
    // from the start of the test. A test that cares about one change compares with a number taken
    // before it.
    std::vector<std::string> heard;
    int count(const std::string& s) const {
        return static_cast<int>(std::count(heard.begin(), heard.end(), s));
    }
};

// Sits on the zone or on the bus and records the object of the collider on the other side. A hit
// on the bus's child collider is therefore noted as "FrontCheck", not "Bus".
struct Listener : Component {
    std::shared_ptr<Log> log = std::make_shared<Log>();
    void on_trigger_enter(Collider& o) override { note("enter", o); }
    void on_trigger_stay(Collider& o) override { note("stay", o); }
    void on_trigger_exit(Collider& o) override { note("exit", o); }
    // The name is read when the callback runs, so an object has to get its final name before the
    // frames whose contacts a test counts.
    void note(const char* what, Collider& o) {
        log->heard.push_back(std::string(what) + ":" + o.game_object().name());
    }
    int count(const std::string& s) const { return log->count(s); }
    // Counts stay entries as well as enters and exits. A total that no longer grows over several
    // frames thus means that no contact is left, which counting enters alone would not show.
    std::size_t heard() const { return log->heard.size(); }
};

class PhysicsSync : public testing::PhysicsScene {
protected:
    Listener& zone() { return zone_with<Listener>(); }
    // Whatever solid is straight below (x, 10, 0).
    Collider* solid_below(float x) {
        // The ray runs from y = 10 down to y = -10. The zone's trigger also covers x = 0, and
        // tests expect null there with only the zone left, so they rely on the ray passing through
        // triggers.
        auto hit = sys().raycast({x, 10, 0}, {0, -1, 0}, 20);
        return hit ? hit->collider : nullptr;
    }
};

// Level files add components in file order, so a collider may come before its body.
TEST_F(PhysicsSync, ColliderAddedBeforeItsBodyIsInTheWorldOnce) {
    Listener& z = zone();
    GameObject& b = game.create_object("Bus");
    auto& box = b.add_component<BoxCollider>();
    box.size = {2, 1, 1};
    // The box is already there as a collider without a body. Adding the body has to move that one
    // collider over; registering it a second time would leave a copy behind.
    b.add_component<Rigidbody>().is_kinematic = true;
    frames(3);
    EXPECT_EQ(z.count("enter:Bus"), 1);
    // Compares the body the component believes it is on with the body the world has the collider
    // on. They differ if the collider still hangs on its earlier place in the world.
    EXPECT_EQ(box.attached_rigidbody()->body_id(), sys().world().collider_body(box.collider_id()));

    game.destroy(box);
    frames(1);
    EXPECT_EQ(z.count("exit:Bus"), 1);
    // Taken after the exit has been heard, so a copy still riding the body would show up as
    // further stay entries in the next three frames.
    const auto heard = z.heard();
    frames(3);
    EXPECT_EQ(z.heard(), heard) << "a second copy of the collider is still inside";
    // A leftover static copy would go unheard, because the zone is static too and two static
    // colliders make no contact. The ray finds such a copy at y = -0.5..0.5.
    EXPECT_EQ(solid_below(0), nullptr);
}

// Ways a bus inside the zone stops being a body. Its colliders leave once each, both the
// zone and the bus's own object hear it, and colliders still shown stay in the world as
// static ones.
struct BodyLossCase {
    const char* name;
    // Runs once, between frames, after the bus has been in contact with the zone for three frames.
    std::function<void(Game&, GameObject&)> act;
    int bus_exits;  // exits the bus object's listener hears (its two colliders)
    // Whether a ray down at x = 0 still hits the bus after the change.
    bool colliders_stay;
};
// Test output names the case.
void PrintTo(const BodyLossCase& c, std::ostream* os) {
    *os << c.name;
}

class BodyLoss : public PhysicsSync, public ::testing::WithParamInterface<BodyLossCase> {};

// The zone's log must show one exit for each collider, and then silence. Colliders that stay in
// the world have become static inside a static zone, so they must not start a new contact.
TEST_P(BodyLoss, EachColliderLeavesOnce) {
    const BodyLossCase& c = GetParam();
    Listener& z = zone();
    GameObject& b = bus(0);
    // Hears the contacts of both colliders, since the front has no body of its own and belongs to
    // the bus's. That is where the 2 in the case table comes from.
    Listener& on_bus = b.add_component<Listener>();
    frames(3);
    // Stops the test if the contact never began; the exit counts below would otherwise fail for a
    // reason unrelated to the change.
    ASSERT_EQ(z.count("enter:Bus"), 1);
    c.act(game, b);
    // Three frames rather than one, so that an exit reported twice in later frames is counted as
    // well.
    frames(3);
    EXPECT_EQ(z.count("exit:Bus"), 1);
    EXPECT_EQ(z.count("exit:FrontCheck"), 1);
    EXPECT_EQ(on_bus.count("exit:Zone"), c.bus_exits);
    const auto heard = z.heard();
    frames(3);
    EXPECT_EQ(z.heard(), heard) << "static colliders meet no static zone";
    // At x = 0 the ray meets the bus's own box (-1..1) and misses the front (1.25..1.75), so a hit
    // has to belong to the bus object itself.
    Collider* below = solid_below(0);
    EXPECT_EQ(below != nullptr, c.colliders_stay);
    if (below) {
        EXPECT_EQ(&below->game_object(), &b);
    }
}

// Disabling and destroying the body must look the same from outside: two exits on the bus and the
// colliders still there. Hiding the bus takes its colliders out of the world, and its own
// listener, now on an inactive object, is expected to hear nothing; the zone still hears both
// exits.
INSTANTIATE_TEST_SUITE_P(
    PhysicsSync, BodyLoss,
    ::testing::Values(
        BodyLossCase{"rigidbody_disabled",
                     [](Game&, GameObject& b) { b.get_component<Rigidbody>()->set_enabled(false); },
                     2, true},
        BodyLossCase{"rigidbody_destroyed",
                     [](Game& g, GameObject& b) { g.destroy(*b.get_component<Rigidbody>()); }, 2,
                     true},
        BodyLossCase{"bus_hidden", [](Game&, GameObject& b) { b.set_active(false); }, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsSync, RigidbodyAddedToAStaticColliderInsideAZoneLeavesOnce) {
    // The zone rides a kinematic body, so a static collider in it is a contact.
    GameObject& z = game.create_object("Zone");
    // Without this body both sides would be static, and the door would give no enter to start
    // from.
    z.add_component<Rigidbody>().is_kinematic = true;
    auto& box = z.add_component<BoxCollider>();
    box.size = {4, 4, 4};
    box.is_trigger = true;
    Listener& l = z.add_component<Listener>();
    GameObject& door = game.create_object("Door");
    door.add_component<BoxCollider>();
    frames(3);
    ASSERT_EQ(l.count("enter:Door"), 1);
    // The door does not move, yet its collider changes from static to one carried by a body. The
    // zone has to be told that the old contact is over before the new one counts.
    door.add_component<Rigidbody>().is_kinematic = true;
    frames(3);
    // The static door's contact ends and the door on its new body begins one.
    EXPECT_EQ(l.count("exit:Door"), 1);
    // One enter from the static door plus one from the door on its body. A total of 1 would mean
    // the new body was never noticed.
    EXPECT_EQ(l.count("enter:Door"), 2);
}

// The objects that heard an enter hear the exit, whichever side goes away and however.
struct ExitCase {
    const char* name;
    // Called with the zone's object first and the bus second; each case changes just one of the
    // two sides.
    std::function<void(Game&, GameObject& zone, GameObject& bus)> act;
    // Exits of the front collider only, read from the zone's log; the bus's own box is not counted
    // here.
    int zone_hears_front_exit;
    // Exits the bus's listener hears from the zone, at most one for each of its two colliders.
    int bus_hears_zone_exit;
};
// Test output names the case.
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitTargets : public PhysicsSync, public ::testing::WithParamInterface<ExitCase> {};

// Receivers have to be those of the enter, not whoever could be looked up once the change is made.
// By then an object may be gone or may hang elsewhere in the scene.
TEST_P(ExitTargets, ReachTheObjectsThatHeardTheEnter) {
    const ExitCase& c = GetParam();
    Listener& z = zone();
    GameObject& b = bus(0);
    Listener& on_bus = b.add_component<Listener>();
    frames(3);
    ASSERT_EQ(on_bus.count("enter:Zone"), 2);     // its body's collider and its front
    const std::shared_ptr<Log> zone_log = z.log;  // the zone may go
    // After this call `z` may refer to a destroyed component, so the zone is read through
    // `zone_log` only. The bus object survives in every case, which keeps `on_bus` usable.
    c.act(game, z.game_object(), b);
    frames(3);
    EXPECT_EQ(zone_log->count("exit:FrontCheck"), c.zone_hears_front_exit);
    EXPECT_EQ(on_bus.count("exit:Zone"), c.bus_hears_zone_exit);
}

// A destroyed zone takes its listener along and hears 0, while the bus still hears both colliders
// leave. If only the trigger goes, the zone's listener remains and hears the front too. In the two
// front cases the bus's own box stays inside, so the bus hears one exit instead of two.
INSTANTIATE_TEST_SUITE_P(
    PhysicsSync, ExitTargets,
    ::testing::Values(
        ExitCase{"zone_destroyed", [](Game& g, GameObject& z, GameObject&) { g.destroy(z); }, 0, 2},
        ExitCase{
            "zone_trigger_destroyed",
            [](Game& g, GameObject& z, GameObject&) { g.destroy(*z.get_component<BoxCollider>()); },
            1, 2},
        ExitCase{"front_collider_destroyed",
                 [](Game& g, GameObject&, GameObject& b) {
                     // Only the collider goes; its object stays, so the exit can still be noted
                     // under the name "FrontCheck".
                     g.destroy(*b.find_child("FrontCheck")->get_component<BoxCollider>());
                 },
                 1, 1},
        ExitCase{"front_reparented_off_the_bus",
                 [](Game&, GameObject&, GameObject& b) {
                     GameObject* front = b.find_child("FrontCheck");
                     // Once detached, the front no longer leads up to the bus through its parents.
                     // The bus must hear this exit all the same, because it heard the enter.
                     front->set_parent(nullptr);
                     front->transform().set_position({30, 0, 0});
                 },
                 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A child collider has to follow three changes without being added again: a new offset on its
// body, a move to another body, and the movement of that new body.
TEST_F(PhysicsSync, ChildCollidersFollowTheirPlaceOnABody) {
    Listener& z = zone();
    GameObject& a = bus(-4.6f, "BusA");  // its front at -3.35..-2.85, outside the zone
    GameObject& b = bus(30, "BusB");
    // Fetched before the renaming, since the lookup goes by the old name.
    GameObject& front = *a.find_child("FrontCheck");
    // BusB has a front of its own called "FrontCheck". The new name keeps the two apart in the
    // zone's log.
    front.set_name("Sensor");
    frames(3);
    // BusA itself stays where it is, at -5.6..-3.6, so only the child's offset can bring about the
    // enter: -4.6 + 4 = -0.6, plus and minus 0.25.
    front.transform().set_local_position({4, 0, 0});  // now -0.85..-0.35
    frames(3);
    EXPECT_EQ(z.count("enter:Sensor"), 1);

    front.set_parent(&b, false);  // rides BusB now, 1.5 m ahead of it
    // Sets the offset outright, so the sensor lands at 30 + 1.5 = 31.5, far outside the zone, and
    // the contact has to end.
    front.transform().set_local_position({1.5f, 0, 0});
    frames(3);
    EXPECT_EQ(z.count("exit:Sensor"), 1);
    // BusB's box (-2..0) and its own front come into the zone as well; they are noted under other
    // names and leave the count of "Sensor" alone.
    b.transform().set_position({-1, 0, 0});  // brings the sensor to 0.25..0.75
    frames(3);
    EXPECT_EQ(z.count("enter:Sensor"), 2);
    EXPECT_EQ(front.get_component<BoxCollider>()->attached_rigidbody(),
              b.get_component<Rigidbody>());
    // The component's view of its body and the world's must both have changed to BusB. Checking
    // one alone would miss a half-finished move.
    EXPECT_EQ(sys().world().collider_body(front.get_component<BoxCollider>()->collider_id()),
              b.get_component<Rigidbody>()->body_id());
}

// Sizes, scales and kinds changed at run time. The bus sits at x = 5 (4..6, front to 6.75),
// or inside the zone at x = 0.
struct ShapeCase {
    const char* name;
    // At 5 the bus starts 2 m beyond the zone's edge and must enter; at 0 it starts inside and
    // must leave.
    float bus_x;
    std::function<void(GameObject& zone, GameObject& bus)> change;
    // `enters` is compared with the growth since the change, `exits` with the total, as no exit is
    // due before it.
    int enters, exits;  // of the bus's body collider, after the change
};
// Test output names the case.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class ShapeChanges : public PhysicsSync, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeChanges, ReachTheWorld) {
    const ShapeCase& c = GetParam();
    Listener& z = zone();
    GameObject& b = bus(c.bus_x);
    frames(3);
    // 0 for a bus that starts at x = 5 and 1 for one that starts at x = 0.
    const int entered = z.count("enter:Bus");
    c.change(z.game_object(), b);
    frames(3);
    EXPECT_EQ(z.count("enter:Bus") - entered, c.enters);
    EXPECT_EQ(z.count("exit:Bus"), c.exits);
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsSync, ShapeChanges,
    ::testing::Values(ShapeCase{"zone_size", 5,
                                [](GameObject& z, GameObject&) {
                                    // Half of 20 is 10, so the zone now spans -10..10 and takes in
                                    // the bus at 4..6.
                                    z.get_component<BoxCollider>()->size = {20, 4, 4};
                                },
                                1, 0},
                      ShapeCase{"zone_scale", 5,
                                [](GameObject& z, GameObject&) {
                                    // The size stays 4 and the scale makes it 12 m wide: -6..6,
                                    // just enough to hold the bus's box.
                                    z.transform().set_local_scale({3, 3, 3});
                                },
                                1, 0},
                      ShapeCase{"bus_collider_size", 5,
                                [](GameObject&, GameObject& b) {
                                    // The box grows to 5 - 6 = -1 up to 11 and reaches into the
                                    // zone, although neither object has moved.
                                    b.get_component<BoxCollider>()->size = {12, 1, 1};
                                },
                                1, 0},
                      ShapeCase{"bus_scale_on_its_body", 5,
                                [](GameObject&, GameObject& b) {
                                    // Gives the same -1..11 as the case above, but through the
                                    // scale: 2 * 6 = 12. The scale sits on the object that carries
                                    // the body, so it has to be applied to the shape.
                                    b.transform().set_local_scale({6, 1, 1});
                                },
                                1, 0},
                      ShapeCase{"zone_no_longer_a_trigger", 0,
                                [](GameObject& z, GameObject&) {
                                    // Nothing moves and the boxes still overlap. The exit has to
                                    // come from the change of kind alone.
                                    z.get_component<BoxCollider>()->is_trigger = false;
                                },
                                0, 1},
                      ShapeCase{"zone_shrunk_off_the_bus", 0,
                                [](GameObject& z, GameObject&) {
                                    z.get_component<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
                                    // A shrunken box at the old centre would still lie inside the
                                    // bus. Raised by 1 it spans y = 0.9..1.1, clear of the bus's
                                    // top at 0.5.
                                    z.get_component<BoxCollider>()->center = {0, 1, 0};
                                },
                                0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Rigidbody settings switched at run time: the body and its object stay together.
struct MotionCase {
    const char* name;
    bool kinematic_at_first;
    std::function<void(Rigidbody&)> change;
    // Looks at what the one setting should have done; that body and object agree in position is
    // checked afterwards for every case.
    std::function<void(const Rigidbody&, PhysicsSystem&)> check;
};
// Test output names the case.
void PrintTo(const MotionCase& c, std::ostream* os) {
    *os << c.name;
}

class MotionChanges : public PhysicsSync, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(MotionChanges, ReachTheBody) {
    const MotionCase& c = GetParam();
    // The fixture switches gravity off, and these cases need something to fall.
    sys().world().set_gravity({0, -9.81f, 0});
    GameObject& crate = game.create_object("Crate");
    auto& rb = crate.add_component<Rigidbody>();
    rb.is_kinematic = c.kinematic_at_first;
    crate.add_component<BoxCollider>();
    // 0.1 s with the first setting, so the body already exists in the world when the setting is
    // changed.
    frames(5);
    c.change(rb);
    // 25 frames of 1/50 s are 0.5 s, enough for a free fall of about 1.2 m.
    frames(25);
    c.check(rb, sys());
    const Vec3 body = sys().world().body_pose(rb.body_id()).position;
    EXPECT_NEAR(glm::distance(body, crate.transform().position()), 0.0f, 1e-4f)
        << "body and object drifted apart";
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsSync, MotionChanges,
    ::testing::Values(MotionCase{"kinematic_let_go_falls", true,
                                 [](Rigidbody& rb) { rb.is_kinematic = false; },
                                 [](const Rigidbody& rb, PhysicsSystem&) {
                                     // From rest a free body falls about 1.2 m in the time given,
                                     // so -0.5 leaves a wide margin, while a body still kinematic
                                     // would be at 0.
                                     EXPECT_LT(rb.transform().position().y, -0.5f);
                                 }},
                      MotionCase{"made_kinematic_stays_where_put", false,
                                 [](Rigidbody& rb) {
                                     rb.is_kinematic = true;
                                     // Placed at 5 and left alone for 0.5 s. A body that was still
                                     // falling would end up more than a metre lower.
                                     rb.transform().set_position({0, 5, 0});
                                 },
                                 [](const Rigidbody& rb, PhysicsSystem&) {
                                     EXPECT_NEAR(rb.transform().position().y, 5.0f, 1e-5f);
                                 }},
                      MotionCase{"gravity_switched_off_stops_the_fall", false,
                                 [](Rigidbody& rb) {
                                     rb.use_gravity = false;
                                     // The crate has already fallen for 0.1 s and moves at about 1
                                     // m/s. Without gravity it would keep that speed, so it is
                                     // cleared to make 0 the expected value.
                                     rb.set_velocity({0, 0, 0});
                                 },
                                 [](const Rigidbody& rb, PhysicsSystem&) {
                                     EXPECT_NEAR(rb.velocity().y, 0.0f, 1e-4f);
                                 }},
                      MotionCase{"mass", false, [](Rigidbody& rb) { rb.mass = 50; },
                                 [](const Rigidbody& rb, PhysicsSystem& sys) {
                                     // Asks the world, not the component, whose field holds 50
                                     // from the moment it is set.
                                     EXPECT_NEAR(sys.world().body_mass(rb.body_id()), 50.0f, 1e-3f);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A character changed without move(): teleported through its transform, or resized.
struct CharacterCase {
    const char* name;
    float start_x;
    std::function<void(CharacterController&)> change;
    int enters, exits;  // after the change
};
// Test output names the case.
void PrintTo(const CharacterCase& c, std::ostream* os) {
    *os << c.name;
}

class CharacterChanges : public PhysicsSync, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(CharacterChanges, ReachTheCapsule) {
    const CharacterCase& c = GetParam();
    Listener& z = zone();
    GameObject& kid = game.create_object("Kid");
    // The teleports keep this height, so x is the only thing that decides whether the capsule is
    // in the zone.
    kid.transform().set_position({c.start_x, -0.8f, 0});
    auto& cc = kid.add_component<CharacterController>();
    frames(3);
    const int entered = z.count("enter:Kid");
    // Since move() is never called, the change can reach the capsule only through the regular
    // frames that follow.
    c.change(cc);
    frames(3);
    EXPECT_EQ(z.count("enter:Kid") - entered, c.enters);
    EXPECT_EQ(z.count("exit:Kid"), c.exits);
}

// The widened character keeps its place at x = 2.5. With radius 1 it spans 1.5..3.5 and so
// overlaps the zone, which ends at 2.
INSTANTIATE_TEST_SUITE_P(
    PhysicsSync, CharacterChanges,
    ::testing::Values(CharacterCase{"teleported_out", 0,
                                    [](CharacterController& cc) {
                                        cc.transform().set_position({30, -0.8f, 0});
                                    },
                                    0, 1},
                      CharacterCase{"teleported_in", 30,
                                    [](CharacterController& cc) {
                                        cc.transform().set_position({0, -0.8f, 0});
                                    },
                                    1, 0},
                      CharacterCase{"widened_into_reach", 2.5f,  // 2.2..2.8, the zone ends at 2
                                    [](CharacterController& cc) { cc.radius = 1; }, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 2D boxes follow turns and scales of their object even when it does not move. The bar is
// 1 x 0.2 at the origin.
struct Box2DCase {
    const char* name;
    std::function<void(Transform&)> change;
    // Points to pick at after the change. Some of the outside ones lay on the bar before it, so a
    // box left in its old pose fails there.
    std::vector<Vec2> inside, outside;
};
// Test output names the case.
void PrintTo(const Box2DCase& c, std::ostream* os) {
    *os << c.name;
}

class Box2DChanges : public PhysicsSync, public ::testing::WithParamInterface<Box2DCase> {};

TEST_P(Box2DChanges, ReachThePickingWorld) {
    const Box2DCase& c = GetParam();
    GameObject& bar = game.create_object("Bar");
    bar.add_component<BoxCollider2D>().size = {1, 0.2f};
    // Lets the bar enter the 2D world unturned first; the change then has to update an existing
    // box instead of shaping a new one.
    frames(1);
    c.change(bar.transform());
    frames(1);
    // A ray with no direction and no length tests a single point. The bar is the only 2D box in
    // the scene, so a hit can only be the bar.
    for (const Vec2& p : c.inside)
        EXPECT_TRUE(sys().raycast2d(p, {0, 0}, 0).has_value()) << p.x << ", " << p.y;
    for (const Vec2& p : c.outside)
        EXPECT_FALSE(sys().raycast2d(p, {0, 0}, 0).has_value()) << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(PhysicsSync, Box2DChanges,
                         ::testing::Values(
                             // +45 degrees about +Z turns +X towards +Y.
                             Box2DCase{"turned_45_degrees",
                                       [](Transform& t) {
                                           // (0.28, 0.28) lies about 0.4 along the turned bar,
                                           // within its half length of 0.5. (0.28, -0.28) lies as
                                           // far off its axis, beyond the half height of 0.1, and
                                           // would be hit if the turn went the other way.
                                           t.set_euler_angles({0, 0, 45});
                                       },
                                       {{0.28f, 0.28f}},
                                       {{0.28f, -0.28f}, {0.4f, 0}}},
                             Box2DCase{"turned_upright",
                                       [](Transform& t) {
                                           // The bar now reaches 0.5 up and only 0.1 sideways, so
                                           // (0, 0.4) and (0.4, 0) swap places compared with the
                                           // unturned bar.
                                           t.set_euler_angles({0, 0, 90});
                                       },
                                       {{0, 0.4f}},
                                       {{0.4f, 0}}},
                             Box2DCase{"scaled",
                                       [](Transform& t) {
                                           // The bar becomes 4 x 0.8. 1.5 is within its half
                                           // length of 2 and 0.3 within its half height of 0.4,
                                           // while 2.5 is past the end.
                                           t.set_local_scale({4, 4, 1});
                                       },
                                       {{1.5f, 0}, {0, 0.3f}},
                                       {{2.5f, 0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mr
