#pragma once
// The objective page of a level's first pop-up: one variant per language, each with the
// mission of the level in its language (MissionText), and a background stretched over the
// camera's whole view (SpriteSize).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "state/keys.h"

namespace mr {
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

/// Shows the variant of the page in the player's language.
class ObjectivePage : public Component {
public:
    /// The page's variants, one per "SelectedLanguage" value in order (English first).
    std::vector<Ref<GameObject>> LangObj;

    void load(FieldReader& r);
    /// Shows LangObj[L - 1] for L = "SelectedLanguage"; a number without a variant shows
    /// none and is logged.
    void start() override;
};

/// Fills a text (a Label, or a ScreenText) once, when it starts: the mission of the
/// selected level (ObjectivePage true) or a fixed caption, and sizes its font from the
/// screen width.
class MissionText : public Component {
public:
    /// The fixed caption.
    std::string TextToDisplay;
    /// The font size is the screen's width divided by this (positive; 0 keeps the size).
    std::int32_t SizeForText = 40;
    /// True: the mission of "SelectedLevel"; false: TextToDisplay.
    bool ObjectivePage = false;
    /// One mission per level, level 1 first, in the variant's language.
    std::vector<std::string> TextsForLevels;

    /// Scene fields: the four above, or instead of written texts "mission_key" (a key of
    /// the text table with "{level}" in it, "Mission{level}") and "language" (the column:
    /// "Japanese"), which fill TextsForLevels for every level of the level plan, and
    /// "caption_key" for TextToDisplay.
    void load(FieldReader& r);
    void start() override;

    /// The font size for `screen_width` and `size_for_text`, or nullopt when the divisor is
    /// not positive.
    static std::optional<int> font_size_for(int screen_width, std::int32_t size_for_text);

private:
    void fill_from_table();
    void set_font_size();
    void set_text(const std::string& text);
    std::string mission_key_, language_, caption_key_;
};

/// Stretches its object's picture over the whole view of the main camera, every frame.
/// The picture is the object's MeshRenderer, one world unit wide and high at scale 1; the
/// view's half height is the camera's at the object's distance.
class SpriteSize : public Component {
public:
    void update() override;
    /// The local scale that makes a picture of `sprite` world units fill a view of half
    /// height `half_height` on a screen of `screen` pixels: ((2 o / sh x sw) / w, 2 o / h, 1).
    static Vec3 fill_scale(Vec2 sprite, float half_height, Vec2 screen);
};

}  // namespace mr::game
