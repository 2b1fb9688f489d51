/*
 * Decides whether a built level can be played and builds a small screen to show when it cannot.
 * refuse_reason goes through the stops first and the drop-off zones after them, and returns the
 * message of the first rule broken, so one call reports a single problem. build_refused_screen
 * describes its scene as JSON and hands it to the scene loader; the RefusedLevel component in that
 * scene localizes the texts and opens the menu.
 */
#include "passengers/level_check.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "frontend/screen_language.h"
#include "level/level_names.h"
#include "passengers/children_manager.h"
#include "passengers/drop_check.h"
#include "passengers/passenger_common.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

namespace {
// Unset entries and children hidden in the scene do not count: a stop listing five with two hidden
// has 3.
int active_children(const ChildrenManager& stop) {
    int n = 0;
    for (const Ref<GameObject>& c : stop.children)
        if (c && c->active_in_hierarchy()) ++n;
    return n;
}
}  // namespace

std::optional<std::string> refuse_reason(Game& game, const std::string& file) {
    const auto stops = game.find_objects_of_type<ChildrenManager>();
    const auto zones = game.find_objects_of_type<DropCheck>();
    if (stops.empty() && zones.empty()) return std::nullopt;

    bool tutorial = false;
    const ChildrenManager* first = nullptr;
    int first_count = 0;
    for (const ChildrenManager* stop : stops) {
        const bool is_tutorial = dynamic_cast<const ChildrenManager1*>(stop) != nullptr;
        tutorial = tutorial || is_tutorial;
        const std::string& name = stop->game_object().name();
        const int n = active_children(*stop);
        if (n == 0) return fmt::format("Level {}: stop \"{}\" has no child", file, name);
        if (n > stop->capacity())
            return fmt::format("Level {}: stop \"{}\" has {} children; at most {} can queue at {}",
                               file, name, n, stop->capacity(),
                               is_tutorial ? "the tutorial bus" : "a bus");
        // The first stop sets the number the others are compared with: with 3, 3 and 2 children,
        // the third stop is the one reported.
        if (!first) {
            first = stop;
            first_count = n;
        } else if (n != first_count) {
            return fmt::format(
                "Level {}: stop \"{}\" has {} children and stop \"{}\" {}; every stop of a "
                "level must have the same number",
                file, name, n, first->game_object().name(), first_count);
        }
    }
    // One tutorial stop makes the whole level a tutorial. Its stops have been checked by now, but
    // the zone rules do not apply.
    if (tutorial) return std::nullopt;

    int plain = 0;
    int touched = 0;
    const DropCheck1* touched_zone = nullptr;
    for (const DropCheck* z : zones) {
        if (const auto* t = dynamic_cast<const DropCheck1*>(z)) {
            ++touched;
            if (!touched_zone) touched_zone = t;
        } else {
            ++plain;
        }
    }
    // Extra zones alone are not enough: a DropCheck1 only raises the hand-off flag, and it takes a
    // DropCheck's update to act on it.
    if (plain == 0) return fmt::format("Level {}: it has no drop-off zone (DropCheck)", file);
    const int level = level_number(game);
    // DropCheck::update ignores the hand-off up to level 15, so a delivery at a DropCheck1 there
    // would hide the controls with nothing to follow.
    if (touched_zone && level >= 1 && level <= 15)
        return fmt::format(
            "Level {}: zone \"{}\" (DropCheck1) is for levels from 16 on; level {} needs one "
            "delivery at a DropCheck",
            file, touched_zone->game_object().name(), level);
    // Both kinds add to the same total. Level 25 needs 3, so one plain and two extra zones pass
    // while two plain ones are refused. A number outside 1 to 30 needs 0 and passes.
    const int need = deliveries_needed(level);
    if (plain + touched < need)
        return fmt::format("Level {}: level {} needs {} deliveries but has {} drop-off zones", file,
                           level, need, plain + touched);
    return std::nullopt;
}

void build_refused_screen(Game& game) {
    // nlohmann::json makes an object of a brace list when every element is a pair starting with a
    // string, and an array otherwise, so one brace more or less changes the shape of the scene.
    // The button's target and operation must match the object name given here and the name bound
    // in RefusedLevel.
    const nlohmann::json doc = {
        {"objects",
         {{{"name", "RefusedLevel"}, {"components", {{{"type", "RefusedLevel"}}}}},
          {{"name", "Canvas"},
           {"components", {{{"type", "Canvas"}}}},
           {"children",
            {{{"name", "Background"},
              {"components",
               {{{"type", "Image"},
                 {"size", {1280, 800}},
                 {"color", {0.12, 0.14, 0.2, 1}},
                 {"raycast_target", false}}}}},
             {{"name", "RefusedText"},
              {"position", {0, 80, 0}},
              {"components",
               {{{"type", "Label"},
                 {"key", "LevelRefused"},
                 {"text", "This level cannot be played: its file is faulty."},
                 {"font_size", 40},
                 {"size", {1000, 160}},
                 {"wrap", true}}}}},
             {{"name", "BackToMenu"},
              {"position", {0, -140, 0}},
              {"components",
               {{{"type", "Image"}, {"picture", "ui/button_generic.png"}, {"size", {360, 90}}},
                {{"type", "Button"}, {"target", "RefusedLevel"}, {"operation", "BackToMenu"}}}},
              {"children",
               {{{"name", "BackToMenuText"},
                 {"components",
                  {{{"type", "Label"},
                    {"key", "BackToMenu"},
                    {"text", "Back to the menu"},
                    {"font_size", 34},
                    {"size", {340, 80}}}}}}}}}}}}}}};
    SceneFileLoader(game).load(doc, "refused level");
}

RefusedLevel::RefusedLevel() {
    bind("BackToMenu", [this] { BackToMenu(); });
}

void RefusedLevel::start() {
    // When no language is given, the texts written in the scene document stay.
    if (const auto n = screen_language(game())) localize_scene(game(), *n);
}

void RefusedLevel::update() {
    if (game().input().back_pressed()) {
        game().input().take_back();
        BackToMenu();
    }
}

void RefusedLevel::BackToMenu() {
    game().scenes().load(scene_names::kMenu);
}

}  // namespace mr::game
