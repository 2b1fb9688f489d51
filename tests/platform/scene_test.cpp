// Scenes by name: plain switches, background loads, survivors and unknown names.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/component_types.h"
#include "platform/game.h"

namespace mr {
namespace {

// One simulated second takes sixty of these steps, so frames(30) moves the game on by half a
// second.
constexpr double kFrame = 1.0 / 60.0;

// Counts its own destruction through a pointer to a counter outside the component, which can still
// be read once the component is gone. A null pointer means that nobody is counting.
struct Marker : Component {
    int* destroyed = nullptr;
    void on_destroy() override {
        if (destroyed) ++*destroyed;
    }
};

class SceneTest : public ::testing::Test {
protected:
    // The order of registration matters: "Splash" is added first and so gets build index 0, the
    // scene that boot() without a name starts in. The object counts differ, so 3 destroyed markers
    // mean that one Splash was released.
    SceneTest() : game(config()) {
        auto& reg = game.scenes().registry();
        reg.add("Splash", [this](Game& g) { build(g, "SplashThing", 3); });
        reg.add("SelectLanguage", [this](Game& g) { build(g, "LanguageThing", 2); });
        reg.add("Menu", [this](Game& g) { build(g, "MenuThing", 2000); });
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    void build(Game& g, const std::string& name, int count) {
        for (int i = 0; i < count; ++i)
            g.create_object(name).add_component<Marker>().destroyed = &destroyed;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game.frame(kFrame);
    }
    Game game;
    int destroyed = 0;
};

TEST_F(SceneTest, BootStartsAtBuildIndexZero) {
    ASSERT_TRUE(game.boot());
    EXPECT_EQ(game.scenes().active_scene_name(), "Splash");
    EXPECT_EQ(game.scenes().active_build_index(), 0);
}

TEST_F(SceneTest, PlainSwitchHappensAtTheEndOfTheFrame) {
    game.boot();
    ASSERT_TRUE(game.scenes().load("Menu"));
    // load() has accepted the request but switched nothing yet, so code that runs later in the
    // same frame still works on the old scene.
    EXPECT_EQ(game.scenes().active_scene_name(), "Splash");
    frames(1);
    EXPECT_EQ(game.scenes().active_scene_name(), "Menu");
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(game.find("SplashThing"), nullptr);
}

TEST_F(SceneTest, NamesMatchWithoutRegardToLetterCase) {
    game.boot();
    for (const char* name : {"selectlanguage", "Selectlanguage", "SELECTLANGUAGE"}) {
        ASSERT_TRUE(game.scenes().load(name)) << name;
        frames(1);
        // The active name comes back in its registered spelling, not in that of the request. From
        // the second round on the request names the scene that is already active, and load()
        // accepts that too.
        EXPECT_EQ(game.scenes().active_scene_name(), "SelectLanguage");
    }
}

TEST_F(SceneTest, UnknownNameIsLoggedAndTheSceneGoesOn) {
    game.boot("Menu");
    // Both ways of loading refuse an unknown name at the call itself, load() with false and
    // load_async() with null, and leave nothing pending for the frames that follow.
    EXPECT_FALSE(game.scenes().load("DriverScene"));
    EXPECT_EQ(game.scenes().load_async("DriverScene"), nullptr);
    frames(2);
    EXPECT_EQ(game.scenes().active_scene_name(), "Menu");
    EXPECT_TRUE(
        game.log().contains("Scene \"DriverScene\" is not in the scene list; staying in \"Menu\""));
    EXPECT_EQ(destroyed, 0);
}

TEST_F(SceneTest, BackgroundLoadWaitsForActivation) {
    game.boot();
    game.scenes().set_background_load_frames(5);
    auto load = game.scenes().load_async("SelectLanguage");
    ASSERT_TRUE(load);
    // Must be cleared before the load is ready, since a load that is ready and allowed to activate
    // switches by itself.
    load->allow_scene_activation = false;
    // Thirty frames are far more than the five the load takes, so the withheld permission alone
    // keeps Splash active. Progress stops at 0.9 meanwhile; the last tenth belongs to the switch.
    frames(30);
    EXPECT_EQ(game.scenes().active_scene_name(), "Splash");
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->is_done());
    load->allow_scene_activation = true;
    frames(1);
    EXPECT_EQ(game.scenes().active_scene_name(), "SelectLanguage");
    EXPECT_TRUE(load->is_done());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
}

TEST_F(SceneTest, ActivationAllowedEarlySwitchesWhenTheLoadIsReady) {
    game.boot();
    game.scenes().set_background_load_frames(4);
    auto load = game.scenes().load_async("Menu");
    frames(3);
    EXPECT_EQ(game.scenes().active_scene_name(), "Splash");
    frames(1);
    EXPECT_EQ(game.scenes().active_scene_name(), "Menu");
}

TEST_F(SceneTest, PlainSwitchWinsOverABackgroundLoadAskedForLaterInTheFrame) {
    game.boot();
    ASSERT_TRUE(game.scenes().load("Menu"));
    auto later = game.scenes().load_async("SelectLanguage");
    // The plain switch at the end of this frame cancels the background load. The five further
    // frames show that the cancelled load does not come back and replace Menu.
    frames(1);
    EXPECT_EQ(game.scenes().active_scene_name(), "Menu");
    EXPECT_TRUE(later->cancelled());
    frames(5);
    EXPECT_EQ(game.scenes().active_scene_name(), "Menu");
}

TEST_F(SceneTest, SurvivorsOutliveSwitchesAndTheRestIsReleased) {
    game.boot();
    GameObject& service = game.create_object("PluginManager");
    GameObject& handler = game.create_object("Handler", &service);
    service.dont_destroy_on_load();
    // A Ref turns empty when its object is destroyed, so `keep` still being set shows that this
    // very object lived on, not a new one of the same name.
    Ref<GameObject> keep = &handler;
    for (const char* s : {"Menu", "SelectLanguage", "Menu"}) {
        game.scenes().load(s);
        frames(1);
    }
    EXPECT_TRUE(keep);
    EXPECT_EQ(game.find("PluginManager/Handler"), &handler);
    // The last scene is Menu with 2000 objects, plus the service and its handler. Anything left
    // from an earlier scene would raise the sum.
    EXPECT_EQ(game.all_objects().size(), 2000u + 2u);
}

TEST_F(SceneTest, SurvivorMadeInTheSwitchFrameStartsAndKeepsItsRequests) {
    struct Counter : Component {
        int starts = 0, updates = 0;
        void start() override { ++starts; }
        void update() override { ++updates; }
    };
    struct Switcher : Component {
        Ref<GameObject>* fader = nullptr;
        // Creates the survivor and asks for the switch within one update, so the fader is brand
        // new when its scene is released. The test's own `fader` variable is the guard: while it
        // is set, an update does nothing.
        void update() override {
            if (*fader) return;
            GameObject& f = game().create_object("Fader");
            f.dont_destroy_on_load();
            f.add_component<Counter>();
            game().destroy(f, 0.5);  // fades out over the next scene's first half second
            *fader = &f;
            game().scenes().load("Menu");
        }
    };
    game.boot();
    Ref<GameObject> fader;
    game.create_object("Switcher").add_component<Switcher>().fader = &fader;
    frames(2);
    ASSERT_EQ(game.scenes().active_scene_name(), "Menu");
    ASSERT_TRUE(fader);
    frames(3);
    EXPECT_EQ(fader->get_component<Counter>()->starts, 1);
    EXPECT_GT(fader->get_component<Counter>()->updates, 0);
    // The destroy request was made before the switch with a delay of 0.5 s, or 30 frames. These 30
    // and the frames already run go past that point, so the request must have outlived the scene
    // change.
    frames(30);
    EXPECT_FALSE(fader);
}

TEST_F(SceneTest, ObjectsMadeWhileTheSceneIsReleasedGoWithIt) {
    struct Spawner : Component {
        void on_destroy() override { game().create_object("Ghost"); }
    };
    game.boot();
    game.create_object("S").add_component<Spawner>();
    frames(1);
    game.scenes().load("SelectLanguage");
    frames(1);
    EXPECT_EQ(game.find_any("Ghost"), nullptr);
    EXPECT_EQ(game.all_objects().size(), 2u);
}

TEST_F(SceneTest, ThousandSwitchesReleaseEverything) {
    game.boot();
    for (int i = 0; i < 1000; ++i) {
        // Round 0 asks for SelectLanguage and so leaves the Splash that boot() loaded; after that
        // each request names the other scene. Round 999 ends in Splash with 3 objects and 3
        // markers.
        game.scenes().load(i % 2 ? "Splash" : "SelectLanguage");
        frames(1);
    }
    EXPECT_LE(game.all_objects().size(), 3u);
    EXPECT_LE(game.objects().size(), 6u);  // objects + their components
    // The boot counts as a switch too: 1 + 1000.
    EXPECT_EQ(game.scenes().switch_count(), 1001u);
}

TEST_F(SceneTest, SceneFileBuildsObjectsComponentsAndReferences) {
    struct Holder : Component {
        Ref<GameObject> panel;
        Ref<Label> caption;
        std::vector<Ref<GameObject>> marks;
        int number = 0;
        void load(FieldReader& r) {
            // The file names its targets by path ("Root/Panel") or by bare name ("Title"). They
            // are children of Root, listed after Root's own components, so a reference can be
            // filled only once those objects exist.
            r.ref("panel", panel);
            r.ref("caption", caption);
            r.refs("marks", marks);
            r.read("number", number);
        }
    };
    game.component_types().add<Holder>("Holder");
    const auto doc = nlohmann::json::parse(R"({
      "objects": [
        { "name": "Root", "components": [ { "type": "Holder", "panel": "Root/Panel",
            "caption": "Title", "marks": ["A", "B"], "number": 7 } ],
          "children": [
            { "name": "Panel", "active": false, "children": [ { "name": "A" } ] },
            { "name": "Title", "position": [0, 300, 0],
              "components": [ { "type": "Label", "text": "Settings", "font_size": 55 } ] },
            { "name": "B" } ] },
        { "name": "Broken", "components": [ { "type": "NoSuchType" }, { "type": "Label", "font_size": "big" } ] }
      ] })");
    // The builder holds `doc` by reference, so the document has to stay alive until the boot below
    // has run it.
    game.scenes().registry().add("FromFile",
                                 [&](Game& g) { SceneFileLoader(g).load(doc, "test"); });
    game.boot("FromFile");
    auto* h = game.find("Root")->get_component<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->number, 7);
    EXPECT_EQ(h->panel.get(), game.find_any("Panel"));
    EXPECT_FALSE(h->panel->active_self());
    ASSERT_TRUE(h->caption);
    EXPECT_EQ(h->caption->text, "Settings");
    EXPECT_EQ(h->caption->font_size, 55);
    ASSERT_EQ(h->marks.size(), 2u);
    EXPECT_TRUE(h->marks[0] && h->marks[1]);
    EXPECT_TRUE(game.log().contains("Unknown component type \"NoSuchType\""));
    EXPECT_TRUE(game.log().contains("field \"font_size\""));
}

