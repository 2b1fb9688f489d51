#pragma once
// The background music of a screen: the sound source on the screen's own object gets the
// screen's clip, and plays or stops by the music setting.

#include <string>
#include <string_view>

namespace mr {
class AudioSource;
class Component;
}  // namespace mr

namespace mr::game {

/// Gives the sound source on `screen`'s object the clip `clip`; when `follow_setting`,
/// plays it if "MusicOn" says music plays and stops it otherwise. Returns the source, or
/// null (logged, naming the screen as `what`) when the object has none.
AudioSource* set_up_screen_music(Component& screen, const std::string& clip, std::string_view what,
                                 bool follow_setting = true);

}  // namespace mr::game
