/*
 * Sets up the level's music once, in start(): the source named by the scene file, or else the one
 * on the same object, gets the clip and looping before the stored music flag decides between
 * playing and stopping.
 */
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
    // A value that is neither 0 nor 1 is logged and counts as silent, as on every screen.
    if (!flag_says_silent(prefs(), keys::kMusicOn, log())) {
        log().info("Playing the sound");
        a->play();
    } else {
        log().info("Not Playing the sound");
        a->stop();
    }
}

void DrivingCamera::load(FieldReader& r) {
    // Only stored here; InGameUiController, for one, plays HornSound from this component.
    r.read("ButtonActionSound", ButtonActionSound);
    r.read("ButtonActionSound1", ButtonActionSound1);
    r.read("HornSound", HornSound);
    r.read("BgAudio", BgAudio);
    r.ref("Audio", Audio);
}

}  // namespace mr::game