// One wrongly typed value is reported and skipped; everything after it is still built.
TEST_F(SceneTest, ABadValueInASceneFileSpoilsOnlyItself) {
    struct Sized : Component {
        // The defaults 3 and 2 appear in none of the faulty entries, so finding them afterwards
        // shows that a bad value left its field alone.
        int count = 3;
        float width = 2;
        void load(FieldReader& r) {
            r.read("count", count);
            r.read("width", width);
        }
    };
    struct Throws : Component {
        // at() throws when the key is missing. The exception must end as a log line that names the
        // component, not stop the scene.
        void load(FieldReader& r) { (void)r.raw().at("required").get<int>(); }
    };
    game.component_types().add<Sized>("Sized");
    game.component_types().add<Throws>("Throws");
    struct Case {
        const char* object;  // an object entry that carries one fault
        const char* logged;
    };
    // The numbers each break one limit: 1e39 is a valid double but exceeds the largest float,
    // about 3.4e38; 1e20 does not fit even a 64-bit integer; 1.5 has a fraction.
    const Case cases[] = {
        {R"({"name": 7})", R"(an object's "name" is not a text)"},
        {R"({"name": "P", "position": "here"})", R"(field "position": expected [x, y, z])"},
        {R"({"name": "P", "rotation": [1, "x", 3]})", R"(field "rotation")"},
        {R"({"name": "P", "scale": [1e39, 1, 1]})", R"(field "scale")"},
        {R"({"name": "P", "active": "yes"})", R"(field "active": expected true or false)"},
        {R"({"name": "P", "children": {"name": "C"}})", R"(field "children": expected a list)"},
        {R"({"name": "P", "components": [{"type": "Sized", "enabled": "no"}]})",
         R"(field "enabled")"},
        {R"({"name": "P", "components": [{"type": "Sized", "count": 1e20}]})",
         R"(field "count": expected a whole number)"},
        {R"({"name": "P", "components": [{"type": "Sized", "count": 1.5}]})",
         R"(field "count": expected a whole number)"},
        {R"({"name": "P", "components": [{"type": "Sized", "width": 1e39}]})",
         R"(field "width": expected a finite number)"},
        {R"({"name": "P", "components": [{"type": "Throws"}]})", R"(component "Throws")"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string scene = "Case" + std::to_string(i++);
        // "After" stands behind the faulty object in the same list, so it exists with count 5 only
        // if loading went on past the fault.
        const auto doc = nlohmann::json::parse(std::string(R"({"objects": [)") + c.object +
                                               R"(, {"name": "After", "components": [
                                                   {"type": "Sized", "count": 5}]}]})");
        // Copies `doc`, because the builder stays registered after this round's document is gone.
        game.scenes().registry().add(scene,
                                     [doc](Game& g) { SceneFileLoader(g).load(doc, "case"); });
        ASSERT_TRUE(game.boot(scene));
        GameObject* after = game.find("After");
        ASSERT_NE(after, nullptr) << c.object;
        EXPECT_EQ(after->get_component<Sized>()->count, 5) << c.object;
        EXPECT_TRUE(game.log().contains(c.logged)) << c.object;
        // Not all cases leave a "P" with a Sized on it: the first has a bad name and the last uses
        // Throws. The checks therefore apply only where the object and component exist.
        if (GameObject* p = game.find_any("P")) {
            EXPECT_TRUE(std::isfinite(p->transform().local_scale().x)) << c.object;
            if (auto* sized = p->get_component<Sized>()) {
                EXPECT_EQ(sized->count, 3) << c.object;  // the default stays
                EXPECT_EQ(sized->width, 2.0f) << c.object;
            }
        }
    }
}

