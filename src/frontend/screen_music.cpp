/*
 * Looks up the sound source beside the screen component, hands it the clip and applies the stored
 * music switch to it.
 */
#include "frontend/screen_music.h"

#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

AudioSource* set_up_screen_music(Component& screen, const std::string& clip, std::string_view what,
                                 bool follow_setting) {
    auto* audio = screen.game_object().get_component<AudioSource>();
    if (!audio) {
        screen.log().errorf("{} \"{}\" has no sound source; it stays silent", what,
                            screen.game_object().name());
        return nullptr;
    }
    audio->clip = clip;
    // With false the source only receives the clip; it is neither started nor stopped here.
    if (follow_setting) {
        if (flag_says_silent(screen.prefs(), keys::kMusicOn, screen.log()))
            audio->stop();
        else
            audio->play();
    }
    return audio;
}

}  // namespace mr::game
