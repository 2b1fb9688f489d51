// Level components in a scene file: every type is known by its class name and reads its
// fields under their own names.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "level/activatebus.h"
#include "level/bird_ai_contriller.h"
#include "level/boost.h"
#include "level/health_for_bus.h"
#include "level/inst_bus.h"
#include "level/level_components.h"
#include "level/move_char.h"
#include "level/newcamera.h"
#include "level/test_cam.h"
#include "level_components_fixture.h"
#include "platform/component_types.h"

namespace mr::game {
namespace {

using testing::LevelTest;

// Loads small scene documents from JSON text into the running level and checks that each
// component's fields hold what the document gave. The constructor registers the level's component
// types first, since the loader looks up each "type" name among them. Each test then calls load
// for one component, fetches the others from their objects, and ends by requiring a log without
// errors. No test runs a frame, so the fields are read before any update could change them.
class LevelComponentsTest : public LevelTest {
protected:
    LevelComponentsTest() { register_level_components(game.component_types()); }
    // Builds a scene from `doc` and returns its first object's component T.
    template <typename T>
    T& load(const char* doc, const char* holder) {
        // These checks are EXPECT and not ASSERT because a fatal assertion can only be used in a
        // function that returns void.
        EXPECT_TRUE(SceneFileLoader(game).load(nlohmann::json::parse(doc), "test"));
        GameObject* o = game.find_any(holder);
        EXPECT_NE(o, nullptr);
        T* t = o ? o->get_component<T>() : nullptr;
        EXPECT_NE(t, nullptr);
        return *t;
    }
    void expect_no_errors() {
        // Prints the text of each offending line. Warnings do not fail the check.
        for (const LogLine& l : game.log().lines()) EXPECT_NE(l.level, LogLevel::error) << l.text;
    }
};

TEST_F(LevelComponentsTest, SpawnersReadTheirBuses) {
    auto& inst = load<InstBus>(R"({"objects": [
        {"name": "B1"}, {"name": "B2"},
        {"name": "S", "components": [{"type": "InstBus", "Buses": ["B1", "B2"]},
                                     {"type": "activatebus", "Bus1Obj": "B1", "Bus8Obj": "B2"}]}]})",
                               "S");
    auto& act = *game.find_any("S")->get_component<activatebus>();
    // Has to be fatal, because the next line indexes the second element.
    ASSERT_EQ(inst.Buses.size(), 2u);
    EXPECT_EQ(inst.Buses[1]->name(), "B2");
    EXPECT_EQ(act.Bus1Obj->name(), "B1");
    EXPECT_EQ(act.Bus8Obj->name(), "B2");
    // The document does not mention Bus2Obj, so the reference must stay empty and cause no error.
    EXPECT_FALSE(act.Bus2Obj);
    expect_no_errors();
}

TEST_F(LevelComponentsTest, MarkersAndCamerasReadTheirFields) {
    // The returned _boost is not needed: load has already checked that it exists, and the object
    // is fetched again below for all its components. Nothing below reads arrowrotate, so only the
    // error check at the end covers it.
    load<_boost>(R"({"objects": [
        {"name": "Bus"},
        {"name": "M", "components": [{"type": "_boost", "FadeTime": 3.5, "Timerepeat": 1.5},
                                     {"type": "arrowrotate"}, {"type": "HealthForBus"},
                                     {"type": "Newcamera", "target": "Bus", "height": 7},
                                     {"type": "TestCam", "Target": "Bus"}]}]})",
                 "M");
    GameObject& m = *game.find_any("M");
    EXPECT_FLOAT_EQ(m.get_component<_boost>()->FadeTime, 3.5f);
    EXPECT_FLOAT_EQ(m.get_component<_boost>()->Timerepeat, 1.5f);
    EXPECT_NE(m.get_component<HealthForBus>(), nullptr);
    // Newcamera spells its field "target" and TestCam spells it "Target"; the document has to
    // follow each spelling.
    EXPECT_EQ(m.get_component<Newcamera>()->target->name(), "Bus");
    // The document gives the whole number 7, which must be accepted for a float field.
    EXPECT_FLOAT_EQ(m.get_component<Newcamera>()->height, 7.0f);
    EXPECT_EQ(m.get_component<TestCam>()->Target->name(), "Bus");
    expect_no_errors();
}

TEST_F(LevelComponentsTest, SceneryReadsItsFields) {
    // Path is an object with nested children, and the bird refers to it by name just as it does to
    // the top-level Bus1.
    auto& bird = load<BirdAiContriller>(R"({"objects": [
        {"name": "Path", "children": [{"name": "P0"}, {"name": "P1"}]},
        {"name": "Bus1"}, {"name": "A"}, {"name": "B"},
        {"name": "Bird", "components": [{"type": "BirdAiContriller", "WayPointsParent": "Path",
            "nextWaypointPassRadius": 12, "Buses": ["Bus1"], "SpeedForTheBird": 1.5}]},
        {"name": "Walker", "components": [{"type": "MoveChar", "MoveToPos": "A",
            "MoveToBackPos": "B", "SpeedToMove": 2.5}]}]})",
                                        "Bird");
    EXPECT_EQ(bird.WayPointsParent->name(), "Path");
    EXPECT_EQ(bird.nextWaypointPassRadius, 12);
    ASSERT_EQ(bird.Buses.size(), 1u);
    EXPECT_FLOAT_EQ(bird.SpeedForTheBird, 1.5f);
    // The walker belongs to another object of the same document, so it is looked up separately
    // from the bird that load returned.
    auto& walker = *game.find_any("Walker")->get_component<MoveChar>();
    EXPECT_EQ(walker.MoveToPos->name(), "A");
    EXPECT_EQ(walker.MoveToBackPos->name(), "B");
    EXPECT_FLOAT_EQ(walker.SpeedToMove, 2.5f);
    expect_no_errors();
}

}  // namespace
}  // namespace mr::game
