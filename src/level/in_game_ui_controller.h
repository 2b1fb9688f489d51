#pragma once
// The in-level HUD's own buttons: drive and reverse, horn, indicators, headlights, and the
// pause panel (resume, home, retry) with the back key. It finds the parts of the bus the
// player drives by their names (its indicator lights and headlight projector) and the
// driving camera, once each.
//
// Every HUD button calls NewBtnActions with its own object name: "DriveActiv", "RevActiv",
// "Pause", "Horn", "Resume", "Home", "Retry", "Lefti", "Righti", "Light". In the window the
// keys r (drive/reverse), h (horn), l (lights), q and e (indicators) press them while the
// level runs, and a controller's Start opens and closes the pause panel.

#include <array>
#include <cstdint>
#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "state/keys.h"

namespace mr {
class AudioSource;
class FieldReader;
class GameObject;
}  // namespace mr

namespace mr::game {

/// The HUD's controller (on the HUD's root object).
class InGameUiController : public Component {
public:
    InGameUiController();

    /// The driving camera (its DrivingCamera holds the horn clip); found by name when empty.
    Ref<GameObject> CameraOBj;
    /// Direction icons.
    Ref<GameObject> GreenDrive, RedDrive, GreenRev, RedRev;
    /// Indicator and headlight button states.
    Ref<GameObject> RightIndicatorOn, RightIndicatorOff, LeftIndicatorOn, LeftIndicatorOff;
    Ref<GameObject> LightOn, LightOff;
    /// Each bus's indicator lights (index bus - 1), found by name for the bus in use.
    std::array<Ref<GameObject>, kBusCount> BusLeftInd, BusRightInd;
    /// Each bus's headlight projector (index bus - 1: LightObj, LightObj2 ... LightObj8).
    std::array<Ref<GameObject>, kBusCount> LightObj;
    /// The tutorial level's extra horn clip, played on the controller's own source.
    std::string HornSoundIntroLevel;
    /// The pause panel.
    Ref<GameObject> PauseObj;
    bool leftIndBool = false, RightIndBool = false, LightBool = false;
    /// Blink counter of both indicators; never reset within a level.
    std::int32_t CountForIndi = 0;
    /// The three control groups; found by name when empty.
    Ref<GameObject> Buttons, Buttons1, Buttons2;

    /// Reads the scene fields (the names above; the bus lights as "Bus1LeftInd" ...
    /// "Bus8RightInd" and "LightObj", "LightObj2" ... "LightObj8").
    void load(FieldReader& r);

    void start() override;
    void update() override;
    /// The back key, after the pop-ups have had it.
    void late_update() override;

    /// Every HUD button's handler.
    void NewBtnActions(const std::string& BtnAction);
    /// Opens the pause panel.
    void PauseBtnAction();
    /// Asks the service object to preload an interstitial.
    void SendRequestOfAds();
    /// One blink of each indicator.
    void RightIndicator();
    void LeftIndicator();
    /// "CanClickPause" := 0.
    void CheckPuase();
    /// Reloads the level (0.5 s after "Retry").
    void ReloadLevel();

private:
    void find_bus_parts(int bus);
    void show_direction(bool drive);
    void left_off();
    void right_off();
    void set_intensity(const Ref<GameObject>& light, float intensity);
    void open_pause();
    void close_pause();
    void window_keys();

    // The time scale that held when the pause panel opened, restored when it closes.
    float scale_before_pause_ = 1;
    bool retrying_ = false;
    FaultMemo drive_fault_, pause_fault_, bus_fault_;
};

}  // namespace mr::game
