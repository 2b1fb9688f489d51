// CharacterController: sliding along solids and sensing triggers.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/physics/character.h"
#include "platform/physics/world.h"

namespace mr::physics {
namespace {

// The world is stepped 50 times per simulated second, so one letter in a walk() string stands for
// 20 ms.
constexpr float kDt = 1.0f / 50.0f;

class CharacterTest : public ::testing::Test {
protected:
    // The floor's top face lies at y = 0 (-0.5 + 0.5). The wall covers z -10..10, so the sliding
    // test, which ends at z = 5, never runs off its end.
    void SetUp() override {
        ColliderDef floor;
        floor.half_extents = {50, 0.5f, 50};
        floor.pose.position = {0, -0.5f, 0};
        floor.user = 1;
        w.create_static_collider(floor);
        ColliderDef wall;
        wall.half_extents = {0.5f, 2, 10};
        wall.pose.position = {5.5f, 2, 0};  // inner face at x = 5
        wall.user = 2;
        w.create_static_collider(wall);
        ColliderDef zone;
        zone.is_trigger = true;
        zone.half_extents = {1, 1, 1};
        zone.pose.position = {0, 1, -5};
        zone.user = 3;
        trigger = w.create_static_collider(zone);
    }

    // Walks `steps` times by `delta`, stepping the world after each move, and returns one
    // letter per step for the driver's trigger events ('.', 'E', 'S', 'L').
    std::string walk(CharacterController& c, glm::vec3 delta, int steps) {
        std::string s;
        for (int i = 0; i < steps; ++i) {
            // The move comes first because the step is what produces the events read below;
            // swapped, each letter would describe the previous position.
            c.move(delta);
            w.step(kDt);
            char letter = '.';
            for (const TriggerEvent& e : w.trigger_events()) {
                // Events of other pairs are ignored. If a step reported this pair more than once,
                // the last event would decide the letter.
                if (e.trigger != trigger || e.other != c.collider()) continue;
                EXPECT_EQ(e.other_user, 77u);
                EXPECT_EQ(e.trigger_user, 3u);
                letter = e.phase == ContactPhase::enter  ? 'E'
                         : e.phase == ContactPhase::stay ? 'S'
                                                         : 'L';
            }
            s += letter;
        }
        return s;
    }

    PhysicsWorld w;
    ColliderId trigger;
    CharacterDef def = [] {
        CharacterDef d;
        d.position = {0, 0.9f, 0};
        d.user = 77;
        return d;
    }();
};

TEST_F(CharacterTest, WalksOverTheFloorItStandsOn) {
    CharacterController c(w, def);
    const CharacterMove m = c.move({2, 0, 0});
    EXPECT_NEAR(m.moved.x, 2.0f, 1e-3f);
    EXPECT_NEAR(c.position().y, 0.9f, 1e-3f);
}

TEST_F(CharacterTest, StopsAtAWallAndSlidesAlongIt) {
    CharacterController c(w, def);
    // Unblocked, 100 moves would add up to x = 10 and z = 5. The wall cuts x short at about 4.69,
    // while z must still cover its full distance.
    for (int i = 0; i < 100; ++i) c.move({0.1f, 0, 0.05f});
    // Radius 0.3 and skin 0.01 from the wall face at x = 5.
    EXPECT_NEAR(c.position().x, 5.0f - 0.3f - 0.01f, 0.02f);
    EXPECT_NEAR(c.position().z, 5.0f, 0.05f);  // the sideways part kept going
    const CharacterMove m = c.move({1, 0, 0});
    EXPECT_TRUE(m.hit_sides);
    EXPECT_NEAR(m.moved.x, 0.0f, 0.02f);
}

TEST_F(CharacterTest, EntersStaysAndLeavesATrigger) {
    // Step 7 ends at z = -3.5, still outside. Step 8 reaches -4.0 (E), steps 9 to 12 cover -4.5 to
    // -6.0 (S), and step 13 at -6.5 is out again (L).
    CharacterController c(w, def);
    // Zone spans z -6..-4; the capsule (radius 0.3) overlaps it for z in -6.3..-3.7.
    EXPECT_EQ(walk(c, {0, 0, -0.5f}, 16), ".......ESSSSL...");
}

TEST_F(CharacterTest, DisabledCapsuleLeavesThenSensesAndBlocksNothing) {
    CharacterController c(w, def);
    c.set_position({0, 0.9f, -5});
    EXPECT_EQ(walk(c, {0, 0, 0}, 2), "ES");
    c.set_enabled(false);
    EXPECT_FALSE(c.enabled());
    // Disabling inside the zone must give one exit on the next step and then silence, not a
    // lasting stay.
    EXPECT_EQ(walk(c, {0, 0, 0}, 2), "L.");
    c.set_position({0, 0.9f, 0});
    EXPECT_EQ(walk(c, {0, 0, -0.5f}, 16), "................");
    c.set_position({4, 0.9f, 0});
    c.move({3, 0, 0});
    EXPECT_NEAR(c.position().x, 7.0f, 1e-4f);  // straight through the wall
    // The capsule is moved back into the zone before the next step, so a fresh enter is expected,
    // not a stay carried over from before.
    c.set_enabled(true);
    c.set_position({0, 0.9f, -5});
    EXPECT_EQ(walk(c, {0, 0, 0}, 1), "E");
}

TEST_F(CharacterTest, DestroyingTheControllerLeavesTheTrigger) {
    auto c = std::make_unique<CharacterController>(w, def);
    c->set_position({0, 0.9f, -5});
    walk(*c, {0, 0, 0}, 2);
    // The id is copied now because the controller is gone after reset(), yet the exit event still
    // has to name it.
    const ColliderId id = c->collider();
    c.reset();
    w.step(kDt);
    // This must be an ASSERT, since the lines below index the first event.
    ASSERT_EQ(w.trigger_events().size(), 1u);
    EXPECT_EQ(w.trigger_events()[0].phase, ContactPhase::exit);
    EXPECT_EQ(w.trigger_events()[0].other, id);
}

}  // namespace
}  // namespace mr::physics
