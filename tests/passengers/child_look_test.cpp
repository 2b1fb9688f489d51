// A child wears the model of its look in the pose its animator says: walking steps while
// "walk" is set, sitting after "sit" until it walks again, standing otherwise.

#include <gtest/gtest.h>

#include <string>

#include "passengers/child_look.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"

namespace mr::game {
namespace {

TEST(ChildLook, ThePoseFollowsTheAnimator) {
    GameConfig config;
    config.echo_log = false;
    Game game(std::move(config));
    game.scenes().registry().add("Empty", [](Game&) {});
    ASSERT_TRUE(game.boot("Empty"));
    GameObject& kid = game.create_object("Kid");
    auto& mesh = kid.add_component<MeshRenderer>();
    auto& anim = kid.add_component<Animator>();
    kid.add_component<ChildLook>().look = 4;
    auto frame = [&] { game.frame(1.0 / 60); };
    frame();  // started
    frame();
    EXPECT_EQ(mesh.model, "child_4_stand");

    anim.set_bool("walk", true);
    std::string seen;
    for (int i = 0; i < 60; ++i) {
        frame();
        ASSERT_EQ(mesh.model.rfind("child_4_walk", 0), 0u) << mesh.model;
        if (seen.find(mesh.model) == std::string::npos) seen += mesh.model + " ";
    }
    EXPECT_NE(seen.find("walk0"), std::string::npos) << seen;
    EXPECT_NE(seen.find("walk7"), std::string::npos) << "a whole stride in a second: " << seen;

    anim.set_bool("walk", false);
    anim.set_trigger("sit");
    frame();
    EXPECT_EQ(mesh.model, "child_4_sit");
    frame();
    EXPECT_EQ(mesh.model, "child_4_sit") << "it stays seated";
    anim.set_bool("walk", true);
    frame();
    EXPECT_EQ(mesh.model.rfind("child_4_walk", 0), 0u) << mesh.model;
}

}  // namespace
}  // namespace mr::game
