// PhysicsWorld: trigger and collision events, collider switching, ids and ray queries.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostream>

#include "platform/physics/world.h"

namespace mr::physics {
namespace {

// Fifty steps make one second of simulated time, so a loop of 25 steps runs for half a second and
// one of 50 for a full second.
constexpr float kDt = 1.0f / 50.0f;

// Sizes are half extents: box(glm::vec3(2.0f), ...) reaches from -2 to 2 on each axis. The `user`
// number comes back in events and ray hits, which lets a test tell which collider was reported.
ColliderDef box(glm::vec3 half, std::uint64_t user, bool trigger = false) {
    ColliderDef d;
    d.shape = ShapeType::box;
    d.half_extents = half;
    d.user = user;
    d.is_trigger = trigger;
    return d;
}

// Takes the def by value and returns the changed copy, so a shared def such as `small` stays as it
// was. The position is a world position for a static collider, but an offset from the body's
// origin for a collider created on a body.
ColliderDef at(ColliderDef d, glm::vec3 position) {
    d.pose.position = position;
    return d;
}

// Gravity is switched off here so that a dynamic body hangs where a test puts it. Tests that need
// a fall set `gravity` to true on the returned def before using it.
BodyDef body_at(BodyType type, glm::vec3 position, std::uint64_t user = 0) {
    BodyDef d;
    d.type = type;
    d.pose.position = position;
    d.gravity = false;
    d.user = user;
    return d;
}

// One letter per step for the events seen between `trigger` and `other`:
// '.' none, 'E' enter, 'S' stay, 'L' leave. Several events in one step are all listed.
std::string trigger_phases(const PhysicsWorld& w, ColliderId trigger, ColliderId other) {
    // Letters follow the order of the world's event list, so "LE" means that the exit was listed
    // before the new enter. Events of other pairs are skipped; tests that must rule those out look
    // at trigger_events() itself.
    std::string s;
    for (const TriggerEvent& e : w.trigger_events()) {
        if (e.trigger != trigger || e.other != other) continue;
        s += e.phase == ContactPhase::enter ? 'E' : e.phase == ContactPhase::stay ? 'S' : 'L';
    }
    return s.empty() ? "." : s;
}

// Unlike trigger_phases, this does not filter by pair, so a one-letter expectation also says that
// nothing else collided in that step. A collision's exit is written 'X', where a trigger's is 'L'.
std::string collision_phases(const PhysicsWorld& w) {
    std::string s;
    for (const CollisionEvent& e : w.collision_events())
        s += e.phase == ContactPhase::enter ? 'E' : e.phase == ContactPhase::stay ? 'S' : 'X';
    return s.empty() ? "." : s;
}

// --- Trigger sequences -------------------------------------------------------------

enum class Mover { kinematic_body, dynamic_body, static_collider, trigger_on_kinematic, trigger };

// `x` and `expected` must have the same length, because the test walks `x` and reads `expected` at
// the same index. `x` must not be empty either: its first value also places the mover at creation.
struct SequenceCase {
    const char* name;
    Mover mover;
    std::vector<float> x;               // mover position per step (teleported before the step)
    std::vector<std::string> expected;  // phases after each step
};
// Test output names the case.
void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class TriggerSequence : public ::testing::TestWithParam<SequenceCase> {};

// The zone reaches to 2 and the mover has a half extent of 0.5, so the two overlap while |x| is
// below 2.5. Since the mover is teleported, each step's letter depends on where it stands now and
// on whether it overlapped after the step before.
TEST_P(TriggerSequence, PhasesFollowOverlapStepByStep) {
    const SequenceCase& c = GetParam();
    PhysicsWorld w;
    // The fixed zone is a trigger, except when the mover carries the trigger.
    const bool mover_is_trigger =
        c.mover == Mover::trigger_on_kinematic || c.mover == Mover::trigger;
    const ColliderId zone = w.create_static_collider(box(glm::vec3(2.0f), 1, !mover_is_trigger));

    BodyId body;
    ColliderId mover;
    const ColliderDef small = box(glm::vec3(0.5f), 2, mover_is_trigger);
    // The two kinematic cases share a branch because `small` already carries the trigger flag
    // where it is needed. The last two cases leave `body` at its default, invalid id, and the loop
    // below uses that to pick how to move the mover.
    switch (c.mover) {
        case Mover::kinematic_body:
        case Mover::trigger_on_kinematic:
            body = w.create_body(body_at(BodyType::kinematic, {c.x[0], 0, 0}));
            mover = w.create_collider(body, small);
            break;
        case Mover::dynamic_body:
            body = w.create_body(body_at(BodyType::dynamic, {c.x[0], 0, 0}));
            mover = w.create_collider(body, small);
            break;
        case Mover::static_collider:
        case Mover::trigger:
            mover = w.create_static_collider(at(small, {c.x[0], 0, 0}));
            break;
    }
    // Events name their two sides by role, not by who moved. When the mover carries the trigger,
    // the zone becomes `other`, and looking the pair up the other way round would give "."
    // throughout.
    const ColliderId trigger = mover_is_trigger ? mover : zone;
    const ColliderId other = mover_is_trigger ? zone : mover;

    for (std::size_t i = 0; i < c.x.size(); ++i) {
        const Pose pose{{c.x[i], 0, 0}};
        // A collider with a body is moved through the body; one without a body has to be moved by
        // its own pose. Both happen before the step, since it is the step that works out the
        // events.
        if (body.valid())
            w.set_body_pose(body, pose);
        else
            w.set_collider_pose(mover, pose);
        w.step(kDt);
        EXPECT_EQ(trigger_phases(w, trigger, other), c.expected[i]) << "step " << i;
    }
}

// Outside at 10, inside at 1, 0 and -1, outside twice at 10, then back in at 0. For a pair that
// reports events this reads ". E S S L . E": the second 10 shows that the exit comes once, the
// last 0 that the pair can enter again.
const std::vector<float> kThrough = {10, 1, 0, -1, 10, 10, 0};

// The two rows of dots are pairs that must stay silent even while they overlap: a static collider
// in a static trigger, and two triggers. In the last case the mover's near face is at 2.1 for x =
// 2.6, clear of the zone's face at 2, and at 1.9 for x = 2.4, so it enters there. The case name
// becomes part of the test name, so it must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerSequence,
    ::testing::Values(
        SequenceCase{
            "kinematic_body", Mover::kinematic_body, kThrough, {".", "E", "S", "S", "L", ".", "E"}},
        SequenceCase{
            "dynamic_body", Mover::dynamic_body, kThrough, {".", "E", "S", "S", "L", ".", "E"}},
        SequenceCase{"trigger_riding_a_kinematic_body_over_a_static_solid",
                     Mover::trigger_on_kinematic,
                     kThrough,
                     {".", "E", "S", "S", "L", ".", "E"}},
        SequenceCase{"static_collider_gives_nothing",
                     Mover::static_collider,
                     kThrough,
                     {".", ".", ".", ".", ".", ".", "."}},
        SequenceCase{"trigger_vs_trigger_gives_nothing",
                     Mover::trigger,
                     kThrough,
                     {".", ".", ".", ".", ".", ".", "."}},
        SequenceCase{"touching_faces_do_not_overlap",
                     Mover::kinematic_body,
                     {10, 2.6f, 2.4f},
                     {".", ".", "E"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Switching and removing colliders inside a trigger ---------------------------------

class TriggerRemoval : public ::testing::Test {
protected:
    // Brings the pair to a lasting overlap before the test body runs, so that a later 'E' means a
    // fresh entry and not the first one. The assertions are fatal: if the overlap is not
    // established, GoogleTest skips the test body.
    void SetUp() override {
        zone = w.create_static_collider(box(glm::vec3(2.0f), 1, true));
        body = w.create_body(body_at(BodyType::dynamic, {0, 0, 0}, 20));
        inside = w.create_collider(body, box(glm::vec3(0.5f), 2));
        w.step(kDt);
        ASSERT_EQ(trigger_phases(w, zone, inside), "E");
        w.step(kDt);
        ASSERT_EQ(trigger_phases(w, zone, inside), "S");
    }
    // GoogleTest builds a new fixture object for each test, so no test sees colliders or events
    // left by another.
    PhysicsWorld w;
    ColliderId zone, inside;
    BodyId body;
};

// Disabling reports nothing by itself; the exit appears in the events of the next step. The pair
// must then be forgotten, or the second step would repeat the exit and re-enabling would continue
// with "S" where "E" is expected.
TEST_F(TriggerRemoval, DisablingTheColliderLeavesOnceThenNothingUntilReenabled) {
    w.set_collider_enabled(inside, false);
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "L");
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), ".");
    w.set_collider_enabled(inside, true);
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "E");
}

// The two calls must not cancel out. The collider is enabled again by the time of the step, yet
// the step reports the exit first and then a new enter, both in the same event list.
TEST_F(TriggerRemoval, DisablingAndReenablingBetweenStepsLeavesThenEnters) {
    w.set_collider_enabled(inside, false);
    w.set_collider_enabled(inside, true);
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "LE");
}

