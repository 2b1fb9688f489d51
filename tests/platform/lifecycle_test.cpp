// Component lifecycle, activation, destruction and weak references.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/game.h"

namespace mr {
namespace {

// Runs a real Game frame by frame and checks which callbacks its components get, in what order and
// how often. The fixture boots an empty scene, so the objects in the game are those a test makes.
// Recorder components append to the fixture's journal, which tests compare with an expected list
// or clear after set-up frames. Creation callbacks and requested destruction do not happen at the
// call itself but wait for game.flush or game.frame, so a test runs one before it looks.
constexpr double kFrame = 1.0 / 60.0;

// Writes every callback it receives into a shared journal as "name:callback".
class Recorder : public Component {
public:
    // Not owned. While it is null, note() records nothing.
    std::vector<std::string>* journal = nullptr;
    std::string name;
    void note(const char* what) {
        if (journal) journal->push_back(name + ":" + what);
    }
    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void fixed_update() override { note("fixed"); }
    void late_update() override { note("late"); }
    void on_gui() override { note("gui"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    LifecycleTest() : game(make_config()) {
        game.scenes().registry().add("Empty", [](Game&) {});
        game.boot("Empty");
    }
    // Static, so it can run while the members are still being built; the test of shared values
    // makes its second Game with it too.
    static GameConfig make_config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    // Journal and name are filled in after add_component returns. That is early enough because
    // awake waits for the next flush or frame; run inside add_component, it would find no journal
    // and go unrecorded.
    Recorder& add(GameObject& o, std::string name) {
        auto& r = o.add_component<Recorder>();
        r.journal = &journal;
        r.name = std::move(name);
        return r;
    }
    Game game;
    std::vector<std::string> journal;
};

TEST_F(LifecycleTest, FirstFrameRunsCallbacksInTheUsualOrder) {
    GameObject& o = game.create_object("A");
    add(o, "a");
    game.flush();  // outside a frame: creation callbacks come at the next flush point
    // One fixed step is as long as the frame, so this frame is expected to hold exactly one
    // "fixed" entry.
    game.time().set_fixed_delta_time(static_cast<float>(kFrame));
    game.frame(kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:fixed",
                                                 "a:update", "a:late", "a:gui"}));
}

// Component 2 is made between 1 and 3 but sits on another object. Going object by object would
// give 1, 3, 2; the expected 1, 2, 3 shows that the order follows the components' creation.
TEST_F(LifecycleTest, FrameCallbacksFollowCreationOrder) {
    GameObject& o = game.create_object("A");
    add(o, "1");
    add(game.create_object("B"), "2");
    add(o, "3");
    game.frame(kFrame);
    journal.clear();
    game.frame(kFrame);
    std::vector<std::string> updates;
    for (auto& j : journal)
        if (j.ends_with(":update")) updates.push_back(j);
    EXPECT_EQ(updates, (std::vector<std::string>{"1:update", "2:update", "3:update"}));
}

// Both are switched off before their first callback. A disabled component on an active object
// still awakes but is not enabled; one under an inactive parent does not even awake. Two frames
// therefore leave a single entry.
TEST_F(LifecycleTest, InactiveObjectsAndDisabledComponentsGetNoFrameCallbacks) {
    GameObject& parent = game.create_object("Parent");
    GameObject& child = game.create_object("Child", &parent);
    add(child, "child");
    Recorder& off = add(game.create_object("Other"), "off");
    off.set_enabled(false);
    parent.set_active(false);
    game.frame(kFrame);
    game.frame(kFrame);
    EXPECT_EQ(journal, std::vector<std::string>{"off:awake"});
    EXPECT_FALSE(child.active_in_hierarchy());
    // Switching off the parent leaves the child's own flag alone.
    EXPECT_TRUE(child.active_self());

    journal.clear();
    parent.set_active(true);
    game.frame(kFrame);
    // Awoken on first activation, then enabled, started next frame.
    EXPECT_EQ(journal.front(), "child:awake");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "child:enable"), journal.end());
}

TEST_F(LifecycleTest, ComponentCreatedDuringAFrameStartsOnTheNextOne) {
    struct Spawner : Component {
        std::vector<std::string>* journal;
        bool spawned = false;
        void update() override {
            if (spawned) return;
            spawned = true;
            auto& r = game().create_object("Late").add_component<Recorder>();
            r.journal = journal;
            r.name = "late";
        }
    };
    auto& s = game.create_object("Spawner").add_component<Spawner>();
    s.journal = &journal;
    game.frame(kFrame);  // Spawner starts
    game.frame(kFrame);  // Spawner creates "late" during update
    // Awake and enable come in the frame that made the object, after update() has set the journal
    // and name; start waits for the next frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"late:awake", "late:enable"}));
    journal.clear();
    game.frame(kFrame);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "late:start");
}

