// The level loader refuses levels whose stops or zones could crash or never end, naming
// the file and the stop, and shows the refused-level screen instead of a half-built level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passengers/passengers_fixture.h"

namespace mr::game::testing {
namespace {

class LevelCheck : public PassengerLevel {
protected:
    // Gives the first error in the log of the fixture's own `game` that carries the refusal
    // phrase, or an empty string when there is none. Games a test makes itself keep their own
    // logs, so the loops below search those directly.
    std::string refusal() {
        for (const std::string& e : errors())
            if (e.find("the level is refused") != std::string::npos) return e;
        return {};
    }
};

TEST_F(LevelCheck, FaultyLevelsAreRefusedWithTheFileAndTheStop) {
    struct Case {
        const char* what;
        int level;
        std::vector<json> extra;
        bool far_school;
        std::string says;
    };
    // Each row names one fault. StopB's children start at letter 3, KidD, so their names do not
    // clash with KidA to KidC of StopA. The extra zone for level 7 comes with the far school, so a
    // missing drop-off zone is not what gets reported. In the last row the far school and SchoolB
    // make 2 deliveries where level 25 needs 3.
    const std::vector<Case> cases = {
        {"stops of 3 and 2 children",
         3,
         {stop("StopA", {0, 0, 40}, 3), stop("StopB", {0, 0, 80}, 2, false, 3)},
         true,
         "stop \"StopB\" has 2 children and stop \"StopA\" 3"},
        {"six children at a stop",
         3,
         {stop("StopA", {0, 0, 40}, 6)},
         true,
         "stop \"StopA\" has 6 children; at most 5 can queue at a bus"},
        {"five at a tutorial stop",
         0,
         {stop("StopA", {0, 0, 40}, 5, true)},
         false,
         "stop \"StopA\" has 5 children; at most 4 can queue at the tutorial bus"},
        {"a stop with no child",
         3,
         {stop("StopA", {0, 0, 40}, 0)},
         true,
         "stop \"StopA\" has no child"},
        {"no DropCheck",
         3,
         {stop("StopA", {0, 0, 40}, 3)},
         false,
         "it has no drop-off zone (DropCheck)"},
        {"only an extra zone",
         18,
         {stop("StopA", {0, 0, 40}, 3), zone("Extra", {40, 0, 0}, true)},
         false,
         "it has no drop-off zone (DropCheck)"},
        {"an extra zone up to level 15",
         7,
         {zone("Extra", {40, 0, 0}, true)},
         true,
         "zone \"Trigger\" (DropCheck1) is for levels from 16 on"},
        {"too few zones",
         25,
         {zone("SchoolB", {40, 0, 0})},
         true,
         "level 25 needs 3 deliveries but has 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game per case keeps the errors and scene of one level out of the next. The
        // fixture's constructor prepares only `game`, so the setup and the selected bus and level
        // are repeated here.
        Game fresh(config());
        register_game(fresh);
        fresh.prefs().set_int("SelectedBusNo", 1);
        fresh.prefs().set_int("SelectedLevel", c.level);
        // The frame is built with level 0, so c.level from the preferences is the level that gets
        // checked.
        json objects = frame_objects(0, c.far_school);
        for (const json& e : c.extra) objects.push_back(e);
        const auto file = write(objects);
        add_level_scene(fresh, "Probe", file);
        ASSERT_TRUE(fresh.boot("Probe"));
        fresh.frame(kFrame);
        // The last refusal in the log is kept; with none, `said` stays empty and both searches
        // below fail.
        std::string said;
        for (const auto& l : fresh.log().lines())
            if (l.level == LogLevel::error && l.text.find("refused") != std::string::npos)
                said = l.text;
        EXPECT_NE(said.find(file.string()), std::string::npos) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // Nothing of the level is left; the screen says so and leads back to the menu.
        EXPECT_EQ(fresh.find_any("Bus1"), nullptr);
        EXPECT_EQ(fresh.find_any("StopA"), nullptr);
        ASSERT_NE(fresh.find("BackToMenu"), nullptr);
        fresh.input().feed_key_down("back");
        // Two frames let the key be read and the requested scene be switched in.
        fresh.frame(kFrame);
        fresh.frame(kFrame);
        EXPECT_EQ(fresh.scenes().active_scene_name(), "Menu");
    }
}

TEST_F(LevelCheck, SoundLevelsAndTheGameLevelsAreNotRefused) {
    json objects = frame_objects();
    objects.push_back(stop("StopA", {0, 0, 40}, 3));
    objects.push_back(stop("StopB", {0, 0, 80}, 3, false, 3));
    start(objects);
    EXPECT_EQ(refusal(), "");
    EXPECT_NE(game.find_any("Bus1"), nullptr);
    for (const char* scene : {"TestLevel", "IntroLevel", "TestGround"}) {
        // Levels 18 and 25 need two and three deliveries, so a scene could pass as one level and
        // be refused as another.
        for (int level : {1, 18, 25}) {
            Game fresh(config());
            register_game(fresh);
            fresh.prefs().set_int("SelectedLevel", level);
            ASSERT_TRUE(fresh.boot(scene));
            fresh.frame(kFrame);
            for (const auto& l : fresh.log().lines())
                EXPECT_EQ(l.text.find("refused"), std::string::npos)
                    << scene << " as level " << level << ": " << l.text;
            EXPECT_EQ(fresh.find_any("BackToMenu"), nullptr) << scene;
        }
    }
}

}  // namespace
}  // namespace mr::game::testing
