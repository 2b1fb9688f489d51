#pragma once
// A running game with an empty level scene, for the level components' tests.

#include <gtest/gtest.h>

#include <string>

#include "platform/game.h"

namespace mr::game::testing {

/// One headless frame, in seconds.
inline constexpr double kFrame = 1.0 / 60.0;

/// Holds a booted game in the level scene "Level1"; objects are created straight into it.
class LevelTest : public ::testing::Test {
protected:
    LevelTest() : game(config()) {
        game.scenes().registry().add("Level1", [](Game&) {});
        game.boot("Level1");
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    /// Runs `n` frames of `dt` seconds each; what the test created since the last frame
    /// starts in the first of them.
    void frames(int n, double dt = kFrame) {
        game.flush();
        for (int i = 0; i < n; ++i) game.frame(dt);
    }
    /// Runs frames of `dt` until `seconds` of scaled time have passed (time must run).
    void run_for(double seconds, double dt = kFrame) {
        game.flush();
        const double end = game.time().time() + seconds - 1e-9;
        while (game.time().time() < end) game.frame(dt);
    }
    /// An object at `position`.
    GameObject& object(std::string name, Vec3 position = {0, 0, 0}, GameObject* parent = nullptr) {
        GameObject& o = game.create_object(std::move(name), parent);
        o.transform().set_position(position);
        return o;
    }

    Game game;
};

}  // namespace mr::game::testing