TEST_F(LifecycleTest, DestructionHappensAtTheEndOfTheFrameAndRefsThenReadMissing) {
    struct Killer : Component {
        Ref<GameObject> victim;
        bool seen_alive_after_destroy = false;
        void update() override {
            if (GameObject* v = victim.get()) {
                game().destroy(*v);
                // destroy() is only a request here: the reference still resolves until the end of
                // this frame.
                seen_alive_after_destroy = victim.get() != nullptr;
            }
        }
    };
    GameObject& victim = game.create_object("Victim");
    GameObject& child = game.create_object("VictimChild", &victim);
    add(child, "child");
    Ref<GameObject> vref = &victim;
    Ref<GameObject> cref = &child;
    auto& k = game.create_object("Killer").add_component<Killer>();
    k.victim = &victim;
    game.frame(kFrame);
    game.frame(kFrame);
    EXPECT_TRUE(k.seen_alive_after_destroy);
    EXPECT_FALSE(vref);
    // Only the parent was destroyed by name; the child goes with it.
    EXPECT_FALSE(cref);
    EXPECT_EQ(game.find_any("Victim"), nullptr);
    EXPECT_EQ(journal.back(), "child:destroy");
}

// What a dying component's callbacks may do to the objects around it.
TEST_F(LifecycleTest, DestroyCallbacksMayAddComponentsAndChildrenToTheDyingObject) {
    struct Busy : Component {
        void on_destroy() override {
            // Makes the object's set of components grow while its destroy callbacks are running;
            // "after" must still get its own.
            for (int i = 0; i < 8; ++i) game_object().add_component<Component>();
            game().create_object("Debris", &game_object());
        }
    };
    GameObject& o = game.create_object("O");
    o.add_component<Busy>();
    add(o, "after");  // walked after the components Busy adds
    game.frame(kFrame);
    game.destroy(o);
    game.frame(kFrame);
    EXPECT_EQ(journal.back(), "after:destroy");
    // Made under a dying object, the debris goes with it rather than keep a freed parent.
    EXPECT_EQ(game.find_any("Debris"), nullptr);
    EXPECT_EQ(game.all_objects().size(), 0u);
}

TEST_F(LifecycleTest, DestroyCallbacksRunOnceHoweverTheDestructionIsAsked) {
    struct SelfKill : Component {
        // Asks for the whole object while one of its components is already being destroyed.
        void on_destroy() override { game().destroy(game_object()); }
    };
    GameObject& parent = game.create_object("Parent");
    GameObject& child = game.create_object("Child", &parent);
    add(child, "child");
    GameObject& lone = game.create_object("Lone");
    SelfKill& killer = lone.add_component<SelfKill>();
    add(lone, "lone");
    game.frame(kFrame);
    journal.clear();
    game.destroy(child);
    game.destroy(parent);  // the child again, through its parent
    game.destroy(killer);  // whose on_destroy then destroys its whole object
    game.frame(kFrame);
    // A second frame leaves time for the request raised inside on_destroy, and for a repeated
    // callback to show up in the counts.
    game.frame(kFrame);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "child:destroy"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "lone:destroy"), 1);
    EXPECT_EQ(game.all_objects().size(), 0u);
}

TEST_F(LifecycleTest, ComponentCreatedWhileDestroyingStartsOnTheNextFrame) {
    struct Maker : Component {
        // Must outlive the Maker's object, since on_destroy adds a component to it.
        GameObject* keep = nullptr;
        void on_destroy() override {
            auto& r = keep->add_component<Recorder>();
            r.journal = journal;
            r.name = "made";
        }
        std::vector<std::string>* journal = nullptr;
    };
    GameObject& keep = game.create_object("Keep");
    GameObject& o = game.create_object("O");
    auto& m = o.add_component<Maker>();
    m.keep = &keep;
    m.journal = &journal;
    game.frame(kFrame);
    game.destroy(o);
    game.frame(kFrame);
    // The frame that destroys o also runs awake and enable for the new component, but not start.
    EXPECT_EQ(journal, (std::vector<std::string>{"made:awake", "made:enable"}));
    game.frame(kFrame);
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[2], "made:start");
}

