/*
 * Turns reference-page sizes into screen sizes on start, scaling width and height separately, so a
 * screen of another aspect ratio stretches the textures.
 */
#include "frontend/settings_game.h"

#include "platform/component_types.h"
#include "platform/game.h"

namespace mr::game {

void Settings_Game::load(FieldReader& r) {
    r.ref("SettingsBg", SettingsBg);
    r.ref("MusicBtn", MusicBtn);
    r.ref("SoundBtn", SoundBtn);
    r.ref("CloseBtn", CloseBtn);
    r.ref("ControlLeft", ControlLeft);
    r.ref("ControlRight", ControlRight);
    r.ref("Ref", Ref);
}

void Settings_Game::start() {
    const Vec2 screen = game().ui().screen_size();
    const auto fit = [&](const mr::Ref<ScreenTexture>& t, float w, float h) {
        if (!t) return;
        // With the default page and a 1920 by 1080 screen, SettingsBg gets 652 / 1280 * 1920 = 978
        // by 628 / 800 * 1080 = 847.8.
        t->pixel_inset =
            Rect{0, 0, w / buildTexPageWidth * screen.x, h / buildTexPageHeight * screen.y};
    };
    fit(SettingsBg, 652, 628);
    fit(MusicBtn, 51, 33);
    fit(SoundBtn, 51, 33);
    fit(CloseBtn, 92, 88);
    fit(ControlLeft, 38, 40);
    fit(ControlRight, 38, 40);
    fit(Ref, 1280, 800);
}

}  // namespace mr::game
