// Cached world poses and per-type registries: whatever path changes a transform, a chain of
// parents or the set of components, what the engine answers afterwards is what a fresh
// computation gives, never a stale copy.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <ostream>

#include "platform/game.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"

namespace mr {
namespace {

// Used both as the frame length and, narrowed to float, as the fixed step, so simulated time is
// easy to count: frames(10) covers 0.2 s.
constexpr double kFrame = 1.0 / 50.0;

GameConfig quiet() {
    GameConfig c;
    c.echo_log = false;
    return c;
}

// The world matrix computed afresh from the local poses up the tree.
Mat4 fresh_world(const GameObject& o) {
    // Starts from the object's own matrix and multiplies each ancestor's on the left, so Leaf
    // under Mid under Root gives Root * Mid * Leaf. Only local values are read, so a stale world
    // matrix can't slip into the expected result.
    Mat4 m = o.transform().local_matrix();
    for (const GameObject* p = o.parent(); p; p = p->parent())
        m = p->transform().local_matrix() * m;
    return m;
}
// Composed from quaternions instead of being taken out of the world matrix, because uneven scales
// up the tree can shear that matrix. Normalising at each level keeps rounding from building up.
Quat fresh_rotation(const GameObject& o) {
    Quat q = o.transform().local_rotation();
    for (const GameObject* p = o.parent(); p; p = p->parent())
        q = glm::normalize(p->transform().local_rotation() * q);
    return q;
}
// A plain per-axis product that ignores the rotations between levels. For the Leaf of Tree it is
// {1,1,1} * {2,2,2} * {1,1,1}, which is {2,2,2}.
Vec3 fresh_scale(const GameObject& o) {
    Vec3 s = o.transform().local_scale();
    for (const GameObject* p = o.parent(); p; p = p->parent()) s = p->transform().local_scale() * s;
    return s;
}

// glm matrices are indexed column first, so a failure printed as [3][0] is the x of the
// translation. The tolerance is absolute and applies to single elements.
void expect_near(const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << "[" << c << "][" << r << "]";
}

class WorldCacheTest : public ::testing::Test {
protected:
    // The scenes have to be registered before boot names one of them. "Empty" builds nothing, so
    // the objects a test sees are the ones it made itself.
    WorldCacheTest() : game(quiet()) {
        game.time().set_fixed_delta_time(static_cast<float>(kFrame));
        game.scenes().registry().add("Empty", [](Game&) {});
        game.scenes().registry().add("Other", [](Game& g) { g.create_object("OtherScene"); });
        game.boot("Empty");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game.frame(kFrame);
    }
    Game game;
};

// Root -> Mid -> Leaf, and a separate Other; every transform off its identity.
struct Tree {
    // Plain pointers to objects the game keeps; a Tree is usable only while those objects live.
    GameObject *root, *mid, *leaf, *other;
    // Mid lands at (10, 2, 5), since Root turns about Y and Mid's offset lies along Y. Leaf's
    // offset of 1 is doubled by Mid's scale, so it sits 2 units from Mid. With no pose at
    // identity, a level left out of the chain changes the result.
    explicit Tree(Game& g) {
        root = &g.create_object("Root");
        mid = &g.create_object("Mid", root);
        leaf = &g.create_object("Leaf", mid);
        other = &g.create_object("Other");
        root->transform().set_local_position({10, 0, 5});
        root->transform().set_local_euler_angles({0, 30, 0});
        mid->transform().set_local_position({0, 2, 0});
        mid->transform().set_local_scale({2, 2, 2});
        leaf->transform().set_local_position({1, 0, 0});
        leaf->transform().set_local_euler_angles({10, 0, 0});
        other->transform().set_local_position({-4, 1, 3});
        other->transform().set_local_euler_angles({0, -90, 0});
    }
};

// One way of changing the tree. The name becomes part of the gtest name, so it must be unique
// within its suite and use only letters, digits and underscores.
struct ChangePath {
    const char* name;
    std::function<void(Tree&)> change;
};
// Test output names the case.
void PrintTo(const ChangePath& c, std::ostream* os) {
    *os << c.name;
}

// Deriving from the fixture as well as the parameter interface gives each case a newly booted
// Game, so a change made by one case can't affect the next.
class TransformChangePaths : public WorldCacheTest,
                             public ::testing::WithParamInterface<ChangePath> {};

TEST_P(TransformChangePaths, LeafWorldPoseIsFreshAndItsVersionMoves) {
    Tree t(game);
    GameObject& leaf = *t.leaf;
    // The cache is filled before the change.
    const Mat4 before = leaf.transform().local_to_world();
    // Taken after the pose has been read, so the version belongs to the cached matrix that the
    // change must make out of date.
    const std::uint64_t version = leaf.transform().world_version();
    GetParam().change(t);
    expect_near(leaf.transform().local_to_world(), fresh_world(leaf));
    const Vec3 p = leaf.transform().position();
    // Column 3 of the matrix holds the world translation.
    const Vec3 want = Vec3(fresh_world(leaf)[3]);
    EXPECT_NEAR(glm::distance(p, want), 0.0f, 1e-4f);
    // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
    // half the angle between the two, so this limit allows about half a degree.
    EXPECT_GT(std::abs(glm::dot(leaf.transform().rotation(), fresh_rotation(leaf))), 1.0f - 1e-5f);
    EXPECT_NEAR(glm::distance(leaf.transform().lossy_scale(), fresh_scale(leaf)), 0.0f, 1e-5f);
    // Only a difference is asked for, not an increase, so nothing here depends on how versions are
    // numbered.
    EXPECT_NE(leaf.transform().world_version(), version);
    // Every path here moves the leaf in the world.
    EXPECT_NE(leaf.transform().local_to_world(), before);
}

// The cases change the leaf itself, change an ancestor, or change the chain of parents. A new case
// must really move the leaf, because the shared test also requires the matrix to differ from the
// one before.
INSTANTIATE_TEST_SUITE_P(
    Paths, TransformChangePaths,
    ::testing::Values(
        ChangePath{"own_local_position",
                   [](Tree& t) {
                       t.leaf->transform().set_local_position({3, 0, 0});
                   }},
        ChangePath{"own_world_position",
                   [](Tree& t) {
                       // A world-space setter still has to end up in the local pose, and that
                       // local pose is what fresh_world reads back.
                       t.leaf->transform().set_position({0, 0, 0});
                   }},
        ChangePath{"own_rotation",
                   [](Tree& t) {
                       t.leaf->transform().set_rotation(quat_from_euler({0, 45, 0}));
                   }},
        ChangePath{"own_scale",
                   [](Tree& t) {
                       t.leaf->transform().set_local_scale({1, 3, 1});
                   }},
        ChangePath{"parent_moves",
                   [](Tree& t) {
                       t.mid->transform().translate({0, 1, 0});
                   }},
        ChangePath{"parent_turns",
                   [](Tree& t) {
                       t.mid->transform().rotate({0, 0, 20});
                   }},
        ChangePath{"parent_scales",
                   [](Tree& t) {
                       // The leaf is tilted about X, so unequal Y and Z scales above it shear its
                       // world matrix. The comparison therefore needs the full matrix product, not
                       // one rebuilt from position, rotation and scale.
                       t.mid->transform().set_local_scale({1, 1, 4});
                   }},
        ChangePath{"grandparent_moves",
                   [](Tree& t) {
                       // The change is two levels up, so it has to get past Mid, which nobody
                       // touched, to reach the leaf.
                       t.root->transform().set_pose({1, 2, 3}, quat_from_euler({0, 90, 0}));
                   }},
        ChangePath{"grandparent_looks_away",
                   [](Tree& t) {
                       t.root->transform().look_at({50, 0, -20});
                   }},
        ChangePath{"grandparent_euler",
                   [](Tree& t) {
                       t.root->transform().set_euler_angles({0, 0, 45});
                   }},
        ChangePath{"reparented_keeping_local", [](Tree& t) { t.leaf->set_parent(t.other, false); }},
        ChangePath{"parent_reparented", [](Tree& t) { t.mid->set_parent(t.other, false); }},
        ChangePath{"parent_to_top_level", [](Tree& t) { t.mid->set_parent(nullptr, false); }},
        ChangePath{"new_parent_then_moved",
                   [](Tree& t) {
                       // Keeping the world pose means this step alone leaves the leaf in place.
                       // The move of the new parent that follows is what shifts it, and it arrives
                       // only if the leaf now follows Other.
                       t.leaf->set_parent(t.other, true);
                       t.other->transform().translate({5, 0, 0});
                   }},
        ChangePath{"kept_across_scenes",
                   [](Tree& t) {
                       t.mid->transform().set_local_position({0, 9, 0});
                       // No scene is loaded in this case. The call stands between a parent's move
                       // and the leaf's own, and fresh_world walks whatever parent the leaf has
                       // afterwards, so the check holds whether or not the call alters the chain.
                       t.leaf->dont_destroy_on_load();
                       t.leaf->transform().translate({0, 0, 1});
                   }}),
    [](const ::testing::TestParamInfo<ChangePath>& i) { return i.param.name; });

// Keeping the world pose means rewriting the local one against the new parent. The scales here are
// uniform, so a local position, rotation and scale can express the old matrix exactly: Mid's
// factor of 2 passes into the leaf's own scale, as Other has a scale of 1. The first check
// compares with the old matrix, the second with the new local values.
TEST_F(WorldCacheTest, ReparentingKeepingTheWorldPoseLeavesItWhereItWas) {
    Tree t(game);
    const Mat4 before = t.leaf->transform().local_to_world();
    t.leaf->set_parent(t.other, true);
    expect_near(t.leaf->transform().local_to_world(), before);
    expect_near(t.leaf->transform().local_to_world(), fresh_world(*t.leaf));
}

// A sleeping body's pose is written back every step: the same pose must cost nothing.
TEST_F(WorldCacheTest, SettingTheValueItAlreadyHasChangesNothing) {
    Tree t(game);
    const Vec3 p{3, 4, 5};
    // The four raw numbers have a length of about 0.975 (the square root of 0.95), so they are
    // scaled to a unit quaternion before serving as a rotation.
    const Quat q = glm::normalize(Quat(0.9f, 0.1f, 0.3f, 0.2f));
    t.root->transform().set_pose(p, q);
    // Read after the first set_pose, which does change the pose; only the repeated writes below
    // must leave the number alone.
    const std::uint64_t version = t.leaf->transform().world_version();
    t.root->transform().set_pose(p, q);
    // The writes cover the root, the middle and the leaf, yet only the leaf's version is watched:
    // a needless change at any of the three levels would show up there.
    t.mid->transform().set_local_scale(t.mid->transform().local_scale());
    t.leaf->transform().set_local_position(t.leaf->transform().local_position());
    EXPECT_EQ(t.leaf->transform().world_version(), version);
}

TEST_F(WorldCacheTest, PhysicsMovingABodyMovesItsChildrensCachedPoses) {
    auto& crate = game.create_object("Crate");
    crate.add_component<BoxCollider>();
    // Without gravity the velocity set below is the only thing that drives the crate.
    crate.add_component<Rigidbody>().use_gravity = false;
    auto& lid = game.create_object("Lid", &crate);
    // The lid has neither collider nor body, so it can move only through its parent.
    lid.transform().set_local_position({0, 0.6f, 0});
    frames(1);
    const Vec3 start = lid.transform().position();  // cached now
    crate.get_component<Rigidbody>()->set_velocity({5, 0, 0});
    frames(10);
    // 5 units per second over 10 frames of 0.02 s is about 1 unit. Asking for more than half of
    // that proves the movement without depending on the exact step count.
    EXPECT_GT(lid.transform().position().x, start.x + 0.5f);
    expect_near(lid.transform().local_to_world(), fresh_world(lid));
}

// --- registries ------------------------------------------------------------------------

struct Tagged : Component {
    int n = 0;
};
// Gives a query for the base type a derived component to deal with; one object in the registry
// tests carries both kinds.
struct TaggedMore : Tagged {};

// find_objects_of_type as a walk over every object would answer it.
std::vector<Tagged*> walk_all(const Game& g, bool include_inactive) {
    // The result follows the game's object order and, within one object, the order get_components
    // gives. The tests compare whole vectors, so the registry must match this order as well as the
    // contents.
    std::vector<Tagged*> out;
    for (const auto& o : g.all_objects()) {
        // Objects waiting for destruction are left out even when inactive ones are wanted.
        // Activity is judged through the hierarchy, so a hidden parent hides its children. A
        // single component waiting for destruction isn't filtered here; that is left to
        // get_components.
        if (o->destroy_pending() || (!include_inactive && !o->active_in_hierarchy())) continue;
        for (Tagged* t : o->get_components<Tagged>()) out.push_back(t);
    }
    return out;
}

struct RegistryPath {
    const char* name;
    // Receives O0 to O4 in creation order. Cases may destroy some of them, so the test doesn't use
    // these pointers again after the change.
    std::function<void(Game&, std::vector<GameObject*>&)> change;
    bool run_frame;  // let the end of the frame apply it (destruction, a scene switch)
};
// Test output names the case.
void PrintTo(const RegistryPath& c, std::ostream* os) {
    *os << c.name;
}

class RegistryPaths : public WorldCacheTest, public ::testing::WithParamInterface<RegistryPath> {};

TEST_P(RegistryPaths, AnswersAsAWalkOverEveryObjectWould) {
    std::vector<GameObject*> objs;
    for (int i = 0; i < 5; ++i) {
        objs.push_back(&game.create_object("O" + std::to_string(i)));
        objs.back()->add_component<Tagged>().n = i;
    }
    // O3 now holds two matches, which makes six entries on five objects and lets a case remove one
    // component while its neighbour stays.
    objs[3]->add_component<TaggedMore>();
    (void)game.find_objects_of_type<Tagged>();  // the registry exists before the change
    GetParam().change(game, objs);
    // Cases that skip the frame are asked while a destruction is only pending; the others are
    // asked after it has been carried out.
    if (GetParam().run_frame) frames(1);
    // Both settings matter: hiding O2 must leave five entries without inactive objects but still
    // six with them.
    for (bool inactive : {false, true}) {
        EXPECT_EQ(game.find_objects_of_type<Tagged>(inactive), walk_all(game, inactive))
            << "include_inactive " << inactive;
        const auto all = walk_all(game, inactive);
        // The single-object query must agree with the front of the list, or give null when the
        // list is empty.
        EXPECT_EQ(game.find_object_of_type<Tagged>(inactive), all.empty() ? nullptr : all.front());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RegistryPaths,
    ::testing::Values(RegistryPath{"added_to_an_older_object",
                                   [](Game&, std::vector<GameObject*>& o) {
                                       // The newest component sits on an old object, so it belongs
                                       // between O1's first one and O2's. Appending it to the end
                                       // of a list would give the wrong order.
                                       o[1]->add_component<TaggedMore>();
                                   },
                                   false},
                      RegistryPath{"added_to_a_new_object",
                                   [](Game& g, std::vector<GameObject*>&) {
                                       g.create_object("New").add_component<Tagged>();
                                   },
                                   false},
                      RegistryPath{
                          "object_hidden",
                          [](Game&, std::vector<GameObject*>& o) { o[2]->set_active(false); },
                          false},
                      RegistryPath{"parent_hidden",
                                   [](Game&, std::vector<GameObject*>& o) {
                                       // O4's own active flag is never touched; it disappears only
                                       // because its new parent is hidden. Four entries stay
                                       // visible: one each on O1 and O2, and two on O3.
                                       o[4]->set_parent(o[0]);
                                       o[0]->set_active(false);
                                   },
                                   false},
                      RegistryPath{"component_destroyed_this_frame",
                                   [](Game& g, std::vector<GameObject*>& o) {
                                       // No frame follows, so the answer is checked while the
                                       // component is only marked. O3's plain Tagged must still be
                                       // found.
                                       g.destroy(*o[3]->get_component<TaggedMore>());
                                   },
                                   false},
                      RegistryPath{"component_destroyed",
                                   [](Game& g, std::vector<GameObject*>& o) {
                                       g.destroy(*o[3]->get_component<TaggedMore>());
                                   },
                                   true},
                      RegistryPath{"object_destroyed_this_frame",
                                   [](Game& g, std::vector<GameObject*>& o) { g.destroy(*o[1]); },
                                   false},
                      RegistryPath{"object_destroyed",
                                   [](Game& g, std::vector<GameObject*>& o) { g.destroy(*o[1]); },
                                   true},
                      RegistryPath{"scene_switch_with_a_survivor",
                                   [](Game& g, std::vector<GameObject*>& o) {
                                       // O2 is marked to survive the switch. "Late" is created
                                       // after the load is requested but before the frame that
                                       // applies it, so the registry has to treat it just as the
                                       // object list does.
                                       o[2]->dont_destroy_on_load();
                                       g.scenes().load("Other");
                                       g.create_object("Late").add_component<Tagged>();
                                   },
                                   true}),
    [](const ::testing::TestParamInfo<RegistryPath>& i) { return i.param.name; });

TEST_F(WorldCacheTest, RegistryForgetsAFreedComponentBeforeItsPlaceIsReused) {
    auto& a = game.create_object("A");
    auto& b = game.create_object("B");
    a.add_component<Tagged>();
    (void)game.find_objects_of_type<Tagged>();
    game.destroy(*a.get_component<Tagged>());
    // The frame carries out the destruction, so the component's memory is really released before
    // new ones are made.
    frames(1);
    // Several components of the same size make it likely that the allocator hands out the freed
    // address again. An old entry left for that address would then look valid but stand under A,
    // or appear twice.
    for (int i = 0; i < 3; ++i) b.add_component<Tagged>();
    EXPECT_EQ(game.find_objects_of_type<Tagged>(true), walk_all(game, true));
}

TEST_F(WorldCacheTest, RegistryAskedForLateFindsWhatWasThereAlready) {
    auto& a = game.create_object("A");
    auto& b = game.create_object("B");
    // The younger object gets its camera first, so the order of adding differs from the expected
    // order of objects. This is the first query for the type, so cameras added earlier have to be
    // picked up.
    b.add_component<Camera>();
    a.add_component<Camera>();  // an older object's component comes first
    EXPECT_EQ(game.find_objects_of_type<Camera>(),
              (std::vector<Camera*>{a.get_component<Camera>(), b.get_component<Camera>()}));
}

// --- physics -----------------------------------------------------------------------------

// A static box under Town/Block/Wall; what the world holds must follow every change.
class StaticColliderPaths : public WorldCacheTest,
                            public ::testing::WithParamInterface<ChangePath> {};

TEST_P(StaticColliderPaths, WorldColliderFollowsTheScene) {
    Tree t(game);
    auto& box = t.leaf->add_component<BoxCollider>();
    box.size = {1, 2, 3};
    // An off-centre box makes the collider's position depend on rotation and scale too: 0.5 along
    // Y becomes 1 unit along the leaf's up axis under Mid's scale of 2.
    box.center = {0, 0.5f, 0};
    // Lets the collider enter the physics world in its old state first, so the change has to
    // update something that already exists.
    frames(2);
    GetParam().change(t);
    frames(1);
    auto& world = PhysicsSystem::of(game).world();
    // An assertion rather than an expectation, because the lines below ask the world about this
    // very collider.
    ASSERT_TRUE(world.has_collider(box.collider_id()));
    const physics::Pose have = world.collider_world_pose(box.collider_id());
    // The w of 1 makes the translation count, so this is the box centre carried through the whole
    // chain, not just the leaf's origin.
    const Vec3 want = Vec3(fresh_world(*t.leaf) * Vec4(box.center.get(), 1.0f));
    EXPECT_NEAR(glm::distance(have.position, want), 0.0f, 1e-3f);
    EXPECT_GT(std::abs(glm::dot(have.rotation, fresh_rotation(*t.leaf))), 1.0f - 1e-5f);
    // The shape follows the scale up the tree: a ray along the box's own up axis onto its
    // centre meets its top face.
    const Vec3 half = glm::abs(box.size.get() * fresh_scale(*t.leaf)) * 0.5f;
    const Vec3 up = fresh_rotation(*t.leaf) * Vec3(0, 1, 0);
    auto hit = PhysicsSystem::of(game).raycast(want + up * 50.0f, -up, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &box);
    // For the unchanged tree, half the height is 2 * 2 * 0.5 = 2, so a ray starting 50 above the
    // centre hits after 48. With the size changed to {2, 4, 2} it hits after 46.
    EXPECT_NEAR(hit->distance, 50.0f - half.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StaticColliderPaths,
    ::testing::Values(ChangePath{"nothing", [](Tree&) {}},
                      ChangePath{"own_move",
                                 [](Tree& t) {
                                     t.leaf->transform().translate({4, 0, 0});
                                 }},
                      ChangePath{"parent_moves",
                                 [](Tree& t) {
                                     t.mid->transform().translate({0, 0, 7});
                                 }},
                      ChangePath{"grandparent_turns",
                                 [](Tree& t) {
                                     t.root->transform().set_euler_angles({0, 120, 0});
                                 }},
                      ChangePath{"parent_scales",
                                 [](Tree& t) {
                                     // The leaf turns only about X and the uneven factor is along
                                     // X, so the box's axes stay at right angles and it can still
                                     // be checked as a box.
                                     t.mid->transform().set_local_scale({3, 1, 1});
                                 }},
                      ChangePath{"reparented", [](Tree& t) { t.leaf->set_parent(t.other, false); }},
                      ChangePath{"parent_reparented",
                                 [](Tree& t) { t.mid->set_parent(t.other, true); }},
                      ChangePath{"size_changed",
                                 [](Tree& t) {
                                     // No transform changes here, so the world can't learn of the
                                     // new size from a pose version.
                                     t.leaf->get_component<BoxCollider>()->size = {2, 4, 2};
                                 }},
                      ChangePath{"center_changed",
                                 [](Tree& t) {
                                     t.leaf->get_component<BoxCollider>()->center = {0, 3, 0};
                                 }},
                      ChangePath{"moved_while_hidden",
                                 [](Tree& t) {
                                     // Hiding, moving and showing again happen without a frame in
                                     // between, so the next frame has to pick up the root's move
                                     // although the leaf is active again by then.
                                     t.mid->set_active(false);
                                     t.root->transform().translate({0, 0, -6});
                                     t.mid->set_active(true);
                                 }},
                      ChangePath{"moved_while_disabled",
                                 [](Tree& t) {
                                     auto* box = t.leaf->get_component<BoxCollider>();
                                     // Both an ancestor's pose and the box's own size change while
                                     // the collider is off; both must count once it is on again.
                                     // Half the height is then 1, so the ray hits after 49.
                                     box->set_enabled(false);
                                     t.mid->transform().translate({2, 0, 0});
                                     box->size = {1, 1, 1};
                                     box->set_enabled(true);
                                 }}),
    [](const ::testing::TestParamInfo<ChangePath>& i) { return i.param.name; });

TEST_F(WorldCacheTest, StaticColliderMovedUnderABodyRidesOnIt) {
    auto& wall = game.create_object("Wall");
    auto& box = wall.add_component<BoxCollider>();
    auto& cart = game.create_object("Cart");
    cart.transform().set_position({20, 0, 0});
    cart.add_component<Rigidbody>().use_gravity = false;
    frames(2);
    auto& world = PhysicsSystem::of(game).world();
    // An invalid body id is how a static collider shows: it belongs to no body.
    EXPECT_FALSE(world.collider_body(box.collider_id()).valid());
    // Keeping the local pose makes the wall jump from the origin to the cart at (20, 0, 0).
    wall.set_parent(&cart, false);
    frames(1);
    EXPECT_EQ(world.collider_body(box.collider_id()), cart.get_component<Rigidbody>()->body_id());
    // Taken off again, it stays where the cart left it, static.
    cart.get_component<Rigidbody>()->set_velocity({0, 0, 3});
    // At 3 units per second this carries cart and wall about 0.6 along Z, so a collider left at
    // its old place would fail the last check.
    frames(10);
    wall.set_parent(nullptr, true);
    frames(1);
    EXPECT_FALSE(world.collider_body(box.collider_id()).valid());
    EXPECT_NEAR(glm::distance(world.collider_world_pose(box.collider_id()).position,
                              wall.transform().position()),
                0.0f, 1e-3f);
}

TEST_F(WorldCacheTest, TriggerSwitchedToSolidIsASolidInTheWorld) {
    auto& zone = game.create_object("Zone");
    auto& box = zone.add_component<BoxCollider>();
    box.is_trigger = true;
    frames(1);
    // The ray runs from y = 5 to y = -5 straight through the zone's centre, so it finds nothing
    // only because the box is still a trigger.
    EXPECT_FALSE(PhysicsSystem::of(game).raycast({0, 5, 0}, {0, -1, 0}, 10));
    box.is_trigger = false;
    frames(1);
    EXPECT_TRUE(PhysicsSystem::of(game).raycast({0, 5, 0}, {0, -1, 0}, 10));
}

TEST_F(WorldCacheTest, BoxIn2DFollowsItsParent) {
    auto& panel = game.create_object("Panel");
    auto& bar = game.create_object("Bar", &panel);
    auto& box = bar.add_component<BoxCollider2D>();
    frames(1);
    auto& sys = PhysicsSystem::of(game);
    EXPECT_TRUE(sys.raycast2d({0, -5}, {0, 1}, 10));
    panel.transform().set_position({10, 0, 0});
    // No frame runs after the move, so the 2D query itself has to reflect the parent's new place;
    // the old one must already be empty.
    EXPECT_FALSE(sys.raycast2d({0, -5}, {0, 1}, 10));
    EXPECT_TRUE(sys.raycast2d({10, -5}, {0, 1}, 10));
    box.size = {1, 30};
    // A height of 30 puts the lower edge at y = -15, which is 5 above the ray's start at y = -20.
    // The new size counts without a frame, too.
    EXPECT_NEAR(sys.raycast2d({10, -20}, {0, 1}, 30)->distance, 5.0f, 1e-3f);
}

// --- leaving objects behind ----------------------------------------------------------------

// Moves its own, dying object under a living one while it goes.
struct Runaway : Component {
    Ref<GameObject> to;
    // Runs while the object is being destroyed, so the new parent gains a child that is about to
    // vanish.
    void on_destroy() override { game_object().set_parent(to.get(), false); }
};

TEST_F(WorldCacheTest, ALivingParentLosesExactlyItsDestroyedChildren) {
    auto& shelf = game.create_object("Shelf");
    std::vector<GameObject*> items;
    for (int i = 0; i < 6; ++i) items.push_back(&game.create_object("Item", &shelf));
    auto& keeper = game.create_object("Keeper");
    auto& runner = game.create_object("Runner");
    runner.add_component<Runaway>().to = &keeper;
    // One child goes from between survivors and two neighbours go from the end, so removing
    // several from one list must neither skip an entry nor disturb the order of the rest.
    game.destroy(*items[1]);
    game.destroy(*items[4]);
    game.destroy(*items[5]);
    game.destroy(runner);
    frames(1);
    EXPECT_EQ(shelf.children(), (GameObject::ChildList{items[0], items[2], items[3]}));
    // The runner joined the keeper only while dying, so its removal has to look at the parent it
    // has by then, not the one it had when destroy was called.
    EXPECT_TRUE(keeper.children().empty());
    EXPECT_EQ(game.find_any("Runner"), nullptr);
}

}  // namespace
}  // namespace mr
