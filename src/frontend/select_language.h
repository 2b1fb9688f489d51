#pragma once
// The language screen (scene "SelectLanguage"): ten language buttons; a press stores the
// language number and opens the menu.

#include <optional>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/media.h"
#include "platform/ui.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// The language number of a language button name ("USA" 1 ... "Dutch" 10), or nullopt.
std::optional<int> language_of_button(std::string_view button_name);

/// The language screen's component.
class SelectLanguage final : public Component {
public:
    /// Not used by the component.
    Ref<Label> languagetext;
    /// Not used by the component.
    std::string ButtonActionSound;
    /// The sound source on the component's own object (taken at start).
    Ref<AudioSource> Audio;
    /// The screen's music.
    std::string BgAudio;

    /// Binds `SelectLanguGeFun` for the language buttons.
    SelectLanguage();
    /// Reads the scene fields.
    void load(FieldReader& r);
    /// Plays the music by "MusicOn" and stores English until a button is pressed.
    void start() override;
    /// A language button: stores its language number and switches to "Menu" at once.
    void SelectLanguGeFun(const std::string& Language);
};

}  // namespace mr::game
