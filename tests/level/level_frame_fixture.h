#pragma once
// A game with every scene registered, booted into a level with its frame (pop-ups,
// countdown, HUD), and the player's hands: presses on interface objects, the back key.
// "LevelFailed" is a stand-in scene here: the tests check that it is asked for.

#include <gtest/gtest.h>

#include <string>

#include "platform/game.h"
#include "platform/ui.h"
#include "scenes/game_setup.h"
#include "state/keys.h"

namespace mr::game::testing {

class FrameTest : public ::testing::Test {
public:
    static constexpr double kFrame = 1.0 / 60.0;
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }

protected:
    FrameTest() : game(config()) {
        register_game(game);
        game.scenes().registry().add(std::string(scene_names::kLevelFailed), [](Game&) {});
        game.prefs().set_int(keys::kSelectedBusNo, 1);
        game.prefs().set_int(keys::kSelectedLevel, 2);
        game.prefs().set_int(keys::kSelectedLanguage, language::kEnglish);
        game.prefs().set_int(keys::kControltypeSelected, control_type::kButtons);
    }
    /// Boots `scene` and runs its first frames (every component started).
    void boot(std::string_view scene) {
        ASSERT_TRUE(game.boot(scene));
        frames(2);
    }
    void frames(int n, double dt = kFrame) {
        game.flush();
        for (int i = 0; i < n; ++i) game.frame(dt);
    }
    /// Runs frames until `seconds` of scaled time passed (or ten times as long unscaled).
    void run_for(double seconds, double dt = kFrame) {
        game.flush();
        const double end = game.time().time() + seconds - 1e-9;
        const double limit = game.time().unscaled_time() + 10 * seconds + 1;
        while (game.time().time() < end && game.time().unscaled_time() < limit) game.frame(dt);
    }
    /// Pointer down on the centre of the shown interface object `name`, up a frame later.
    void press(std::string_view name) {
        GameObject* o = game.find(name);
        ASSERT_NE(o, nullptr) << name << " is not shown";
        auto* e = o->get_component<UiElement>();
        ASSERT_NE(e, nullptr) << name;
        game.input().feed_pointer_down(e->screen_rect().center());
        frames(1);
        game.input().feed_pointer_up();
        frames(1);
    }
    void back_key() {
        game.input().feed_key_down("back");
        frames(1);
        game.input().feed_key_up("back");
        frames(1);
    }
    void key(std::string_view name) {
        game.input().feed_key_down(name);
        frames(1);
        game.input().feed_key_up(name);
        frames(1);
    }
    bool shown(std::string_view name) const {
        const GameObject* o = game.find_any(name);
        return o && o->active_in_hierarchy();
    }
    int pref(std::string_view key) { return game.prefs().get_int(key); }
    float time_scale() const { return game.time().time_scale(); }
    std::string scene() const { return game.scenes().active_scene_name(); }
    bool logged(std::string_view text) { return game.log().contains(text); }

    Game game;
};

}  // namespace mr::game::testing
