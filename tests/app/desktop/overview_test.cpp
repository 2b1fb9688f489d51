// The overview of a level: after overview-shot the frame shows the whole level from
// straight above, north up: its stops and schools and all it places but a few things far
// out (and the ground and the sea) in the picture, no interface, no shadows.

#include <gtest/gtest.h>

#include <string>

#include "app/desktop/overview.h"
#include "app/desktop/scene_frame.h"
#include "app/headless/overview_commands.h"
#include "app/headless/script_fixture.h"
#include "platform/game.h"

namespace mr::desktop {
namespace {

class Overview : public headless::ScriptFixture {
protected:
    Overview() : ScriptFixture("", headless::register_overview_commands) {}
};

// Two levels of other settings and sizes: the smallest and the one placing the most (the
// seaside's sea is a plane larger than the level, left out of the framing).
TEST_F(Overview, TheWholeLevelIsInViewFromAbove) {
    for (int level : {2, 9, 29}) {
        SCOPED_TRACE("Level" + std::to_string(level));
        const std::string n = std::to_string(level);
        ASSERT_EQ(run("set IntroLevelIsDone 1\nset SelectedBusNo 1\nset SelectedLevel " + n +
                      "\nset UnlockedLevels " + n + "\nload Level" + n + "\nframes 3\n"),
                  0)
            << err.str();
        EXPECT_FALSE(headless::overview_wanted(runner->game()));
        ASSERT_EQ(run("overview-shot\nframes 1\n"), 0) << err.str();
        EXPECT_TRUE(headless::overview_wanted(runner->game()));

        FrameDescription frame = SceneFrameBuilder().build(runner->game());
        ASSERT_FALSE(frame.ui.empty()) << "the level has its interface";
        const FrameDescription before = frame;
        make_overview(frame);
        EXPECT_TRUE(frame.ui.empty());
        EXPECT_FALSE(frame.lighting.shadows);
        const glm::vec3 down = frame.camera.rotation * glm::vec3(0, 0, -1);
        EXPECT_NEAR(down.y, -1.0f, 1e-4f) << "straight down";
        EXPECT_NEAR((frame.camera.rotation * glm::vec3(0, 1, 0)).z, -1.0f, 1e-4f)
            << "the game's +Z (north) at the top";
        int placed = 0, inside = 0;
        const glm::ivec2 size{1280, 800};
        for (const MeshInstance& m : before.meshes) {
            const glm::mat3 linear(m.world);
            if (glm::length(linear[0]) > kOverviewIgnoreLarger ||
                glm::length(linear[2]) > kOverviewIgnoreLarger)
                continue;
            ++placed;
            const glm::vec3 p = project_to_window(frame.camera, glm::vec3(m.world[3]), size);
            inside += p.z > 0 && p.x >= 0 && p.x <= size.x && p.y >= 0 && p.y <= size.y;
        }
        EXPECT_GT(placed, 30);
        // All but a few far out: at most the outer share at each of the four sides.
        EXPECT_GE(inside, placed - static_cast<int>(4 * kOverviewOutliers * placed) - 4)
            << inside << " of " << placed;
        // Every stop and school is in the picture.
        for (const char* name : {"StopA", "SchoolA"}) {
            const GameObject* o = runner->game().find(name);
            ASSERT_NE(o, nullptr) << name;
            const Vec3 at = o->transform().position();
            const glm::vec3 p = project_to_window(frame.camera, {at.x, at.y, -at.z}, size);
            EXPECT_TRUE(p.x > 0 && p.x < size.x && p.y > 0 && p.y < size.y) << name;
        }
        ASSERT_EQ(run("load Menu\n"), 0);
        runner->game().shared<headless::OverviewView>().on = false;
    }
}

}  // namespace
}  // namespace mr::desktop
