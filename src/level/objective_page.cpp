/*
 * Prepares a level's objective page. ObjectivePage activates the variant for the stored language,
 * MissionText writes and sizes a text once in start, and SpriteSize rescales a picture on each
 * update to cover the main camera's view. MissionText shows texts written in the scene or, when it
 * has keys and a language, first fills them from the text table, with one mission per planned
 * level.
 */
#include "level/objective_page.h"

#include <cmath>
#include <optional>

#include "frontend/screen_language.h"
#include "level/level_plan.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/render_components.h"
#include "platform/store.h"
#include "platform/text_table.h"
#include "platform/ui.h"

namespace mr::game {

namespace {
// Labels are laid out on the reference screen, which the canvas stretches to the window:
// a label's font is sized from the reference width.
constexpr int kReferenceWidth = 1280;
}  // namespace

void ObjectivePage::load(FieldReader& r) {
    r.refs("LangObj", LangObj);
}

void ObjectivePage::start() {
    const int l = prefs().get_int(keys::kSelectedLanguage);
    // The stored number counts from 1, so one equal to the list's size is still valid: with 9
    // variants, 9 picks index 8.
    if (l < language::kEnglish || static_cast<std::size_t>(l) > LangObj.size()) {
        log().errorf(
            "\"{}\" holds {}, and the objective page has variants for 1 to {}; no "
            "variant is shown",
            keys::kSelectedLanguage.name, l, LangObj.size());
        return;
    }
    // The other variants are not switched off here, so the scene has to hold them inactive.
    if (GameObject* page = LangObj[static_cast<std::size_t>(l - 1)].get()) page->set_active(true);
}

void MissionText::load(FieldReader& r) {
    r.read("TextToDisplay", TextToDisplay);
    r.read("SizeForText", SizeForText);
    r.read("ObjectivePage", ObjectivePage);
    r.read("TextsForLevels", TextsForLevels);
    r.read("mission_key", mission_key_);
    r.read("language", language_);
    r.read("caption_key", caption_key_);
    if (!mission_key_.empty() && language_.empty())
        r.error("mission_key", "needs the variant's \"language\"");
}

// The division drops the fraction: 1280 / 40 gives 32, and 1280 / 50 gives 25. A zero divisor is
// turned away before it can divide.
std::optional<int> MissionText::font_size_for(int screen_width, std::int32_t size_for_text) {
    if (size_for_text <= 0) return std::nullopt;
    return screen_width / size_for_text;
}

void MissionText::fill_from_table() {
    if (language_.empty() || (mission_key_.empty() && caption_key_.empty())) return;
    const TextTable& table = text_table(game());
    const auto column = table.language_index(language_);
    if (!column) {
        log().errorf("MissionText on \"{}\": the text table has no language \"{}\"",
                     game_object().name(), language_);
        return;
    }
    if (!caption_key_.empty()) {
        // A key the table lacks leaves the scene's caption in place.
        if (const std::string* t = table.find(caption_key_, *column)) TextToDisplay = *t;
    }
    if (mission_key_.empty()) return;
    // Cleared only once the language's column is known, so an unknown language leaves the missions
    // written in the scene.
    TextsForLevels.clear();
    const std::size_t levels = level_plan(game()).levels.size();
    for (std::size_t n = 1; n <= levels; ++n) {
        const std::string key = insert_values(mission_key_, {{"level", std::to_string(n)}});
        const std::string* t = table.find(key, *column);
        if (!t) {
            log().errorf("The text table has no {} text for \"{}\"; the missions end at level {}",
                         language_, key, n - 1);
            // A gap would shift the later missions down by one, and start looks up level n at
            // index n - 1.
            break;
        }
        TextsForLevels.push_back(*t);
    }
}

void MissionText::start() {
    // Has to come first, since both branches below show texts that it may replace.
    fill_from_table();
    if (ObjectivePage) {
        // Serves only as a range check: TextsForLevels already holds a single language, so the
        // number picks no text.
        const int l = prefs().get_int(keys::kSelectedLanguage);
        const int n = prefs().get_int(keys::kSelectedLevel);
        if (l < language::kEnglish || l > language::kCount) {
            // No language: the scene's text stays.
        } else if (n < kFirstLevel || static_cast<std::size_t>(n) > TextsForLevels.size()) {
            log().errorf(
                "\"{}\" holds {}, and \"{}\" has missions for levels 1 to {}; its text "
                "stays",
                keys::kSelectedLevel.name, n, game_object().name(), TextsForLevels.size());
        } else {
            set_text(TextsForLevels[static_cast<std::size_t>(n - 1)]);
        }
        set_font_size();
    } else {
        set_font_size();
        set_text(TextToDisplay);
    }
}

void MissionText::set_font_size() {
    const bool label = game_object().get_component<Label>() != nullptr;
    // A Label is sized for the fixed reference width, since the canvas scales it afterwards; a
    // ScreenText alone uses the real screen width. An object with both gets the Label's size on
    // both.
    const auto size = font_size_for(label ? kReferenceWidth : game().screen_width(), SizeForText);
    if (!size) {
        log().errorf("MissionText on \"{}\": SizeForText is {}, not positive; the font size stays",
                     game_object().name(), SizeForText);
        return;
    }
    if (auto* l = game_object().get_component<Label>()) l->font_size = *size;
    if (auto* t = game_object().get_component<ScreenText>()) t->font_size = *size;
}

void MissionText::set_text(const std::string& text) {
    if (auto* l = game_object().get_component<Label>()) l->text = text;
    if (auto* t = game_object().get_component<ScreenText>()) t->text = text;
}

// For a 1 by 1 sprite, half height 5 and a 1600 by 800 screen, the view is 10 high and 10 / 800 *
// 1600 = 20 wide, giving (20, 10, 1).
Vec3 SpriteSize::fill_scale(Vec2 sprite, float half_height, Vec2 screen) {
    return Vec3{(2 * half_height / screen.y * screen.x) / sprite.x, 2 * half_height / sprite.y, 1};
}

void SpriteSize::update() {
    if (!game_object().get_component<MeshRenderer>()) return;
    // Reset before the camera is looked up, so without a main camera the picture stays at scale 1
    // rather than at its last stretch.
    game_object().transform().set_local_scale(Vec3{1, 1, 1});
    const Camera* camera = Camera::main(game());
    if (!camera) return;
    const Vec3 to = transform().position() - camera->transform().position();
    const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    // Half the field of view, turned from degrees to radians, spans the half height: 60 degrees at
    // distance 10 gives 10 * tan(30°), about 5.77.
    const float half_height =
        distance * std::tan(camera->field_of_view * 0.5f * 3.14159265f / 180.0f);
    const Vec2 screen{static_cast<float>(game().screen_width()),
                      static_cast<float>(game().screen_height())};
    // The mesh counts as one unit wide and high, so the scale equals the view's size in world
    // units.
    game_object().transform().set_local_scale(fill_scale(Vec2{1, 1}, half_height, screen));
}

}  // namespace mr::game
