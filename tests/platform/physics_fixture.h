#pragma once
// A running game in an empty scene without gravity, stepping physics once a frame, with the
// trigger zone and the two-collider bus the physics tests meet each other with.

#include <gtest/gtest.h>

#include "platform/game.h"
#include "platform/physics_components.h"

namespace mr::testing {

class PhysicsScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 50.0;  // one physics step a frame

    PhysicsScene() : game(config()) {
        game.time().set_fixed_delta_time(static_cast<float>(kFrame));
        game.scenes().registry().add("Empty", [](Game&) {});
        game.boot("Empty");
        sys().world().set_gravity({0, 0, 0});
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    PhysicsSystem& sys() { return PhysicsSystem::of(game); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game.frame(kFrame);
    }
    // A static trigger zone at the origin, 4 m wide (-2..2), heard by a listener L.
    template <typename L>
    L& zone_with() {
        GameObject& z = game.create_object("Zone");
        auto& box = z.add_component<BoxCollider>();
        box.size = {4, 4, 4};
        box.is_trigger = true;
        return z.add_component<L>();
    }
    // A kinematic bus body tagged "Player" at `x` (x-1..x+1) with a child front collider
    // tagged "FrontCheck" (x+1.25..x+1.75).
    GameObject& bus(float x, const char* name = "Bus") {
        GameObject& b = game.create_object(name);
        b.set_tag("Player");
        b.transform().set_position({x, 0, 0});
        b.add_component<Rigidbody>().is_kinematic = true;
        b.add_component<BoxCollider>().size = {2, 1, 1};
        GameObject& front = game.create_object("FrontCheck", &b);
        front.set_tag("FrontCheck");
        front.transform().set_local_position({1.5f, 0, 0});
        front.add_component<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
        return b;
    }
    Game game;
};

}  // namespace mr::testing
