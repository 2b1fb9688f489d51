#pragma once
// The level's camera manager: shows one of the numbered views of the player's bus.
//
//   0 chase (orbit camera off, the driving camera detached and following)
//   1 orbit            2 cockpit (driver's seat)
//   3 wheel, 4 pick-up (`PickUpCam`), 5 drop-off (`DropCam`): the driving camera attached
//     to the bus at the pose of the bus's marker "WheelCamPos", "PickUpCamPos",
//     "DropCamPos"
//
// A view that cannot be shown (orbit while `useOrbitCamera` is off, a camera or marker
// missing from the scene) shows the chase view instead and logs why; the mode number
// keeps the value written, so the camera button goes on counting from it.

#include <cstdint>

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class Game;
class GameObject;
}  // namespace mr

namespace mr::game {

class BusController;

/// On the "CameraManager" object, beside a CameraRig.
class CameraManager : public Component {
public:
    CameraManager();

    /// The camera mode (0 at level start); write it, then call ApplyCameraMode().
    std::int32_t cameraMode = 0;
    /// The orbit view may be used.
    bool useOrbitCamera = true;
    /// The driving camera (chase view and views 3 to 5).
    Ref<GameObject> DrivingCamera;
    /// The orbit camera.
    Ref<GameObject> OrbitCamera;
    /// The cockpit camera.
    Ref<GameObject> CockpitCamera;
    /// The marker objects of the player's bus for views 3, 4 and 5 (found on the bus).
    Ref<GameObject> WheelCam, PickUpCam, DropCam;

    void start() override;
    /// Key "c" applies the current mode; the player's bus is looked up until found.
    void update() override;

    /// Applies `cameraMode`: 6 or more becomes 0 first; a negative mode changes nothing.
    void ApplyCameraMode();
    /// Writes `mode` and applies it.
    void SetCameraMode(std::int32_t mode);
    /// The on-screen camera button: next of chase, orbit, cockpit (3 or more gives 0).
    void CameraButton();

    /// The view actually shown (differs from `cameraMode` when a view fell back), or -1.
    int shownView() const { return shown_; }
    /// The level's camera manager, or null.
    static CameraManager* find(Game& game);

    /// Reads "cameraMode", "useOrbitCamera" and the three camera objects.
    void load(FieldReader& r);

private:
    bool FindBus();
    void LetGoOf(GameObject& bus);
    void ShowChase();
    bool ShowAttached(GameObject* marker);
    void Fallback(const char* why);
    void UseCamera(GameObject* camera);

    Ref<GameObject> bus_;
    int shown_ = -1;
};

}  // namespace mr::game