TEST_F(SceneTest, ObjectsNestedTooDeeplyAreLeftOut) {
    nlohmann::json leaf = {{"name", "Leaf"}};
    // Each round wraps the previous value in one more parent, so "Leaf" ends up 200 levels down.
    // The JSON library reads a braced list as an object only if its elements are pairs that begin
    // with a string; {leaf} thus becomes a one-element array.
    for (int i = 0; i < 200; ++i) leaf = {{"name", "N"}, {"children", {leaf}}};
    const auto doc = nlohmann::json{{"objects", {leaf, {{"name", "After"}}}}};
    game.scenes().registry().add("Deep", [&](Game& g) { SceneFileLoader(g).load(doc, "deep"); });
    ASSERT_TRUE(game.boot("Deep"));
    EXPECT_NE(game.find("After"), nullptr);
    EXPECT_EQ(game.find_any("Leaf"), nullptr);
    EXPECT_TRUE(game.log().contains("nested deeper than"));
}

TEST_F(SceneTest, BrokenSceneFileIsLoggedAndBuildsNothing) {
    game.scenes().registry().add(
        "Bad", [](Game& g) { SceneFileLoader(g).load_file("scenes/no_such_file.json"); });
    game.boot("Bad");
    // A scene file that cannot be opened does not undo the switch: the scene becomes active, just
    // without objects.
    EXPECT_EQ(game.scenes().active_scene_name(), "Bad");
    EXPECT_TRUE(game.all_objects().empty());
    EXPECT_TRUE(game.log().contains("could not be opened"));
}

}  // namespace
}  // namespace mr
