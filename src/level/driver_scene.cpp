/*
 * Helpers for the walk-in: they size or switch a screen piece whichever of the two component kinds
 * it has, and choose the level behind the door. level_after_driver() turns stored progress into a
 * scene name, which playable_level() then checks against the scene registry.
 */
#include "level/driver_scene.h"

#include "level/level_builder.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace mr::game {

void size_screen_piece(GameObject* o, float w, float h) {
    if (!o) return;
    Game& g = o->game();
    if (auto* t = o->get_component<ScreenTexture>()) {
        // Width and height scale separately: on a 1920 x 1000 screen a 105 x 105 piece becomes
        // 157.5 x 131.25.
        t->pixel_inset = {0, 0, w / 1280.0f * static_cast<float>(g.screen_width()),
                          h / 800.0f * static_cast<float>(g.screen_height())};
    }
    if (auto* e = o->get_component<UiElement>()) e->size = {w, h};
}

void enable_screen_piece(GameObject* o, bool on) {
    if (!o) return;
    if (auto* t = o->get_component<ScreenTexture>()) t->set_enabled(on);
    if (auto* e = o->get_component<UiElement>()) e->set_enabled(on);
}

std::string level_after_driver(Game& game) {
    // A missing key reads 0: the tutorial comes first.
    if (game.prefs().get_int(std::string(keys::kIntroLevelIsDone.name)) == flag::kNo)
        return std::string(scene_names::kIntroLevel);
    return level_scene(read_value(game.prefs(), game.log(), keys::kSelectedLevel));
}

std::string playable_level(Game& game, const std::string& wanted) {
    if (game.scenes().registry().index_of(wanted)) return wanted;
    game.log().errorf("Level scene \"{}\" is not in the game; playing \"{}\" in its place", wanted,
                      kStandInLevel);
    return std::string(kStandInLevel);
}

}  // namespace mr::game
