#include "level/driving_camera.h"

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "state/keys.h"

namespace mr::game {

void DrivingCamera::start() {
    if (!Audio) Audio = game_object().get_component<AudioSource>();
    AudioSource* a = Audio.get();
    if (!a) {
        log().error("The driving camera has no sound source; the level plays no music");
        return;
    }
    a->clip = BgAudio;
    a->loop = true;
    if (prefs().get_int(keys::kMusicOn) == sound_flag::kPlays) {
        log().info("Playing the sound");
        a->play();
    } else if (prefs().get_int(keys::kMusicOn) == sound_flag::kSilent) {
        log().info("Not Playing the sound");
        a->stop();
    } else {
        log().errorf(
            "\"{}\" holds {}, which is neither 0 (plays) nor 1 (silent); the level "
            "music is left as it is",
            keys::kMusicOn, prefs().get_int(keys::kMusicOn));
    }
}

void DrivingCamera::load(FieldReader& r) {
    r.read("ButtonActionSound", ButtonActionSound);
    r.read("ButtonActionSound1", ButtonActionSound1);
    r.read("HornSound", HornSound);
    r.read("BgAudio", BgAudio);
    r.ref("Audio", Audio);
}

}  // namespace mr::game