// Here the trigger side goes away while the other collider stays. The final check is on the whole
// list, so an event with some other pair would fail it too.
TEST_F(TriggerRemoval, DisablingTheTriggerLeavesForWhatWasInside) {
    w.set_collider_enabled(zone, false);
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "L");
    w.step(kDt);
    EXPECT_TRUE(w.trigger_events().empty());
}

TEST_F(TriggerRemoval, RemovingTheColliderLeavesWithItsUserValue) {
    // The id stops being valid at once, while the exit is delivered by the next step. That event
    // must still carry the collider's user value 2 and the body's 20, because they can no longer
    // be looked up by then.
    w.destroy_collider(inside);
    EXPECT_FALSE(w.has_collider(inside));
    w.step(kDt);
    ASSERT_EQ(w.trigger_events().size(), 1u);
    // `e` refers into the world's event list, so it is read before the next step, which replaces
    // the contents of that list.
    const TriggerEvent& e = w.trigger_events()[0];
    EXPECT_EQ(e.phase, ContactPhase::exit);
    EXPECT_EQ(e.other_user, 2u);
    EXPECT_EQ(e.other_body_user, 20u);
    w.step(kDt);
    EXPECT_TRUE(w.trigger_events().empty());
}

// The second box spans y = 0.8 to 1.2, well inside the zone, so both colliders overlap it when the
// body goes. Destroying the body takes its colliders along, and the count of 2 shows one exit for
// each and nothing more.
TEST_F(TriggerRemoval, RemovingTheBodyLeavesForEachOfItsColliders) {
    const ColliderId second = w.create_collider(body, at(box(glm::vec3(0.2f), 3), {0, 1, 0}));
    w.step(kDt);
    ASSERT_EQ(trigger_phases(w, zone, second), "E");
    w.destroy_body(body);
    EXPECT_FALSE(w.has_collider(inside));
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "L");
    EXPECT_EQ(trigger_phases(w, zone, second), "L");
    EXPECT_EQ(w.trigger_events().size(), 2u);
}

