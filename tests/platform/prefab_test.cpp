// Prefabs in scene files: instances with their own name, transform and changes by path,
// nesting, references inside instances, broken instances, and the per-game cache.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/render_components.h"

namespace mr {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Has one field of each kind an override can meet: a plain value, a reference to an object, and
// free JSON with levels of its own.
struct Holder : Component {
    int count = 3;
    Ref<GameObject> panel;
    json nested;
    void load(FieldReader& r) {
        r.read("count", count);
        r.ref("panel", panel);
        // Kept as raw JSON, so a test can compare the whole value after overrides have reached
        // into it.
        if (r.has("nested")) nested = r.raw()["nested"];
    }
};

// A game whose asset folder holds the prefab files a test writes.
class PrefabTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running side by side out of each
    // other's files. Tests within one process use the same name in turn, each removing the folder
    // at its end.
    PrefabTest()
        : dir(fs::temp_directory_path() / ("mr-prefab-test-" + std::to_string(::getpid()))) {
        fs::create_directories(dir / "p");
        // config() hands over `dir`, so `dir` must already be set. It is, being declared before
        // `game` and filled in the initializer list.
        game = std::make_unique<Game>(config());
        // Belongs to this one game. A test that replaces `game` has to register the type again
        // before it builds a scene with a Holder.
        game->component_types().add<Holder>("Holder");
        // The box: a holder on the root, a lid with a mesh, a side with a label, a panel.
        write("p/box.json", R"({"objects": [{"name": "Box", "tag": "Crate",
            "components": [{"type": "Holder", "count": 3, "panel": "Panel",
                            "nested": {"a": 1, "b": 2}}],
            "children": [
              {"name": "Lid", "position": [0, 1, 0],
               "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0, 0, 1]}]},
              {"name": "Side", "components": [{"type": "Label", "text": "side"},
                                              {"type": "Label", "text": "second"}]},
              {"name": "Panel"}]}]})");
    }
    ~PrefabTest() override { fs::remove_all(dir); }
    GameConfig config() const {
        GameConfig c;
        c.echo_log = false;
        c.asset_dir = dir;
        return c;
    }
    // Replaces a file of the same name. The stream is a temporary and closes at the end of the
    // statement, so the text is on disk before a scene reads it. Only the subfolder "p" exists for
    // it.
    void write(const std::string& file, const std::string& text) {
        std::ofstream(dir / file) << text;
    }
    // Builds a scene of `objects` (a JSON list) and starts it.
    void build(const std::string& objects) {
        // `objects` must be a complete JSON list; malformed text throws here, before any scene is
        // registered.
        const json doc = json::parse(R"({"objects": )" + objects + "}");
        // Each call registers a new scene name, S1, S2 and so on, so one test can build several.
        // The document is captured by copy because the registered function outlives this call.
        // "level" is the name under which the scene appears in logged messages.
        game->scenes().registry().add("S" + std::to_string(++scenes),
                                      [doc](Game& g) { SceneFileLoader(g).load(doc, "level"); });
        // A failed ASSERT returns from build() only; the calling test carries on.
        ASSERT_TRUE(game->boot("S" + std::to_string(scenes)));
    }
    // Covers everything logged since the current game was created, not just the last scene.
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& l : game->log().lines())
            if (l.level == LogLevel::error) out.push_back(l.text);
        return out;
    }

    fs::path dir;
    std::unique_ptr<Game> game;
    int scenes = 0;
};

