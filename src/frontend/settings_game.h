#pragma once
// Layout of a settings screen built from screen-space textures: sizes its seven
// textures to the screen when it starts.

#include "platform/component.h"
#include "platform/ui.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// Scales the settings screen's textures from the reference page to the screen.
class Settings_Game final : public Component {
public:
    // `Ref` is one of the textures, so the reference template is spelled mr::Ref here.
    /// The settings screen's textures.
    mr::Ref<ScreenTexture> SettingsBg, MusicBtn, SoundBtn, CloseBtn, ControlLeft, ControlRight, Ref;
    /// Width of the reference page the texture sizes are given in.
    float buildTexPageWidth = 1280;
    /// Height of the reference page.
    float buildTexPageHeight = 800;

    /// Reads the scene fields.
    void load(FieldReader& r);
    /// Sizes the textures to the screen.
    void start() override;
};

}  // namespace mr::game