// Overlaps are kept per collider, not per body: switching `inside` off ends its own overlap while
// the second box on the same body goes on with "S".
TEST_F(TriggerRemoval, OtherCollidersOfTheBodyStayWhenOneIsDisabled) {
    const ColliderId second = w.create_collider(body, at(box(glm::vec3(0.2f), 3), {0, 1, 0}));
    w.step(kDt);
    w.set_collider_enabled(inside, false);
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "L");
    EXPECT_EQ(trigger_phases(w, zone, second), "S");
}

// A step of zero length must not count, move anything or touch the event list. A caller that reads
// events after such a step therefore sees those of the previous step a second time.
TEST_F(TriggerRemoval, ZeroLengthStepIsIgnored) {
    const std::uint64_t steps = w.step_count();
    const glm::vec3 before = w.body_pose(body).position;
    w.step(0.0f);
    EXPECT_EQ(w.step_count(), steps);
    EXPECT_EQ(w.body_pose(body).position, before);
    EXPECT_EQ(trigger_phases(w, zone, inside), "S");  // the last step's events still stand
}

// An overlap has to be reported for a body at rest as well, and reporting it must not wake the
// body, which is why the sleep state is checked after each step.
TEST_F(TriggerRemoval, SleepingBodyKeepsStaying) {
    w.sleep(body);
    for (int i = 0; i < 5; ++i) {
        w.step(kDt);
        ASSERT_TRUE(w.is_sleeping(body));
        EXPECT_EQ(trigger_phases(w, zone, inside), "S");
    }
}

