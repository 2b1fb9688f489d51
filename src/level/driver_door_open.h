#pragma once
// The driver walk-in's door: the first-run pop-ups and their back-key rules, the held
// background load of the level, and the door sequence that runs when the driver walks
// into the trigger zone at the bus door (placed on that zone).
//
// Door sequence, from the moment the driver enters (scaled seconds): 0 cameras switch,
// log "aaaaaa"; 1 the selected bus's door animators are enabled; 1.22 the driver walks
// in (controller off); 2.72 the doors open; 3.22 log "Truee", the screen dims; 5.22 the
// level may replace the scene. It runs once per scene, however often the driver comes
// back into the zone before the controller is switched off.

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/scene.h"

namespace mr {
class Collider;
class FieldReader;
}  // namespace mr

namespace mr::game {

/// Class-wide value of DriverDoorOpen: the level scene the door leads to.
struct DriverDoorOpenShared {
    std::string levelname;
};

class DriverDoorOpen final : public Component {
public:
    /// The driver (Animator with "walk" and "open", a CharacterController); the point it
    /// is drawn to once boarding; an object hidden when boarding starts.
    Ref<GameObject> Driver, MoveToPos, Temp;
    /// Walking camera, door camera, intro shot (active while the intro runs).
    Ref<GameObject> FirstCam, SecondCam, IntroCam;
    /// The door objects of the eight buses (each with an Animator).
    Ref<GameObject> Door, Door2, Door3, Door31, Door4, Door41, Door5, Door51, Door6, Door7, Door71,
        Door8, Door81;
    /// Hidden when the scene starts.
    std::vector<Ref<GameObject>> SceneObj;
    /// Full-screen dimmer; the on-screen controller's knob and base.
    Ref<GameObject> BlackImage, DriverController, DriverControllerBg;
    /// First pop-up and its ten language objects (languages 1 to 10 in order).
    Ref<GameObject> Popupobj, AlphaImg, popupbg, CloseBtn;
    Ref<GameObject> English, Arabic, Japan, french, Finish, German, italin, Norwaeign, swedish,
        Dutch;
    /// Second pop-up.
    Ref<GameObject> Level2Obj, AlphaImg1, popupbg1, CloseBtn1;
    bool CanMove = false;
    bool TempBoolForPopUp = true;
    /// The background load of the level scene.
    std::shared_ptr<AsyncLoad> AsynObj;
    float buildTexPageWidth = 1280;
    float buildTexPageHeight = 800;

    DriverDoorOpen();
    /// Reads the scene fields.
    void load(FieldReader& r);
    void start() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;

    /// The class-wide level name.
    std::string& levelname();

    void MakeSecondTrue();
    void CanClick();
    void MakeDoorOpen();
    void MakeDoreOpen();
    void MakeDoreOpen1();
    void MakeDoreOpen2();
    void MakeDoreOpen3();

    /// True once the door sequence has begun in this scene.
    bool door_sequence_started() const { return door_started_; }

private:
    /// The door objects of bus `bus` (one or two).
    std::vector<GameObject*> doors_of(int bus) const;
    /// The language object of the stored language (null when none applies).
    GameObject* language_object() const;
    void size_popups();
    void show_first_popup();
    bool pressed(const Ref<GameObject>& button) const;
    bool door_started_ = false;
};

}  // namespace mr::game