TEST_F(PrefabTest, AnInstanceTakesItsNameTransformAndChangesByPath) {
    // A path walks from the instance's root through child names to a component type and then its
    // fields. Label[1] counts from 0 and means the second label. "Holder/nested/c/d" names a level
    // the prefab does not have, which is to be created.
    build(R"([{"prefab": "p/box.json", "name": "Crate1", "position": [5, 0, 2],
               "rotation": [0, 90, 0], "active": false,
               "overrides": {"Holder/count": 7, "Holder/nested/b": 5, "Holder/nested/c/d": 6,
                             "Lid/MeshRenderer/color": [0, 1, 0, 1], "Lid/position": [0, 2, 0],
                             "Side/Label[1]/text": "changed", "Side/name": "Front",
                             "tag": "Box"}}])");
    EXPECT_EQ(errors(), std::vector<std::string>());
    // The instance is inactive, hence find_any rather than the find the other tests use.
    GameObject* o = game->find_any("Crate1");
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->active_self());
    EXPECT_EQ(o->tag(), "Box");
    EXPECT_EQ(o->transform().local_position(), Vec3(5, 0, 2));
    EXPECT_NEAR(o->transform().local_euler_angles().y, 90.0f, 1e-3f);
    const auto* h = o->get_component<Holder>();
    EXPECT_EQ(h->count, 7);
    // Only b changes, from 2 to 5. a is kept, so an override merges into the object instead of
    // replacing it.
    EXPECT_EQ(h->nested, json::parse(R"({"a": 1, "b": 5, "c": {"d": 6}})"));
    const GameObject* lid = o->find_child("Lid");
    EXPECT_EQ(lid->transform().local_position(), Vec3(0, 2, 0));
    EXPECT_EQ(lid->get_component<MeshRenderer>()->color, (Color{0, 1, 0, 1}));
    // A renamed object is still reached by the other paths of the same instance.
    const GameObject* side = o->find_child("Front");
    ASSERT_NE(side, nullptr);
    const auto labels = side->get_components<Label>();
    ASSERT_EQ(labels.size(), 2u);
    // The first label must keep its text; an index that was ignored would change this one instead.
    EXPECT_EQ(labels[0]->text, "side");
    EXPECT_EQ(labels[1]->text, "changed");
    // The prefab itself is unchanged for the next instance.
    build(R"([{"prefab": "p/box.json"}])");
    // Both values come from the file again, 3 and "Crate", although the previous instance set 7
    // and "Box". Overrides must therefore work on a copy of what the game keeps of the prefab.
    EXPECT_EQ(game->find("Box")->get_component<Holder>()->count, 3);
    EXPECT_EQ(game->find("Box")->tag(), "Crate");
}

TEST_F(PrefabTest, AnInstanceAddsAndRemovesComponentsAndChildren) {
    // The overrides name Knob and the lid's Label, both of which exist only through "add" in the
    // same instance. Additions have to be in place before overrides are applied. "remove" takes a
    // child by its path or a component by its type.
    build(R"([{"prefab": "p/box.json", "name": "Crate",
               "remove": ["Side", "Lid/MeshRenderer"],
               "add": {"Lid": {"components": [{"type": "Label", "text": "lid"}],
                               "children": [{"name": "Knob"}, {"prefab": "p/box.json", "name": "Inner"}]}},
               "components": [{"type": "Camera"}],
               "children": [{"name": "Extra"}],
               "overrides": {"Lid/Knob/position": [1, 2, 3], "Lid/Label/font_size": 12}}])");
    EXPECT_EQ(errors(), std::vector<std::string>());
    GameObject* o = game->find("Crate");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->find_child("Side"), nullptr);
    EXPECT_NE(o->get_component<Camera>(), nullptr);
    EXPECT_NE(o->find_child("Extra"), nullptr);
    GameObject* lid = o->find_child("Lid");
    EXPECT_EQ(lid->get_component<MeshRenderer>(), nullptr);
    ASSERT_NE(lid->get_component<Label>(), nullptr);
    // Set by the override on a label that the prefab itself does not contain.
    EXPECT_EQ(lid->get_component<Label>()->font_size, 12);
    EXPECT_EQ(lid->find_child("Knob")->transform().local_position(), Vec3(1, 2, 3));
    // The prefab listed under "add" is expanded like any other, so Inner brings a Lid of its own.
    EXPECT_NE(lid->find_child("Inner/Lid"), nullptr);
}