// Changing a shape must not break the pair by itself; what counts is whether the two still overlap
// at the next step. The zone now reaches to 3 and the inner box shrinks to 0.2, so the answer is
// "S" and not "LE".
TEST_F(TriggerRemoval, ReshapingKeepsAnOverlapWhileItLasts) {
    w.set_collider_shape(zone, box(glm::vec3(3.0f), 1, true));
    w.set_collider_shape(inside, box(glm::vec3(0.2f), 2));
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "S");
    w.set_body_pose(body, {{2.5f, 0, 0}});  // 2.3..2.7: in the grown zone only
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "S");
    // Back at its first size the zone ends at 2, short of the inner box, which starts at 2.3. The
    // body has not moved, so the exit comes from the new shape alone.
    w.set_collider_shape(zone, box(glm::vec3(2.0f), 1, true));
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "L");
    w.set_collider_shape(inside, box(glm::vec3(0.6f), 2));  // 1.9..3.1: reaches back in
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "E");
}

// Changing the motion type must carry the running overlap across. A body swapped out and put back
// as a new one would show up here as an exit followed by an enter.
TEST_F(TriggerRemoval, SwitchingTheBodyTypeKeepsItsOverlaps) {
    w.set_body_motion(body, body_at(BodyType::kinematic, {}));
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, zone, inside), "S");
    EXPECT_EQ(w.body_mass(body), 0.0f);
    w.move_kinematic(body, {{1, 0, 0}});  // only a kinematic body goes there
    w.step(kDt);
    EXPECT_NEAR(w.body_pose(body).position.x, 1.0f, 1e-5f);
    EXPECT_EQ(trigger_phases(w, zone, inside), "S");

    // This def has its pose at the origin while the body stands at x = 1. The check on x after the
    // fall shows that set_body_motion keeps the body's own position and does not take the one in
    // the def.
    BodyDef falling = body_at(BodyType::dynamic, {});
    falling.gravity = true;
    falling.mass = 40;
    w.set_body_motion(body, falling);
    EXPECT_NEAR(w.body_mass(body), 40.0f, 1e-3f);
    // The box has left the zone once its top passes below y = -2, so when the body's origin is
    // under -2.5. Over the whole fall there must be one exit and no enter: an 'E' would mean that
    // the switch to dynamic had restarted the overlap.
    std::string phases;
    for (int i = 0; i < 50; ++i) {
        w.step(kDt);
        phases += trigger_phases(w, zone, inside);
    }
    EXPECT_LT(w.body_pose(body).position.y, -3.0f);
    EXPECT_NEAR(w.body_pose(body).position.x, 1.0f, 1e-4f);
    EXPECT_EQ(phases.find('E'), std::string::npos);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), 'L'), 1);
}

// A trigger that appears on a parked (sleeping) body reaching into a static wall: Bullet
// tests no pair of two resting objects, so it must be awake for its first step.
TEST(PhysicsEvents, TriggerAppearingOnASleepingBodyMeetsStaticSolids) {
    // Three ways for the sensor to turn up inside the wall while its body sleeps. The bus floats
    // at y = 5, so an offset of -5 puts the sensor at the origin, in the middle of the wall, while
    // the bus's solid box stays far above it.
    enum class How { created, enabled, moved };
    for (How how : {How::created, How::enabled, How::moved}) {
        SCOPED_TRACE(static_cast<int>(how));
        PhysicsWorld w;
        const ColliderId wall = w.create_static_collider(box(glm::vec3(1.0f), 1));
        const BodyId bus = w.create_body(body_at(BodyType::dynamic, {0, 5, 0}));
        w.create_collider(bus, box(glm::vec3(0.2f), 2));
        // For `moved` the sensor starts at offset 0, up at y = 5 and clear of the wall, whose top
        // is at 1. In the other two cases it has its final offset from the start but is created
        // late or begins disabled.
        ColliderDef sensor = at(box(glm::vec3(0.5f), 3, true), {0, how == How::moved ? 0 : -5, 0});
        sensor.enabled = how != How::enabled;
        ColliderId id;
        if (how != How::created) id = w.create_collider(bus, sensor);
        // The bus must be firmly asleep before the sensor appears, so it is put to sleep between
        // two steps and checked after the second. With an awake bus the test would not exercise
        // the sleeping case.
        w.step(kDt);
        w.sleep(bus);
        w.step(kDt);
        ASSERT_TRUE(w.is_sleeping(bus));
        switch (how) {
            case How::created:
                id = w.create_collider(bus, sensor);
                break;
            case How::enabled:
                w.set_collider_enabled(id, true);
                break;
            case How::moved:
                w.set_collider_pose(id, {{0, -5, 0}});
                break;
        }
        // The letters of three steps are joined, so "ESS" also fixes the timing: an enter that
        // came one step late would read ".ES". The bus has to be asleep at the end, so the sensor
        // may not keep it awake.
        std::string phases;
        for (int i = 0; i < 3; ++i) {
            w.step(kDt);
            phases += trigger_phases(w, id, wall);
        }
        EXPECT_EQ(phases, "ESS");
        EXPECT_TRUE(w.is_sleeping(bus));
    }
}

