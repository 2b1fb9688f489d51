// The texture-built settings screen: every texture sized from the 1280 x 800 page to the
// screen, per axis.

#include <gtest/gtest.h>

#include "frontend/settings_game.h"
#include "platform/game.h"

namespace mr::game {
namespace {

// Each texture is hung on a Settings_Game field with a spoiled inset, two frames run, and the
// inset must come out as its page size scaled by separate width and height factors.
TEST(SettingsGameTest, TexturesAreStretchedPerAxisFromTheReferencePage) {
    GameConfig config;
    config.echo_log = false;
    config.screen_width = 1920;
    config.screen_height = 1080;
    Game game(std::move(config));
    game.scenes().registry().add("Settings", [](Game&) {});
    game.boot("Settings");

    auto& layout = game.create_object("Settings").add_component<Settings_Game>();
    struct Case {
        // Points at the component's own field, so one table both fills the fields and reads them
        // back.
        mr::Ref<ScreenTexture>* field;
        float w, h;
    };
    const Case cases[] = {
        {&layout.SettingsBg, 652, 628}, {&layout.MusicBtn, 51, 33},
        {&layout.SoundBtn, 51, 33},     {&layout.CloseBtn, 92, 88},
        {&layout.ControlLeft, 38, 40},  {&layout.ControlRight, 38, 40},
        {&layout.Ref, 1280, 800},
    };
    for (const Case& c : cases) {
        auto& t = game.create_object("Texture").add_component<ScreenTexture>();
        // The offset 50, 60 is wrong on purpose: the zeros below must be written by the layout.
        t.pixel_inset = Rect{50, 60, 1, 1};
        *c.field = &t;
    }
    // Created between frames: it starts in the second.
    game.frame(1.0 / 60);
    game.frame(1.0 / 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const Rect r = (*c.field)->pixel_inset;
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        // 1920 / 1280 is 1.5 and 1080 / 800 is 1.35, so 51 x 33 becomes 76.5 x 44.55.
        EXPECT_FLOAT_EQ(r.w, c.w * 1.5f);
        EXPECT_FLOAT_EQ(r.h, c.h * 1.35f);
    }
}

}  // namespace
}  // namespace mr::game
