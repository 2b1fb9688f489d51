// The scene flow of the front end, driven as a player drives it, and the scene files
// themselves: the build order, every button wired to a handler that exists and named
// after what it passes, and every label findable by a name of its own.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/frontend_fixture.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;

TEST(SceneFlowTest, TheGameStartsOnTheLaunchScreen) {
    // Through the start-up scene, which hands over to the launch screen in its first frame
    // when there are no online services (the default).
    FrontEnd fe;
    const SceneRegistry& reg = fe.game().scenes().registry();
    ASSERT_GE(reg.size(), 6u);
    EXPECT_EQ(reg.name_at(0), "SampleScene");
    EXPECT_EQ(reg.name_at(1), "BaseScene");
    EXPECT_EQ(reg.name_at(2), "Splash");
    fe.boot();
    EXPECT_EQ(fe.scene(), "SampleScene");
    fe.frames(1);
    EXPECT_EQ(fe.scene(), "Splash");
}

TEST(SceneFlowTest, TransitionsBetweenTheScenesOfTheFrontEnd) {
    struct Step {
        const char* press = nullptr;  ///< a button to press, or
        double wait = 0;              ///< seconds to run
    };
    struct Case {
        const char* from;
        std::vector<std::pair<std::string_view, int>> keys;
        std::vector<Step> steps;
        const char* to;
    };
    const std::vector<Case> cases{
        {"Splash", {}, {{nullptr, 5.1}}, "SelectLanguage"},
        {"SelectLanguage", {}, {{"Dutch"}}, "Menu"},
        // A fresh store: the daily bonus covers the menu until it is claimed.
        {"Menu",
         {{keys::kIntroLevelIsDone, 0}},
         {{"ClaimBtn"}, {nullptr, 1.9}, {"Play"}, {nullptr, 0.3}},
         "Loading"},
        {"Loading", {{keys::kIntroLevelIsDone, 0}}, {{nullptr, 5.2}}, "DriverScene"},
        {"Menu",
         {},
         {{"ClaimBtn"},
          {nullptr, 1.9},
          {"SettingsButton"},
          {nullptr, 0.6},
          {"SelectLanguage"},
          {nullptr, 0.6}},
         "SelectLanguage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        FrontEnd fe;
        for (const auto& [key, value] : c.keys) fe.prefs().set_int(key, value);
        fe.boot(c.from);
        fe.frames(1);
        for (const Step& s : c.steps) {
            if (s.press)
                fe.press(s.press);
            else
                fe.run_for(s.wait);
        }
        EXPECT_EQ(fe.scene(), c.to);
    }
}

// Every object of the running scene (active or not), depth first.
void each_object(Game& game, const std::function<void(GameObject&)>& fn) {
    for (const auto& o : game.all_objects()) {
        if (!o->destroy_pending()) fn(*o);
    }
}

TEST(SceneFlowTest, SceneFilesBuildCleanlyAndTheirButtonsAndLabelsCanBeFound) {
    // ("BaseScene" has neither labels nor buttons until its menu ad panel comes.)
    for (const char* scene : {"SampleScene", "Splash", "SelectLanguage", "Menu", "Loading"}) {
        SCOPED_TRACE(scene);
        FrontEnd fe;
        fe.boot(scene);
        EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
        std::set<std::string> names;
        each_object(fe.game(), [&](GameObject& o) {
            if (o.get_component<Label>() || o.get_component<Button>()) {
                EXPECT_TRUE(names.insert(o.name()).second) << "two objects called " << o.name();
            }
            const Button* b = o.get_component<Button>();
            if (!b) return;
            EXPECT_FALSE(b->argument.has_value()) << o.name() << " passes another name";
            EXPECT_NE(o.get_component<UiElement>(), nullptr) << o.name() << " cannot be pressed";
            ASSERT_TRUE(b->target_object) << o.name();
            bool handled = false;
            for (const auto& comp : b->target_object->components())
                handled = handled || comp->has_operation(b->operation);
            EXPECT_TRUE(handled) << o.name() << ": no " << b->operation;
        });
        EXPECT_FALSE(names.empty());
    }
}

}  // namespace
}  // namespace mr::game