// --- Several colliders and triggers in one step ---------------------------------------

TEST(PhysicsEvents, EachColliderOfOneBodyEntersOnItsOwnInIdOrder) {
    // Zone a covers z from -2 to 2 and zone b from 1 to 5. The bus starts at x = 30, beyond both,
    // so the first step has to be empty and the teleport makes all the enters fall into one step.
    PhysicsWorld w;
    const ColliderId zone_a =
        w.create_static_collider(at(box(glm::vec3(2.0f), 100, true), {0, 0, 0}));
    const ColliderId zone_b =
        w.create_static_collider(at(box(glm::vec3(2.0f), 101, true), {0, 0, 3}));
    const BodyId bus = w.create_body(body_at(BodyType::kinematic, {30, 0, 0}, 7));
    const ColliderId front = w.create_collider(bus, at(box(glm::vec3(0.5f), 1), {0, 0, 2}));
    const ColliderId rear = w.create_collider(bus, at(box(glm::vec3(0.5f), 2), {0, 0, -2}));
    w.step(kDt);
    EXPECT_TRUE(w.trigger_events().empty());

    w.set_body_pose(bus, {{0, 0, 0}});
    w.step(kDt);
    // Front (z=2) is inside both zones; rear (z=-2) only inside zone_a.
    std::vector<std::pair<ColliderId, ColliderId>> seen;
    for (const TriggerEvent& e : w.trigger_events()) {
        EXPECT_EQ(e.phase, ContactPhase::enter);
        EXPECT_EQ(e.other_body, bus);
        EXPECT_EQ(e.other_body_user, 7u);
        EXPECT_EQ(e.other_user, e.other == front ? 1u : 2u);
        seen.push_back({e.trigger, e.other});
    }
    // The vectors are compared in order, so this also fixes how events are sorted: first by
    // trigger, then by the other collider, here in the order of creation. Front spans z = 1.5 to
    // 2.5 and so meets both zones.
    const std::vector<std::pair<ColliderId, ColliderId>> expected = {
        {zone_a, front}, {zone_a, rear}, {zone_b, front}};
    EXPECT_EQ(seen, expected);
}

// --- Collisions ----------------------------------------------------------------------------

TEST(PhysicsCollisions, FallingBoxReportsGroundThenRestsThenExits) {
    // The ground's top face lies at y = 0 and the crate's underside starts at 1.5, so the crate
    // drops 1.5 m before it lands.
    PhysicsWorld w;
    const ColliderId ground = w.create_static_collider(at(box({20, 0.5f, 20}, 11), {0, -0.5f, 0}));
    BodyDef bd = body_at(BodyType::dynamic, {0, 2, 0}, 50);
    bd.gravity = true;
    const BodyId crate = w.create_body(bd);
    const ColliderId crate_box = w.create_collider(crate, box(glm::vec3(0.5f), 12));

    const CollisionEvent* enter = nullptr;
    // Events are copied because the world's list changes with each step. `enter` points into this
    // vector, which is safe from reallocation after the loop: the outer loop ends after the first
    // step with an enter, and the pointer is set anew after each push.
    std::vector<CollisionEvent> kept;
    for (int i = 0; i < 100 && !enter; ++i) {
        w.step(kDt);
        for (const CollisionEvent& e : w.collision_events())
            if (e.phase == ContactPhase::enter) kept.push_back(e), enter = &kept.back();
    }
    ASSERT_NE(enter, nullptr);
    // The ground was created first, so it is side a; the normal points from b to a.
    EXPECT_EQ(enter->a, ground);
    EXPECT_EQ(enter->b, crate_box);
    EXPECT_EQ(enter->user_a, 11u);
    EXPECT_EQ(enter->user_b, 12u);
    // The ground is a static collider without a body, so its side of the event has an invalid body
    // id. Code that handles events must check for this before it uses the body.
    EXPECT_FALSE(enter->body_a.valid());
    EXPECT_EQ(enter->body_b, crate);
    EXPECT_EQ(enter->body_user_b, 50u);
    EXPECT_NEAR(enter->normal.y, -1.0f, 0.05f);
    EXPECT_NEAR(enter->point.y, 0.0f, 0.1f);
    // a (ground) minus b (falling crate): upwards, about the speed of a 1.5 m fall.
    EXPECT_GT(enter->relative_velocity.y, 4.0f);
    EXPECT_GT(enter->impulse, 0.0f);

    // A crate at rest has to report one "S" in each step. A contact that came and went while the
    // crate settled would show as "X" or "E" here.
    for (int i = 0; i < 20; ++i) {
        w.step(kDt);
        EXPECT_EQ(collision_phases(w), "S");
    }
    // The teleport ends the contact without a bounce. The exit is due in the very next step and
    // just once, even though the crate is already falling again.
    w.set_body_pose(crate, {{0, 5, 0}});
    w.step(kDt);
    EXPECT_EQ(collision_phases(w), "X");
    w.step(kDt);
    EXPECT_EQ(collision_phases(w), ".");
}

