// IntroManager hides its objects when the scene starts, skipping any that are gone.

#include <gtest/gtest.h>

#include "frontend/intro_manager.h"
#include "platform/game.h"

namespace mr::game {
namespace {

TEST(IntroManagerTest, HidesItsObjectsAtStart) {
    GameConfig config;
    config.echo_log = false;
    Game game(std::move(config));
    game.scenes().registry().add("DriverScene", [](Game&) {});
    game.boot("DriverScene");
    GameObject& a = game.create_object("Bus");
    GameObject& b = game.create_object("Door");
    GameObject& other = game.create_object("Other");
    // The Ref is tested only once a frame has followed the destroy call.
    const Ref<GameObject> gone = &game.create_object("Gone");
    game.destroy(*gone);
    game.frame(1.0 / 60);
    ASSERT_FALSE(gone);

    auto& intro = game.create_object("Intro").add_component<IntroManager>();
    // The dead reference and the null sit between the two live objects, so Door is hidden only if
    // the walk goes on past both. Other is left out of the list and has to stay active.
    intro.SceneObj = {&a, gone, nullptr, &b};
    game.frame(1.0 / 60);
    game.frame(1.0 / 60);
    EXPECT_FALSE(a.active_self());
    EXPECT_FALSE(b.active_self());
    EXPECT_TRUE(other.active_self());
}

}  // namespace
}  // namespace mr::game
