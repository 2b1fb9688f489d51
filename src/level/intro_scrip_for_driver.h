#pragma once
// The driver walk-in's opening: on the first run an intro shot (5 s, then the screen dims
// and brightens again and the cameras switch 1 s into the brightening); on later runs the
// cameras switch after 0.1 s and the back key may pause at once.

#include "platform/component.h"
#include "platform/game_object.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

class IntroScripForDriver final : public Component {
public:
    /// Full-screen dimmer; the intro camera; the camera shown after it.
    Ref<GameObject> BlackImage, IntroCam, SecondCam;
    /// Shown with the walking camera: an object whose IntroManager hides the intro's
    /// pieces, and the walking joystick.
    Ref<GameObject> IntroManager, MoveBtn;
    float buildTexPageWidth = 1280;
    float buildTexPageHeight = 800;

    IntroScripForDriver();
    /// Reads the scene fields.
    void load(FieldReader& r);
    void start() override;

    void Fun1();
    void Fun2();
    void Fun3();
};

}  // namespace mr::game