TEST(PhysicsCollisions, StaticAndKinematicSolidsNeverCollide) {
    // The three solids overlap heavily on purpose: two span -1 to 1 and the third -0.5 to 1.5 in
    // x. None of them can be pushed by a contact, so no event is expected; a dynamic body is what
    // makes a solid pair count.
    PhysicsWorld w;
    w.create_static_collider(box(glm::vec3(1.0f), 1));
    const BodyId k = w.create_body(body_at(BodyType::kinematic, {0, 0, 0}));
    w.create_collider(k, box(glm::vec3(1.0f), 2));
    const BodyId f = w.create_body(body_at(BodyType::fixed, {0.5f, 0, 0}));
    w.create_collider(f, box(glm::vec3(1.0f), 3));
    for (int i = 0; i < 3; ++i) {
        w.step(kDt);
        EXPECT_TRUE(w.collision_events().empty());
    }
}

// The crate starts exactly on the floor, its underside at y = 0, and ten steps let the contact
// settle into "S". After the floor is disabled it must lose more than a metre of height, which it
// could not do if the floor still blocked it.
TEST(PhysicsCollisions, DisabledSolidExitsAndStopsBlocking) {
    PhysicsWorld w;
    const ColliderId floor = w.create_static_collider(at(box({5, 0.5f, 5}, 1), {0, -0.5f, 0}));
    BodyDef bd = body_at(BodyType::dynamic, {0, 0.5f, 0});
    bd.gravity = true;
    const BodyId b = w.create_body(bd);
    w.create_collider(b, box(glm::vec3(0.5f), 2));
    for (int i = 0; i < 10; ++i) w.step(kDt);
    ASSERT_EQ(collision_phases(w), "S");
    w.set_collider_enabled(floor, false);
    w.step(kDt);
    EXPECT_EQ(collision_phases(w), "X");
    for (int i = 0; i < 25; ++i) w.step(kDt);
    EXPECT_LT(w.body_pose(b).position.y, -0.5f);
}

// The floor and the body share no bit in group or mask, so the pair is ruled out before any
// contact is made. Both checks are needed: the fall shows that nothing blocks, the empty list that
// nothing is reported.
TEST(PhysicsCollisions, MaskedLayersPassThrough) {
    PhysicsWorld w;
    ColliderDef floor = at(box({5, 0.5f, 5}, 1), {0, -0.5f, 0});
    floor.filter = {0b10, 0b10};
    w.create_static_collider(floor);
    BodyDef bd = body_at(BodyType::dynamic, {0, 0.5f, 0});
    bd.gravity = true;
    bd.filter = {0b01, 0b01};
    const BodyId b = w.create_body(bd);
    w.create_collider(b, box(glm::vec3(0.5f), 2));
    for (int i = 0; i < 25; ++i) w.step(kDt);
    EXPECT_TRUE(w.collision_events().empty());
    EXPECT_LT(w.body_pose(b).position.y, -0.5f);
}

