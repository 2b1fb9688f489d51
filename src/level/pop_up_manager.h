#pragma once
// The level's countdown and its pop-ups. One per level scene ("IntroLevel" and every
// numbered level): it resets the per-level flags, freezes the level on its first pop-up,
// runs the countdown label and fails the level when the time is up, shows the route
// pop-ups (task, time, camera) that the zones on the road ask for, and, in "IntroLevel",
// the intro pop-up, the control instructions and the pop-up after the first pick-up.
//
// Freezing is the global time scale 0; the countdown reads the scaled time since the level
// was loaded, so time spent reading a pop-up is not charged to the player.

#include <array>
#include <cstdint>
#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "state/keys.h"

namespace mr {
class FieldReader;
class GameObject;
class Label;
}  // namespace mr

namespace mr::game {

/// The level's pop-ups and countdown (on the level frame's "PopUpManager" object).
class PopUpManager : public Component {
public:
    PopUpManager();

    // Intro pop-up of "IntroLevel": the frame, its OK button, the dimmer, the pop-up.
    Ref<GameObject> IntroLevelPopUpFrame, OkBtn, AlphaImg, IntroPopupobj;
    // The three control groups of the HUD, shown and hidden together.
    Ref<GameObject> ButtonsObj, ButtonsObj1, ButtonsObj2;
    // First pick-up pop-up of "IntroLevel".
    Ref<GameObject> ChildrenPickedObj, ChildFrame, OkBtn1, AlphaImg1;
    // Objective, task, time and camera pop-ups, and the pointers of the last two.
    Ref<GameObject> Level1Obj, Level1Obj2, Level1Obj3, Level1Obj4, CameraArwObj, TimeArwOBj;
    Ref<GameObject> Level1PopUp, AlphaImg2, Okbtn2;              // objective
    Ref<GameObject> Level1PopUp1, AlphaImg3, Okbtn3;             // task
    Ref<GameObject> Level1PopUp2, AlphaImg4, Okbtn4;             // time
    Ref<GameObject> Level1PopUp3, AlphaImg5, Okbtn5, CameraBtn;  // camera
    // Control instructions of "IntroLevel": the overlay, its full-screen tap catcher and
    // its pictures.
    Ref<GameObject> Level1Instruction, TransImg, popupBg, CloseBtn, Arrow1, Arrow2, Arrow3, Arrow4;

    /// Seconds on the countdown: the level rules' time limit when the scene has them.
    float countDownSeconds = 0;
    float restSeconds = 0;
    std::int32_t displaySeconds = 0;
    std::int32_t displayMinutes = 0;
    std::int32_t roundedRestSeconds = 0;
    /// The countdown label.
    Ref<Label> TimeLimit;
    /// The last text written to it.
    std::string text;

    /// The five language sets, one object per language in the order of "SelectedLanguage":
    /// 0 the control instructions, 1 the intro pop-up, 2 the first pick-up pop-up, 3 the
    /// task pop-up, 4 the time pop-up.
    std::array<std::array<Ref<GameObject>, language::kCount>, 5> LanguageSets;

    float buildTexPageWidth = 1280;
    float buildTexPageHeight = 800;

    /// Reads the scene fields (the names above; the language sets as "English",
    /// "Arabic1", ... "Dutch4").
    void load(FieldReader& r);

    void start() override;
    /// Pop-up step.
    void update() override;
    /// Countdown step.
    void on_gui() override;

    /// "CanClickPause" := 1 (called 1 s after the right pop-up is dismissed).
    void CanClickP();
    /// Shows the control groups, the control instructions and their text; freezes.
    void MakeInstTrue();
    /// Sizes a picture for the screen from its size on the 1280 x 800 reference screen.
    void GuiTextureSizer(const Ref<GameObject>& guitexture, float textureWidth,
                         float textureHeight);
    /// Asks the service object to preload an interstitial and a rewarded video.
    void SendRequestOfAds();

    /// The countdown's text for `rest` seconds left: "MM:SS", rounded up to whole seconds,
    /// the absolute value once past zero.
    static std::string format_rest(float rest);

private:
    void show_controls(bool on);
    void show_language_set(int set, bool on);
    bool pressed(const Ref<GameObject>& button) const;
    /// Unfreezes and gives the steering wheel back: every pop-up's dismissal.
    void resume_play();
    void back_key();
    void close_objective();
    void close_task();
    void close_time();
    void close_camera();
    void close_instructions(bool hide_text);
    void close_first_pick_up();
    void close_intro();

    std::string scene_;  // the scene the level plays as
    bool intro_ = false;
    bool failed_ = false;
    bool countdown_ = false;
    FaultMemo timeout_fault_, pop_up_faults_[4];
};

}  // namespace mr::game
