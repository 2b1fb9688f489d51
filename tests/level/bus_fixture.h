#pragma once
// A running game on flat ground with one bus (BusController) and its on-screen
// controls, for the bus and camera tests.

#include <gtest/gtest.h>

#include <string>

#include "level/bus_controller.h"
#include "level/level_names.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/physics_components.h"
#include "platform/ui.h"

namespace mr::game::testing {

/// A game in an empty scene "Level1" with a ground box; buses are made with make_bus().
class BusTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    BusTest() : game(config()) {
        game.scenes().registry().add("Level1", [](Game&) {});
        game.boot("Level1");
        game.prefs().set_int("DriveMode", 1);
        game.prefs().set_int("CanShowSteeringWheel", 1);
        GameObject& ground = game.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<BoxCollider>().size = {400, 1, 400};
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    /// A bus standing at the origin facing +Z, with engine and effect sound sources;
    /// it has settled on its springs when this returns.
    BusController& make_bus() {
        GameObject& root = game.create_object("Bus1");
        root.set_tag(std::string(level_names::kPlayerTag));
        root.transform().set_position({0, 2.2f, 0});
        BusController& bus = root.add_component<BusController>();
        engine = &game.create_object("EngineSound", &root).add_component<AudioSource>();
        effects = &game.create_object("EffectsSound", &root).add_component<AudioSource>();
        engine->clip = "engine_loop";
        bus.sounds().engine_sound = engine;
        bus.sounds().effects_sound = effects;
        run_for(1.0);
        return bus;
    }
    /// An on-screen control: an image of `size` at canvas position `at` (centre origin).
    GameObject& control(std::string_view name, Vec2 at, Vec2 size = {120, 120}) {
        if (!canvas) {
            canvas = &game.create_object("HUD");
            canvas->add_component<Canvas>();
        }
        GameObject& o = game.create_object(std::string(name), canvas);
        o.transform().set_local_position({at.x, at.y, 0});
        o.add_component<Image>().size = size;
        return o;
    }
    /// Holds the pointer down on the centre of `o`.
    void press_on(GameObject& o) {
        game.input().feed_pointer_down(o.get_component<Image>()->screen_rect().center());
    }
    void run_for(double seconds) {
        game.flush();
        const double end = game.time().time() + seconds - 1e-9;
        while (game.time().time() < end) game.frame(kFrame);
    }

    Game game;
    GameObject* canvas = nullptr;
    AudioSource* engine = nullptr;
    AudioSource* effects = nullptr;
};

}  // namespace mr::game::testing