// The pusher advances 0.05 per step, which is 2.5 m/s. Its front face starts at 0.5 and the
// crate's at 0.7, so they meet after about four steps. At the end the face is at 1.75 and an
// untouched overlap is impossible for a crate centred beyond 2.25; the bound of 2.0 leaves some
// slack.
TEST(PhysicsBodies, KinematicMoveCarriesVelocityAndPushes) {
    PhysicsWorld w;
    const BodyId pusher = w.create_body(body_at(BodyType::kinematic, {0, 0, 0}));
    w.create_collider(pusher, box(glm::vec3(0.5f), 1));
    const BodyId crate = w.create_body(body_at(BodyType::dynamic, {1.2f, 0, 0}));
    w.create_collider(crate, box(glm::vec3(0.5f), 2));
    for (int i = 1; i <= 25; ++i) {
        // move_kinematic gives a target for the coming step, so it is called before each step, and
        // the body gets the velocity that takes it there. The target is computed from `i`, so
        // rounding does not build up.
        w.move_kinematic(pusher, {{0.05f * static_cast<float>(i), 0, 0}});
        w.step(kDt);
    }
    EXPECT_NEAR(w.body_pose(pusher).position.x, 1.25f, 1e-4f);
    EXPECT_NEAR(w.linear_velocity(pusher).x, 0.05f / kDt, 0.01f);
    EXPECT_GT(w.body_pose(crate).position.x, 2.0f);  // shoved ahead, not passed through
}

// Covers a kinematic and a fixed body, whose sensors must both follow a jump. The fixed sensor is
// paired with a dynamic crate because a static trigger gives no events with static solids; the
// crate has no gravity and waits at z = 30.
TEST(PhysicsBodies, TriggersFollowTheirBodyWhenItIsTeleported) {
    PhysicsWorld w;
    const ColliderId target = w.create_static_collider(at(box(glm::vec3(0.5f), 1), {20, 0, 0}));
    const BodyId mover = w.create_body(body_at(BodyType::kinematic, {0, 0, 0}));
    const ColliderId sensor = w.create_collider(mover, box(glm::vec3(1.0f), 2, true));
    const BodyId post = w.create_body(body_at(BodyType::fixed, {0, 0, 10}));
    const ColliderId post_sensor = w.create_collider(post, box(glm::vec3(1.0f), 3, true));
    const BodyId crate = w.create_body(body_at(BodyType::dynamic, {0, 0, 30}));
    const ColliderId crate_box = w.create_collider(crate, box(glm::vec3(0.5f), 4));
    w.step(kDt);
    EXPECT_TRUE(w.trigger_events().empty());
    w.set_body_pose(mover, {{20, 0, 0}});
    w.set_body_pose(post, {{0, 0, 30}});
    w.step(kDt);
    EXPECT_EQ(trigger_phases(w, sensor, target), "E");
    EXPECT_EQ(trigger_phases(w, post_sensor, crate_box), "E");
    EXPECT_NEAR(w.collider_world_pose(post_sensor).position.z, 30.0f, 1e-5f);
}

// Poses are given and read at the body's origin, whatever the centre of mass. The body must read y
// = 2, not 1.5, and the child at offset 1 must sit at 3, since its offset also counts from the
// origin.
TEST(PhysicsBodies, CentreOfMassOffsetKeepsTheOriginPose) {
    PhysicsWorld w;
    BodyDef bd = body_at(BodyType::dynamic, {1, 2, 3});
    bd.center_of_mass = {0, -0.5f, 0};
    const BodyId b = w.create_body(bd);
    w.create_collider(b, box(glm::vec3(0.5f), 1));
    EXPECT_NEAR(w.body_pose(b).position.y, 2.0f, 1e-5f);
    const ColliderId c = w.create_collider(b, at(box(glm::vec3(0.1f), 2), {0, 1, 0}));
    EXPECT_NEAR(w.collider_world_pose(c).position.y, 3.0f, 1e-5f);
    w.set_linear_velocity(b, {1, 0, 0});
    w.step(kDt);
    EXPECT_NEAR(w.body_pose(b).position.x, 1.0f + kDt, 1e-4f);
}

// A new body made right after one is destroyed may take over its place, so the old id must differ
// from the new one and act as missing. If it did not, the set_body_pose call below would throw the
// new body to (5, 5, 5).
TEST(PhysicsBodies, StaleIdsReadAsMissing) {
    PhysicsWorld w;
    const BodyId old_body = w.create_body(body_at(BodyType::dynamic, {}));
    const ColliderId old_collider = w.create_collider(old_body, box(glm::vec3(0.5f), 1));
    w.destroy_body(old_body);
    const BodyId reused = w.create_body(body_at(BodyType::dynamic, {}));
    EXPECT_NE(reused, old_body);
    EXPECT_FALSE(w.has_body(old_body));
    EXPECT_TRUE(w.has_body(reused));
    EXPECT_FALSE(w.has_collider(old_collider));
    EXPECT_FALSE(w.create_collider(old_body, box(glm::vec3(0.5f), 1)).valid());
    w.set_body_pose(old_body, {{5, 5, 5}});  // ignored
    EXPECT_EQ(w.body_pose(reused).position, glm::vec3(0.0f));
}