// Each instance's references find its own objects first; what an instance does not hold
// is found in the file around it.
TEST_F(PrefabTest, ReferencesFindTheirOwnInstanceFirst) {
    // A and B carry the same text, "Panel", and must end at different objects. The box has no
    // "Outside", so C's reference is looked up in the scene file. D has a Panel too, but its path
    // starts at A and so leads out of D.
    build(R"([{"name": "Outside"},
              {"prefab": "p/box.json", "name": "A"},
              {"prefab": "p/box.json", "name": "B"},
              {"prefab": "p/box.json", "name": "C", "overrides": {"Holder/panel": "Outside"}},
              {"prefab": "p/box.json", "name": "D", "overrides": {"Holder/panel": "A/Panel"}}])");
    EXPECT_EQ(errors(), std::vector<std::string>());
    auto panel = [&](const char* box) {
        return game->find(box)->get_component<Holder>()->panel.get();
    };
    EXPECT_EQ(panel("A"), game->find("A/Panel"));
    EXPECT_EQ(panel("B"), game->find("B/Panel"));
    EXPECT_EQ(panel("C"), game->find("Outside"));
    EXPECT_EQ(panel("D"), game->find("A/Panel"));
}

TEST_F(PrefabTest, InstancesNestAndPathsReachIntoThem) {
    // A shelf of two boxes; the second box's count changed by the shelf.
    write("p/shelf.json", R"({"objects": [{"name": "Shelf", "children": [
        {"prefab": "p/box.json", "name": "Top"},
        {"prefab": "p/box.json", "name": "Bottom", "overrides": {"Holder/count": 4}}]}]})");
    // A prefab that is itself an instance with changes.
    write("p/big_shelf.json", R"({"objects": [{"prefab": "p/shelf.json", "name": "BigShelf",
        "overrides": {"Top/Holder/count": 8}}]})");
    // S1 passes through three files: the scene, big_shelf and shelf, with the boxes below them.
    // Each level's overrides must survive those of the level outside it.
    build(R"([{"prefab": "p/big_shelf.json", "name": "S1",
               "overrides": {"Bottom/Lid/position": [0, 9, 0]}},
              {"prefab": "p/shelf.json", "name": "S2"}])");
    EXPECT_EQ(errors(), std::vector<std::string>());
    // The box says 3, the shelf leaves the top one alone, and big_shelf sets 8.
    EXPECT_EQ(game->find("S1/Top")->get_component<Holder>()->count, 8);
    // The 4 comes from the shelf. The scene changes only the lid inside this box, so the count
    // must not fall back to 3.
    EXPECT_EQ(game->find("S1/Bottom")->get_component<Holder>()->count, 4);
    EXPECT_EQ(game->find("S1/Bottom/Lid")->transform().local_position(), Vec3(0, 9, 0));
    // S2 uses the shelf directly, so the 8 that big_shelf sets for its own copy must not show
    // here.
    EXPECT_EQ(game->find("S2/Top")->get_component<Holder>()->count, 3);
    // Nested references stay inside their own box.
    EXPECT_EQ(game->find("S1/Bottom")->get_component<Holder>()->panel.get(),
              game->find("S1/Bottom/Panel"));
}

