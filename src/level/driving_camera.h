#pragma once
// The driving camera: the camera that follows the bus. It carries the level's shared
// sound material and starts the level's background music.

#include <string>

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class AudioSource;
class FieldReader;
}  // namespace mr

namespace mr::game {

/// On the driving camera object ("MainCamera"), beside its AudioSource and ChaseCamera.
class DrivingCamera : public Component {
public:
    /// Button click clip (HUD buttons).
    std::string ButtonActionSound;
    /// Delivery click clip (drop-off zones).
    std::string ButtonActionSound1;
    /// The horn clip (HUD horn button).
    std::string HornSound;
    /// The camera's sound source (found on the object when not set).
    Ref<AudioSource> Audio;
    /// The level's background music clip.
    std::string BgAudio;

    /// Puts `BgAudio` on the source and plays it while "MusicOn" is 0, else stops it.
    void start() override;
    /// Reads the clip names and "Audio" from a scene file.
    void load(FieldReader& r);
};

}  // namespace mr::game