// --- Ray queries ----------------------------------------------------------------------------

TEST(PhysicsRaycast, NearestSolidOfTheRightLayerAndChild) {
    // Along +X the ray meets the trigger at x = 4, the body's near child at 9.5 and the far box at
    // 19. The body's other child sits at z = 3, off the ray. It is created first, so a hit that
    // simply named the body's first collider would be caught.
    PhysicsWorld w;
    w.create_static_collider(at(box(glm::vec3(1.0f), 1, true), {5, 0, 0}));  // trigger
    const BodyId b = w.create_body(body_at(BodyType::kinematic, {10, 0, 0}, 9));
    w.create_collider(b, at(box(glm::vec3(0.5f), 2), {0, 0, 3}));
    const ColliderId near_child = w.create_collider(b, at(box(glm::vec3(0.5f), 3), {0, 0, 0}));
    ColliderDef far = at(box(glm::vec3(1.0f), 4), {20, 0, 0});
    far.filter.group = 0b100;
    w.create_static_collider(far);

    // The direction has length 2 on purpose: the distance must still be in world units. A result
    // scaled by the direction's length would be 4.75, not 9.5.
    const auto hit = w.raycast({0, 0, 0}, {2, 0, 0}, 100.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, near_child);
    EXPECT_EQ(hit->user, 3u);
    EXPECT_EQ(hit->body, b);
    EXPECT_NEAR(hit->distance, 9.5f, 0.05f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);

    // Triggers are left out by default, so the ray above passed through the one at x = 4. With
    // this flag it becomes the nearest hit.
    RayQuery with_triggers;
    with_triggers.hit_triggers = true;
    EXPECT_EQ(w.raycast({0, 0, 0}, {1, 0, 0}, 100.0f, with_triggers)->user, 1u);

    RayQuery far_layer;
    far_layer.mask = 0b100;
    EXPECT_EQ(w.raycast({0, 0, 0}, {1, 0, 0}, 100.0f, far_layer)->user, 4u);

    // Ignoring the body covers its colliders, so the ray goes on to the far box. That it is found
    // there shows that the default mask also accepts its group, 0b100.
    RayQuery skip_body;
    skip_body.ignore_body = b;
    EXPECT_EQ(w.raycast({0, 0, 0}, {1, 0, 0}, 100.0f, skip_body)->user, 4u);

    // The near face is at 9.5, so a ray of length 9 ends before it and must find nothing.
    EXPECT_FALSE(w.raycast({0, 0, 0}, {1, 0, 0}, 9.0f).has_value());
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 1, 0}, 100.0f).has_value());
}

TEST(PhysicsRaycast, RaysFromTheFaceOfABox) {
    PhysicsWorld w;
    w.create_static_collider(box({10, 1, 10}, 1));  // a ground slab, its top face at y = 1
    struct Case {
        const char* name;
        glm::vec3 origin, direction;
        bool hits;
        float distance;
    };
    // A start on the face counts as a hit at distance 0 when the ray goes in, but not when it goes
    // out. From inside the slab the ray must not report the face where it leaves. `distance` has
    // no meaning in the rows that expect a miss.
    const Case cases[] = {
        {"on_the_face_going_in", {0, 1, 0}, {0, -1, 0}, true, 0},
        {"just_above_going_in", {0, 1.001f, 0}, {0, -1, 0}, true, 0.001f},
        {"on_the_face_going_out", {0, 1, 0}, {0, 1, 0}, false, 0},
        {"inside", {0, 0, 0}, {0, -1, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = w.raycast(c.origin, c.direction, 5.0f);
        // The fatal check comes first, so that `hit` is not read when a hit was expected but none
        // came.
        ASSERT_EQ(hit.has_value(), c.hits);
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, c.distance, 1e-5f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-5f);
        EXPECT_EQ(hit->user, 1u);
    }
}

}  // namespace
}  // namespace mr::physics