// A broken instance or change is named with the files it came through and left out; the
// rest of the scene is built.
TEST_F(PrefabTest, BrokenInstancesAreNamedAndTheRestIsBuilt) {
    // a and b hold each other. The cycle is noticed when a comes up for the second time, so A and
    // the B inside it are built and only the inner a is left out.
    write("p/a.json", R"({"objects": [{"name": "A", "children": [{"prefab": "p/b.json"}]}]})");
    write("p/b.json", R"({"objects": [{"name": "B", "children": [{"prefab": "p/a.json"}]}]})");
    write("p/self.json", R"({"objects": [{"prefab": "p/self.json"}]})");
    // Names itself by a roundabout path. The cycle is recognised, and logged as p/spelled.json,
    // only if paths are normalised before they are compared.
    write("p/spelled.json",
          R"({"objects": [{"name": "Sp", "children": [{"prefab": "p/../p/./spelled.json"}]}]})");
    // Valid JSON, but a list where an object is expected, so it passes the parser and has to be
    // turned down afterwards.
    write("p/not_a_scene.json", R"([1, 2, 3])");
    write("p/bad_field.json", R"({"objects": [{"name": "Bad", "position": "up"}]})");
    struct Case {
        const char* entry;
        // Part of a message is enough: the log is searched for this text.
        const char* logged;
        // A null skips the check; it does not assert that nothing was built.
        const char* built;  // an object of the entry that is still built, or null
    };
    // The first six entries break the instance or its file, the seventh a field inside it, and the
    // rest a single change. With a bad change the box must still be built, which Box/Lid shows.
    const Case cases[] = {
        {R"({"prefab": "p/missing.json", "name": "M"})",
         "Scene file level: the prefab p/missing.json could not be opened", nullptr},
        {R"({"prefab": "p/a.json"})", "prefab cycle level -> p/a.json -> p/b.json -> p/a.json",
         "A/B"},
        {R"({"prefab": "p/self.json"})", "prefab cycle level -> p/self.json -> p/self.json",
         nullptr},
        {R"({"prefab": "p/spelled.json"})",
         "prefab cycle level -> p/spelled.json -> p/spelled.json", "Sp"},
        {R"({"prefab": "p/not_a_scene.json"})", "p/not_a_scene.json is not a scene file", nullptr},
        {R"({"prefab": 5, "name": "Five"})", "\"Five\" names no prefab file", nullptr},
        {R"({"prefab": "p/bad_field.json"})",
         "Scene file level (prefab p/bad_field.json): object \"Bad\", field \"position\"", "Bad"},
        {R"({"prefab": "p/box.json", "overrides": {"Handle/position": [0, 0, 0]}})",
         "the override \"Handle/position\" finds no child or component \"Handle\"", "Box/Lid"},
        {R"({"prefab": "p/box.json", "overrides": {"Holder/type": "Camera"}})",
         "cannot change a component's type", "Box/Lid"},
        {R"({"prefab": "p/box.json", "overrides": {"Holder/nested/a/b": 1}})",
         "goes into a field that is not an object", "Box/Lid"},
        {R"({"prefab": "p/box.json", "remove": ["Handle"]})", "nothing to remove at \"Handle\"",
         "Box/Lid"},
        {R"({"prefab": "p/box.json", "add": {"Handle": {"children": []}}})",
         "\"add\" has no object at \"Handle\"", "Box/Lid"},
    };
    for (const Case& c : cases) {
        // A fresh game for each case starts with an empty log, so a message from an earlier case
        // cannot satisfy this one.
        game = std::make_unique<Game>(config());
        game->component_types().add<Holder>("Holder");
        // "After" follows the broken entry in the same list, so finding it shows that loading went
        // on past the error.
        build(std::string("[") + c.entry + R"(, {"name": "After"}])");
        EXPECT_NE(game->find("After"), nullptr) << c.entry;
        EXPECT_TRUE(game->log().contains(c.logged))
            << c.entry << "\n  logged: " << testing::PrintToString(errors());
        if (c.built) {
            EXPECT_NE(game->find(c.built), nullptr) << c.entry;
        }
    }
}

// 150 instances of a prefab that holds another read each file once; a new game reads
// them again.
TEST_F(PrefabTest, PrefabsAreReadOncePerGame) {
    // Two boxes in each pair make 300 boxes for 150 instances, all from the same two files.
    write("p/pair.json", R"({"objects": [{"name": "Pair", "children": [
        {"prefab": "p/box.json", "name": "One"}, {"prefab": "p/box.json", "name": "Two"}]}]})");
    json list = json::array();
    for (int i = 0; i < 150; ++i)
        list.push_back({{"prefab", "p/pair.json"}, {"name", "P" + std::to_string(i)}});
    build(list.dump());
    // One read for pair.json and one for box.json, however many instances there are.
    EXPECT_EQ(game->shared<PrefabCache>().files_read(), 2);
    // The last instance is whole down to the nested box's lid, so the low count does not come from
    // instances left out.
    EXPECT_NE(game->find("P149/Two/Lid"), nullptr);
    build(list.dump());
    // Still 2 after a second scene in the same game: the cache outlives the change of scene.
    EXPECT_EQ(game->shared<PrefabCache>().files_read(), 2);
    // The new game has a cache of its own that starts counting from zero, so the same two files
    // give 2 again.
    game = std::make_unique<Game>(config());
    game->component_types().add<Holder>("Holder");
    build(list.dump());
    EXPECT_EQ(game->shared<PrefabCache>().files_read(), 2);
}

}  // namespace
}  // namespace mr
