// The scene-to-frame translation without a window: which one-shot sounds a frame sends, and
// which meshes it draws where.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop/scene_frame.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"

namespace mr::desktop {
namespace {

constexpr double kFrame = 1.0 / 60.0;

GameConfig quiet_config() {
    GameConfig c;
    c.echo_log = false;
    return c;
}

class SceneFrameSoundTest : public ::testing::Test {
protected:
    SceneFrameSoundTest() : game(config()) {
        game.scenes().registry().add("Empty", [](Game&) {});
        game.boot("Empty");
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    AudioSource& source(const std::string& name) {
        return game.create_object(name).add_component<AudioSource>();
    }
    // Clips of the one-shots the next frame sends, after one game frame.
    std::vector<std::string> next_frame() {
        game.frame(kFrame);
        std::vector<std::string> clips;
        for (const OneShot& s : builder.build(game).sound.one_shots) clips.push_back(s.clip);
        return clips;
    }

    Game game;
    SceneFrameBuilder builder;
};

using Clips = std::vector<std::string>;

TEST_F(SceneFrameSoundTest, OneShotsOfAnUndrawnRunAreNotReplayed) {
    // A script ran without drawing and left retained one-shots behind.
    AudioSource& menu = source("Menu");
    for (int i = 0; i < 5; ++i) {
        menu.play_one_shot("click");
        game.frame(kFrame);
    }
    EXPECT_EQ(next_frame(), Clips{});
    menu.play_one_shot("door");
    EXPECT_EQ(next_frame(), Clips{"audio/door.wav"});
    EXPECT_EQ(next_frame(), Clips{});
}

TEST_F(SceneFrameSoundTest, SourceMadeAfterTheFirstFrameSendsItsNewOneShots) {
    EXPECT_EQ(next_frame(), Clips{});
    source("Stop").play_one_shot("bell");
    EXPECT_EQ(next_frame(), Clips{"audio/bell.wav"});
}

TEST_F(SceneFrameSoundTest, DisabledAndMutedSourcesSendNothingAndNothingLater) {
    AudioSource& horn = source("Horn");
    AudioSource& radio = source("Radio");
    EXPECT_EQ(next_frame(), Clips{});
    horn.set_enabled(false);
    radio.mute = true;
    horn.play_one_shot("horn");
    radio.play_one_shot("jingle");
    EXPECT_EQ(next_frame(), Clips{});
    horn.set_enabled(true);
    radio.mute = false;
    EXPECT_EQ(next_frame(), Clips{}) << "held back one-shots played late";
    horn.play_one_shot("horn");
    EXPECT_EQ(next_frame(), Clips{"audio/horn.wav"});
}

TEST(SceneFrameWorld, RendererMatrixIsTheMirroredEngineMatrix) {
    const glm::mat4 mirror_z = glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                         glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1));
    const glm::mat4 mirror_x = glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                         glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
    Game game(quiet_config());
    GameObject& o = game.create_object("Thing");
    for (const Vec3 euler : {Vec3(0), Vec3(0, 90, 0), Vec3(30, -45, 170)}) {
        o.transform().set_pose({3, -2, 7}, quat_from_euler(euler));
        o.transform().set_local_scale({2, 0.5f, 3});
        const glm::mat4 m = o.transform().local_to_world();
        EXPECT_EQ(to_renderer(m), mirror_z * m * mirror_x);
    }
}

// What a frame draws as the scene changes between frames, built into one kept frame as the
// window does.
TEST(SceneFrameWorld, MeshesFollowTheSceneFromFrameToFrame) {
    Game game(quiet_config());
    game.scenes().registry().add("Empty", [](Game&) {});
    game.boot("Empty");
    game.create_object("Camera").add_component<mr::Camera>();
    GameObject& house = game.create_object("House");
    GameObject& door = game.create_object("Door", &house);
    door.transform().set_local_position({1, 0, 0});
    door.add_component<MeshRenderer>().texture = "gen:checker";
    SceneFrameBuilder builder;
    FrameDescription f;
    auto drawn = [&] {
        game.frame(kFrame);
        builder.build(game, f);
        std::vector<glm::mat4> out;
        for (const MeshInstance& m : f.meshes) out.push_back(m.world);
        return out;
    };
    auto at = [](const GameObject& o) { return to_renderer(o.transform().local_to_world()); };
    EXPECT_EQ(drawn(), std::vector<glm::mat4>{at(door)});
    house.transform().set_position({0, 0, 10});  // the parent moves: the door with it
    EXPECT_EQ(drawn(), std::vector<glm::mat4>{at(door)});
    EXPECT_EQ(f.meshes[0].material.texture, "gen:checker");
    auto& roof = house.add_component<MeshRenderer>();  // an older object's mesh comes first
    roof.mesh = MeshKind::model;
    roof.model = "house";
    EXPECT_EQ(drawn(), (std::vector<glm::mat4>{at(house), at(door)}));
    EXPECT_EQ(f.meshes[0].model, "house");
    EXPECT_EQ(f.meshes[0].material.texture, "");  // nothing left over from the last frame
    house.set_active(false);
    EXPECT_EQ(drawn(), std::vector<glm::mat4>{});
    house.set_active(true);
    game.destroy(door);
    EXPECT_EQ(drawn(), std::vector<glm::mat4>{at(house)});
    roof.set_enabled(false);
    EXPECT_EQ(drawn(), std::vector<glm::mat4>{});
}

TEST(SceneFrameWorld, AModelCarriesItsPaintAndPicturesToTheRenderer) {
    Game game(quiet_config());
    game.scenes().registry().add("Empty", [](Game&) {});
    game.boot("Empty");
    game.create_object("Camera").add_component<mr::Camera>();
    auto& bus = game.create_object("Bus").add_component<MeshRenderer>();
    bus.mesh = MeshKind::model;
    bus.model = "school_bus_5";
    bus.paint = {0.1f, 0.3f, 0.7f, 1};
    bus.texture = "vehicles/liveries/bus5_color3.png";
    bus.second_texture = "vehicles/liveries/bus5_roof3.png";
    SceneFrameBuilder builder;
    FrameDescription f;
    game.frame(kFrame);
    builder.build(game, f);
    ASSERT_EQ(f.meshes.size(), 1u);
    EXPECT_EQ(f.meshes[0].material.paint, glm::vec4(0.1f, 0.3f, 0.7f, 1));
    EXPECT_EQ(f.meshes[0].material.texture, "vehicles/liveries/bus5_color3.png");
    EXPECT_EQ(f.meshes[0].material.second_texture, "vehicles/liveries/bus5_roof3.png");
    // Repainted to its own colours: nothing is left over from the last frame.
    bus.paint = {0, 0, 0, 0};
    bus.second_texture.clear();
    game.frame(kFrame);
    builder.build(game, f);
    EXPECT_EQ(f.meshes[0].material.paint.a, 0.0f);
    EXPECT_EQ(f.meshes[0].material.second_texture, "");
}

// Node poses are written in the object's axes and drawn in the model's, which are mirrored
// in X: a turn about the up axis changes its sense, a turn about X (a limb's swing) keeps
// it, an offset's X flips. The point a pose moves lands where the engine says it does.
TEST(SceneFrameWorld, NodePosesReachTheModelInItsOwnAxes) {
    Game game(quiet_config());
    game.scenes().registry().add("Empty", [](Game&) {});
    game.boot("Empty");
    game.create_object("Camera").add_component<mr::Camera>();
    GameObject& o = game.create_object("Kid");
    o.transform().set_position({3, 0, 2});
    o.transform().set_euler_angles({0, 30, 0});
    auto& kid = o.add_component<MeshRenderer>();
    kid.mesh = MeshKind::model;
    kid.model = "child_2";
    kid.fallback_model = "child_2_walk3";
    const Vec3 pivot_engine{0.2f, 0.9f, 0.1f};  // in the object's axes
    const Vec3 offset{0.3f, -0.2f, 0.4f};
    struct Case {
        const char* what;
        Quat rotation;
    };
    const Case cases[] = {{"yaw", quat_from_euler({0, 70, 0})},
                          {"pitch", quat_from_euler({-40, 0, 0})},
                          {"roll", quat_from_euler({0, 0, 25})},
                          {"all three", quat_from_euler({10, -60, 35})}};
    SceneFrameBuilder builder;
    FrameDescription f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kid.node_poses.clear();
        kid.set_node_pose("arm_left", c.rotation, offset);
        game.frame(kFrame);
        builder.build(game, f);
        ASSERT_EQ(f.meshes.size(), 1u);
        const MeshInstance& mi = f.meshes[0];
        EXPECT_EQ(mi.fallback_model, "child_2_walk3");
        ASSERT_EQ(mi.node_poses.size(), 1u);
        EXPECT_EQ(mi.node_poses[0].node, "arm_left");
        // A point of the arm, in the object's axes, posed the engine's way then placed in
        // the world, against the renderer's way: the model's pivot is the mirrored one.
        const Vec3 point{0.25f, 0.5f, 0.3f};
        const Vec3 posed = pivot_engine + c.rotation * (point - pivot_engine) + offset;
        const Vec3 engine_world = Vec3(o.transform().local_to_world() * glm::vec4(posed, 1));
        const glm::vec3 mirror{-1, 1, 1};
        const glm::mat4 pose = node_pose_matrix(mi.node_poses[0], pivot_engine * mirror);
        const glm::vec3 drawn = glm::vec3(mi.world * pose * glm::vec4(point * mirror, 1));
        EXPECT_LT(glm::distance(drawn, engine_world * glm::vec3(1, 1, -1)), 1e-4f)
            << drawn.x << " " << drawn.y << " " << drawn.z;
    }
}

}  // namespace
}  // namespace mr::desktop
