// Physics as components: trigger and collision callbacks reaching scene objects.

#include <gtest/gtest.h>

#include "platform/camera_rig.h"
#include "platform/game.h"
#include "platform/physics_components.h"
#include "platform/physics_fixture.h"
#include "platform/render_components.h"
#include "platform/ui.h"

namespace mr {
namespace {

// Notes the contacts its object hears of, as "enter:Name" with the other's object name.
struct Listener : Component {
    // `heard` keeps notes in the order they arrive. `root_tags` gets an entry for trigger notes
    // but not for collisions, so the two vectors stop matching by index once a collision has been
    // noted.
    std::vector<std::string> heard;
    std::vector<std::string> root_tags;
    void on_trigger_enter(Collider& o) override { note("enter", o); }
    void on_trigger_stay(Collider& o) override { note("stay", o); }
    void on_trigger_exit(Collider& o) override { note("exit", o); }
    void on_collision_enter(const Collision& c) override {
        heard.push_back("hit:" + c.game_object().name() + ":" + c.game_object().tag());
    }
    // The name is that of the object holding the collider, which may be a child, while the tag is
    // taken from the root of its hierarchy. A bus part is thus noted as "FrontCheck" with the tag
    // of the whole bus.
    void note(const char* what, Collider& o) {
        heard.push_back(std::string(what) + ":" + o.game_object().name());
        root_tags.push_back(o.game_object().root()->tag());
    }
    int count(const std::string& s) const {
        return static_cast<int>(std::count(heard.begin(), heard.end(), s));
    }
};

class PhysicsComponentsTest : public testing::PhysicsScene {
protected:
    Listener& zone() { return zone_with<Listener>(); }
};

TEST_F(PhysicsComponentsTest, EnterStayLeaveWithChildCollidersAndRootTags) {
    // The bus has two colliders, one on its own object and one on its child "FrontCheck", and the
    // zone hears of them separately. Starting at x = -20 keeps both outside, so the enters below
    // come from the moves.
    Listener& z = zone();
    GameObject& b = bus(-20);
    frames(2);
    b.transform().set_position({-3.6f, 0, 0});  // only the front reaches the zone
    frames(2);
    EXPECT_EQ(z.count("enter:FrontCheck"), 1);
    EXPECT_EQ(z.count("enter:Bus"), 0);
    EXPECT_GE(z.count("stay:FrontCheck"), 1);
    EXPECT_EQ(z.root_tags.front(), "Player");
    b.transform().set_position({0, 0, 0});  // now the body too
    frames(2);
    EXPECT_EQ(z.count("enter:Bus"), 1);
    b.transform().set_position({30, 0, 0});
    frames(2);
    EXPECT_EQ(z.count("exit:FrontCheck"), 1);
    EXPECT_EQ(z.count("exit:Bus"), 1);
    // Counts are compared before and after, not with a fixed number, because how many stays came
    // earlier does not matter. What matters is that none is added once the bus has left.
    const auto stays = z.count("stay:Bus") + z.count("stay:FrontCheck");
    frames(3);
    EXPECT_EQ(z.count("stay:Bus") + z.count("stay:FrontCheck"), stays);
}

TEST_F(PhysicsComponentsTest, EnteringObjectHearsOfTheTriggerToo) {
    zone();
    GameObject& b = bus(0);
    // The listener sits on the bus itself, yet it is told about the child's collider too: contacts
    // of child colliders reach the object with the body.
    auto& on_bus = b.add_component<Listener>();
    frames(3);
    EXPECT_EQ(on_bus.count("enter:Zone"), 2);  // its body and its front, each once
}

TEST_F(PhysicsComponentsTest, AListenerRemovedByAnotherHearsNothingMore) {
    // The first script to hear of the bus removes the second (a one-shot hint).
    struct Hint : Component {
        // The counter lives in the test and not in the component, because the component is
        // expected to be destroyed and its own fields could not be read afterwards.
        int* heard = nullptr;
        void on_trigger_enter(Collider&) override { ++*heard; }
    };
    struct Remover : Component {
        Ref<Component> hint;
        void on_trigger_enter(Collider&) override {
            // The bus brings two colliders, so this handler can run twice. The check keeps the
            // second call from destroying a hint that is already gone.
            if (hint) game().destroy(*hint);
        }
    };
    int hint_heard = 0;
    GameObject& z = zone().game_object();
    // The order matters: Remover is added before Hint so that it hears of the bus first. The other
    // way round, Hint would be called before its removal and the count would not stay at 0.
    Remover& remover = z.add_component<Remover>();
    Hint& hint = z.add_component<Hint>();
    hint.heard = &hint_heard;
    remover.hint = &hint;
    bus(0);
    frames(3);
    EXPECT_EQ(hint_heard, 0);
    EXPECT_EQ(z.get_component<Hint>(), nullptr);
}

TEST_F(PhysicsComponentsTest, DisabledOrDestroyedColliderLeavesAndNeverStays) {
    Listener& z = zone();
    GameObject& b = bus(0);
    frames(3);
    ASSERT_EQ(z.count("enter:FrontCheck"), 1);
    // Just the front's collider is switched off; the bus's own stays inside the zone and keeps
    // sending stays. The test therefore counts the notes for "FrontCheck" by name.
    b.find_child("FrontCheck")->get_component<BoxCollider>()->set_enabled(false);
    frames(1);
    EXPECT_EQ(z.count("exit:FrontCheck"), 1);
    const auto stays = z.count("stay:FrontCheck");
    frames(3);
    EXPECT_EQ(z.count("stay:FrontCheck"), stays);

    game.destroy(b);
    frames(1);
    EXPECT_EQ(z.count("exit:Bus"), 1);
    // From here the whole list must stand still, whatever the name, since the front has already
    // left and the destroyed bus has had its exit.
    const auto heard = z.heard.size();
    frames(3);
    EXPECT_EQ(z.heard.size(), heard);
}

TEST_F(PhysicsComponentsTest, CollisionReportsTheOthersTag) {
    // `size` on the component is the full edge length, unlike the half extents of the world's box.
    // The ground, 1 thick and centred at -0.5, has its top at y = 0, and the crate of default size
    // comes to rest with its centre at 0.5.
    PhysicsSystem::of(game).world().set_gravity({0, -9.81f, 0});
    GameObject& ground = game.create_object("Ground");
    ground.set_tag("Enemy");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_component<BoxCollider>().size = {20, 1, 20};
    GameObject& crate = game.create_object("Crate");
    crate.transform().set_position({0, 2, 0});
    crate.add_component<Rigidbody>().mass = 10;
    crate.add_component<BoxCollider>();
    auto& l = crate.add_component<Listener>();
    frames(60);
    // One note after 60 frames means that a crate lying on the ground does not report a new hit in
    // later frames.
    EXPECT_EQ(l.count("hit:Ground:Enemy"), 1);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsComponentsTest, CharacterStopsAtWallsAndSensesTriggersUnlessDisabled) {
    Listener& z = zone();
    GameObject& wall = game.create_object("Wall");
    wall.transform().set_position({10, 0, 0});
    wall.add_component<BoxCollider>().size = {1, 4, 10};
    GameObject& kid = game.create_object("Child");
    kid.transform().set_position({-10, -0.8f, 0});
    auto& cc = kid.add_component<CharacterController>();
    frames(1);
    // Forty moves of 0.5 would carry the character from -10 to 10 if nothing stood in the way, but
    // the wall's near face is at 9.5. On the way it crosses the zone around the origin, which
    // accounts for the one enter and one exit.
    for (int i = 0; i < 40; ++i) {
        cc.move({0.5f, 0, 0});
        frames(1);
    }
    EXPECT_LT(kid.transform().position().x, 9.5f);
    EXPECT_EQ(z.count("enter:Child"), 1);
    EXPECT_EQ(z.count("exit:Child"), 1);
    // The controller is off before the object is put into the zone, so the enter count must stay
    // at 1. One frame passes in between to let the change take effect before the move.
    cc.set_enabled(false);
    frames(1);
    kid.transform().set_position({0, -0.8f, 0});
    frames(3);
    EXPECT_EQ(z.count("enter:Child"), 1);
}

TEST_F(PhysicsComponentsTest, TimeScaleZeroStopsPhysics) {
    GameObject& crate = game.create_object("Crate");
    crate.add_component<Rigidbody>();
    crate.add_component<SphereCollider>();
    frames(1);
    crate.get_component<Rigidbody>()->set_velocity({1, 0, 0});
    // A scale of zero must hold the body still without costing it its velocity. After the scale is
    // back at 1, the same 1 m/s moves it by 1 in 50 frames, which also shows that a frame lasts
    // 0.02 s here.
    game.time().set_time_scale(0);
    frames(50);
    EXPECT_NEAR(crate.transform().position().x, 0.0f, 1e-5f);
    game.time().set_time_scale(1);
    frames(50);
    EXPECT_NEAR(crate.transform().position().x, 1.0f, 0.05f);
}

TEST_F(PhysicsComponentsTest, ClickableObjectsArePressedThroughTheCamera) {
    struct Clicks : Component {
        int downs = 0, clicks = 0;
        void on_pointer_down() override { ++downs; }
        void on_pointer_up_as_button() override { ++clicks; }
    };
    GameObject& eye = game.create_object("Eye");
    eye.add_component<Camera>();
    GameObject& door = game.create_object("Door");
    door.transform().set_position({3, 1, 10});  // ahead and to the right of the camera
    door.add_component<BoxCollider>();
    auto& clicks = door.add_component<Clicks>();
    frames(1);
    // The pressable area is the collider as seen by the camera, in screen pixels. The centre of
    // the picture is at (640, 400) and y grows downward, so a door above the camera's axis has a
    // smaller y.
    auto target = game.ui().find_pressable("Door");
    ASSERT_TRUE(target);
    EXPECT_GT(target->rect.center().x, 640.0f);  // +X is to the right on screen
    EXPECT_LT(target->rect.center().y, 400.0f);  // +Y is up
    // Press and release get a frame each, so that the game sees them as two separate changes of
    // the pointer.
    auto tap = [&](Vec2 p) {
        game.input().feed_pointer_down(p);
        frames(1);
        game.input().feed_pointer_up();
        frames(1);
    };
    tap(target->rect.center());
    EXPECT_EQ(clicks.downs, 1);
    EXPECT_EQ(clicks.clicks, 1);
    tap({100, 700});  // sky and ground, nothing there
    EXPECT_EQ(clicks.downs, 1);
    door.transform().set_position({0, 0, -10});  // behind the camera: not pressable
    frames(1);
    EXPECT_FALSE(game.ui().find_pressable("Door"));
}

struct DragCase {
    const char* name;
    bool handles_pointer;  // the object under the finger has a press handler
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

// GoogleTest's TestWithParam would bring in a second Test base beside the one from
// PhysicsComponentsTest, so just the parameter interface is added here.
class OrbitDragTest : public PhysicsComponentsTest,
                      public ::testing::WithParamInterface<DragCase> {};

TEST_P(OrbitDragTest, OnlyObjectsWithAPressHandlerKeepADragFromTheOrbitView) {
    struct Clicks : Component {
        int downs = 0;
        void on_pointer_down() override { ++downs; }
    };
    GameObject& eye = game.create_object("Eye");
    eye.add_component<Camera>();
    GameObject& target = game.create_object("Target");
    target.transform().set_position({0, 0, 30});
    OrbitCamera& orbit = eye.add_component<OrbitCamera>();
    orbit.target = target;
    // A wide slab (the ground, the bus) fills the lower half of the picture.
    GameObject& slab = game.create_object("Slab");
    slab.transform().set_position({0, -8, 30});
    slab.transform().set_local_scale({200, 1, 200});
    slab.add_component<BoxCollider>();
    // `clicks` stays null in the case without a handler and is read below just in the branch that
    // has one.
    Clicks* clicks = GetParam().handles_pointer ? &slab.add_component<Clicks>() : nullptr;
    frames(1);
    const Vec2 at{640, 700};
    // The slab lies under this point in both cases, but without a press handler the hit test must
    // come back empty. That is what lets the press go on to the orbit camera.
    const auto hit = game.ui().hit_test(at);
    EXPECT_EQ(hit.has_value(), GetParam().handles_pointer);
    EXPECT_EQ(game.ui().find_pressable("Slab").has_value(), GetParam().handles_pointer);

    // Read after the first frame, so that any setup by the camera is already in the value and the
    // comparison below shows the drag alone.
    const float yaw = orbit.yaw;
    game.input().feed_pointer_down(at);
    frames(1);
    game.input().feed_pointer_move(at + Vec2(100, 0));
    frames(1);
    game.input().feed_pointer_up();
    frames(1);
    if (GetParam().handles_pointer) {
        EXPECT_EQ(orbit.yaw, yaw);  // the press belongs to the object
        EXPECT_EQ(clicks->downs, 1);
    } else {
        // The pointer moved 100 pixels to the right, so yaw grows by 100 times `drag_speed`. With
        // a handler the check is for exact equality, because yaw must not be touched at all.
        EXPECT_NEAR(orbit.yaw, yaw + 100 * orbit.drag_speed, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, OrbitDragTest,
                         ::testing::Values(DragCase{"WithoutHandler", false},
                                           DragCase{"WithHandler", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsComponentsTest, RayCast2DFindsTheNearestBox) {
    // The farther box is created first, so returning the first match in creation order would give
    // "Piece5". The near box has its face half a unit before its centre at 2, hence the distance
    // of 1.5.
    for (float x : {5.0f, 2.0f}) {
        GameObject& piece = game.create_object("Piece" + std::to_string(static_cast<int>(x)));
        piece.transform().set_position({x, 0, 0});
        piece.add_component<BoxCollider2D>();
    }
    frames(1);
    auto hit = PhysicsSystem::of(game).raycast2d({0, 0}, {1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->game_object().name(), "Piece2");
    EXPECT_NEAR(hit->distance, 1.5f, 1e-4f);
}

}  // namespace
}  // namespace mr
