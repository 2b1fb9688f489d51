// A child wears the model of its look in the pose its animator says: walking while "walk"
// is set, sitting after "sit" until it walks again, standing otherwise. The model file's
// limbs are posed through the mesh's node poses; the built-in pose models are named as
// the fallback.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "passengers/child_look.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"

namespace mr::game {
namespace {

class ChildLookTest : public ::testing::Test {
protected:
    ChildLookTest() : game(config()) {
        game.scenes().registry().add("Empty", [](Game&) {});
        EXPECT_TRUE(game.boot("Empty"));
        GameObject& kid = game.create_object("Kid");
        mesh = &kid.add_component<MeshRenderer>();
        anim = &kid.add_component<Animator>();
        kid.add_component<ChildLook>().look = 4;
        frame();  // started
        frame();
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    void frame() { game.frame(1.0 / 60); }
    // Where node `node`'s pose puts a point of that node (pivot: the node's own joint),
    // the whole model's pose included.
    Vec3 posed(const char* node, Vec3 pivot, Vec3 point) const {
        Vec3 p = point;
        if (const NodePose* n = mesh->node_pose(node))
            p = pivot + n->rotation * (point - pivot) + n->offset;
        if (const NodePose* whole = mesh->node_pose("")) p = whole->rotation * p + whole->offset;
        return p;
    }

    Game game;
    MeshRenderer* mesh = nullptr;
    Animator* anim = nullptr;
};

const Vec3 kHip{0, ChildLook::kHipHeight, 0};
const Vec3 kKnee{0, ChildLook::kKneeHeight, 0};
const Vec3 kFoot{0, 0, 0};

TEST_F(ChildLookTest, ThePoseModelFollowsTheAnimatorAsTheFallback) {
    EXPECT_EQ(mesh->model, "child_4");
    EXPECT_EQ(mesh->fallback_model, "child_4_stand");

    anim->set_bool("walk", true);
    std::string seen;
    for (int i = 0; i < 60; ++i) {
        frame();
        ASSERT_EQ(mesh->fallback_model.rfind("child_4_walk", 0), 0u) << mesh->fallback_model;
        if (seen.find(mesh->fallback_model) == std::string::npos)
            seen += mesh->fallback_model + " ";
    }
    EXPECT_NE(seen.find("walk0"), std::string::npos) << seen;
    EXPECT_NE(seen.find("walk7"), std::string::npos) << "a whole stride in a second: " << seen;
    EXPECT_EQ(mesh->model, "child_4") << "the model file stays, its limbs move";

    anim->set_bool("walk", false);
    anim->set_trigger("sit");
    frame();
    EXPECT_EQ(mesh->fallback_model, "child_4_sit");
    frame();
    EXPECT_EQ(mesh->fallback_model, "child_4_sit") << "it stays seated";
    anim->set_bool("walk", true);
    frame();
    EXPECT_EQ(mesh->fallback_model.rfind("child_4_walk", 0), 0u) << mesh->fallback_model;
}

// Walking, the legs swing to opposite sides of the hips, each shin stays on the end of its
// thigh, and the arms swing against the legs; standing, the limbs hang straight.
TEST_F(ChildLookTest, WalkingSwingsTheLimbsAndStandingSettlesThem) {
    for (const char* leg : {"leg_left", "leg_right"})
        EXPECT_NEAR(posed(leg, kHip, kKnee).z, 0.0f, 1e-4f) << leg << " hangs standing";
    anim->set_bool("walk", true);
    float widest = 0;
    for (int i = 0; i < 50; ++i) {
        frame();
        const Vec3 left_knee = posed("leg_left", kHip, kKnee);
        const Vec3 right_knee = posed("leg_right", kHip, kKnee);
        ASSERT_NEAR(left_knee.z, -right_knee.z, 1e-4f) << "opposite sides";
        // The shin's joint lands where the thigh put the knee.
        ASSERT_LT(glm::distance(posed("shin_left", kKnee, kKnee), left_knee), 1e-4f);
        ASSERT_LT(glm::distance(posed("shin_right", kKnee, kKnee), right_knee), 1e-4f);
        const Vec3 left_hand = posed("arm_left", {0, 0.9f, 0}, {0, 0.5f, 0});
        if (std::abs(left_knee.z) > 0.02f) {
            ASSERT_LT(left_hand.z * left_knee.z, 0.0f)
                << "the left arm swings against the left leg";
        }
        widest = std::max(widest, std::abs(posed("shin_left", kKnee, kFoot).z));
    }
    // A stride of 28 degrees each way: the foot reaches sin(28) x the leg's length.
    EXPECT_NEAR(widest, std::sin(glm::radians(ChildLook::kLegSwing)) * ChildLook::kHipHeight,
                0.02f);
    anim->set_bool("walk", false);
    frame();
    EXPECT_NEAR(posed("shin_left", kKnee, kFoot).z, 0.0f, 1e-4f);
    EXPECT_NEAR(posed("shin_left", kKnee, kFoot).y, 0.0f, 1e-4f) << "feet back on the ground";
}

// Seated, the thighs lie forward along the seat at the seat's height, the shins hang down
// from the knees, and the whole child has come down onto the seat (its origin).
TEST_F(ChildLookTest, SittingBendsTheLegsOntoTheSeat) {
    anim->set_trigger("sit");
    frame();
    const float thigh = ChildLook::kHipHeight - ChildLook::kKneeHeight;
    const Vec3 hip = posed("leg_left", kHip, kHip);
    const Vec3 knee = posed("leg_left", kHip, kKnee);
    EXPECT_NEAR(hip.y, ChildLook::kSeatedHipHeight, 1e-4f);
    EXPECT_NEAR(knee.y, hip.y, 1e-4f) << "the thigh lies flat";
    EXPECT_NEAR(knee.z, thigh, 1e-4f) << "forward";
    EXPECT_LT(glm::distance(posed("shin_left", kKnee, kKnee), knee), 1e-4f);
    const Vec3 foot = posed("shin_left", kKnee, kFoot);
    EXPECT_NEAR(foot.z, knee.z, 1e-4f) << "the shin hangs straight down";
    EXPECT_NEAR(foot.y, knee.y - ChildLook::kKneeHeight, 1e-4f);
    EXPECT_NEAR(posed("body", {}, kHip).y, ChildLook::kSeatedHipHeight, 1e-4f)
        << "the body comes down with the legs";
}

}  // namespace
}  // namespace mr::game
