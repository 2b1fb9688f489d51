#pragma once
// The settings panel's render scale button: shows how large the 3D view is drawn
// ("RenderScale": automatic, or a percentage of the window) and steps through the
// choices on each press. The window reads the key every frame; the interface is always
// drawn at full size.

#include <string>

#include "platform/component.h"
#include "platform/media.h"
#include "platform/ui.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

class RenderScaleSetting final : public Component {
public:
    /// The label on the button (the current choice) and the caption over it.
    Ref<Label> value, caption;
    /// Plays the button click (the menu's sound source), unless sound is off.
    Ref<AudioSource> click_source;
    std::string click_clip = "click";
    /// The text-table key of the word for the automatic choice, in the player's language
    /// (without a language, or without that text, the scene's own text stays).
    std::string automatic_key = "RenderScaleAuto";

    RenderScaleSetting();
    void load(FieldReader& r);
    void start() override;

    /// Steps to the next choice (automatic, 100 %, 75 %, 50 %, automatic...) and stores it;
    /// a value that is not one of the choices steps to automatic.
    void Next();

private:
    std::string automatic_text_;  // for the chosen language
    void show_choice();
};

}  // namespace mr::game