TEST_F(LifecycleTest, ReusedSlotDoesNotRevivesAnOldReference) {
    GameObject& a = game.create_object("A");
    Ref<GameObject> old = &a;
    game.destroy(a);
    game.frame(kFrame);
    GameObject& b = game.create_object("B");
    // Still empty after B was created, even if B took over A's storage.
    EXPECT_FALSE(old);
    EXPECT_EQ(Ref<GameObject>(&b).get(), &b);
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPose) {
    GameObject& p = game.create_object("P");
    p.transform().set_position({10, 0, 0});
    p.transform().set_euler_angles({0, 90, 0});
    p.transform().set_local_scale({2, 2, 2});
    GameObject& c = game.create_object("C");
    c.transform().set_position({10, 0, 5});
    // The flag keeps the world pose, so the local one has to change. P turns local -X into world
    // +Z and doubles lengths, so the offset of 5 along +Z becomes local (-2.5, 0, 0), and the
    // local scale becomes 0.5, since 0.5 * 2 = 1.
    c.set_parent(&p, true);
    EXPECT_NEAR(glm::distance(c.transform().position(), Vec3(10, 0, 5)), 0.0f, 1e-4f);
    EXPECT_NEAR(c.transform().lossy_scale().x, 1.0f, 1e-5f);
    // +Z of a parent turned 90 degrees about Y points along +X.
    EXPECT_NEAR(glm::distance(p.transform().forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
    c.set_parent(nullptr, true);
    EXPECT_NEAR(glm::distance(c.transform().position(), Vec3(10, 0, 5)), 0.0f, 1e-4f);
}

TEST_F(LifecycleTest, LookUpsByNameTagTypeAndPath) {
    GameObject& root = game.create_object("Root");
    GameObject& mid = game.create_object("Mid", &root);
    GameObject& leaf = game.create_object("Leaf", &mid);
    leaf.set_tag("Player");
    add(leaf, "leaf");
    GameObject& hidden = game.create_object("Hidden");
    hidden.set_active(false);
    EXPECT_EQ(game.find("Leaf"), &leaf);
    EXPECT_EQ(game.find("Root/Mid/Leaf"), &leaf);
    // find passes over inactive objects, find_any does not.
    EXPECT_EQ(game.find("Hidden"), nullptr);
    EXPECT_EQ(game.find_any("Hidden"), &hidden);
    EXPECT_EQ(game.find_with_tag("Player"), &leaf);
    EXPECT_EQ(leaf.root(), &root);
    EXPECT_NE(root.get_component_in_children<Recorder>(), nullptr);
    mid.set_active(false);
    // The leaf carries the only Recorder and counts as inactive because of mid above it; passing
    // true includes inactive objects.
    EXPECT_EQ(root.get_component_in_children<Recorder>(), nullptr);
    EXPECT_NE(root.get_component_in_children<Recorder>(true), nullptr);
}

TEST_F(LifecycleTest, MessagesReachEveryComponentThatHandlesTheName) {
    struct Handler : Component {
        int calls = 0;
        std::string last;
        Handler() {
            // Bound per instance: the lambda captures this, so each Handler counts its own calls.
            bind("EnterIntoBus", [this](const Value& v) {
                ++calls;
                last = value_text(v);
            });
        }
    };
    GameObject& o = game.create_object("Child");
    auto& h1 = o.add_component<Handler>();
    auto& h2 = o.add_component<Handler>();
    // Binds no handler. The message passes it by, and send_message still returns true because the
    // two others took it.
    add(o, "plain");
    EXPECT_TRUE(o.send_message("EnterIntoBus", std::string("seat1")));
    EXPECT_FALSE(o.send_message("NoSuchMessage"));
    EXPECT_EQ(h1.calls, 1);
    EXPECT_EQ(h2.calls, 1);
    EXPECT_EQ(h2.last, "seat1");
}

TEST_F(LifecycleTest, SharedValuesBelongToOneGame) {
    struct Counter {
        int value = 0;
    };
    game.shared<Counter>().value = 5;
    Game other(make_config());
    // A Game that has not set its Counter reads the default 0, while the first one keeps its 5.
    EXPECT_EQ(other.shared<Counter>().value, 0);
    EXPECT_EQ(game.shared<Counter>().value, 5);
}

}  // namespace
}  // namespace mr
