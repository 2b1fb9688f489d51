/*
 * Runs a level's pop-ups as a small state machine kept in the preferences and in the visibility of
 * the scene objects. start arms the preference flags and freezes time. From then on update turns
 * each requested flag into a shown pop-up and turns presses or the back key into one of the close
 * methods, most of which hand play back through resume_play at once. on_gui separately works out
 * the time left and loads the failure scene at zero. load has to run before start, because start
 * sizes and hides the objects that load finds.
 */
#include "level/pop_up_manager.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "frontend/screen_language.h"
#include "level/level_frame.h"
#include "level/level_rules.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace mr::game {

namespace {

constexpr double kCanClickDelay = 1.0;
constexpr double kInstructionsDelay = 1.0;
constexpr std::string_view kLevel1 = "Level1";

// The language objects' names, in the order of "SelectedLanguage".
constexpr std::string_view kLanguageNames[language::kCount] = {
    "English", "Arabic", "Japan",     "french",  "Finish",
    "German",  "italin", "Norwaeign", "swedish", "Dutch"};
// Indexed by the same set numbers as the enum below and the first dimension of LanguageSets, so a
// new set has to be added in all three.
constexpr std::string_view kSetSuffix[5] = {"", "1", "2", "3", "4"};

enum Set { kInstructionSet = 0, kIntroSet = 1, kFirstPickUpSet = 2, kTaskSet = 3, kTimeSet = 4 };

// Reference-screen sizes of the pop-up pieces.
constexpr float kFrameW = 782, kFrameH = 518;
constexpr float kButtonSide = 105;
constexpr float kScreenW = 1280, kScreenH = 800;
constexpr float kArrowW = 160, kArrowH = 328;
constexpr float kCameraBtnW = 88, kCameraBtnH = 68;

// A shown object with neither a UiElement nor a ScreenTexture counts as enabled, because it has no
// switch of its own to ask.
bool active_and_enabled(const Ref<GameObject>& o) {
    if (!showing(o)) return false;
    if (auto* e = o->get_component<UiElement>()) return e->enabled();
    if (auto* t = o->get_component<ScreenTexture>()) return t->enabled();
    return true;
}

}  // namespace

// invoke takes its targets by these names, so a string changed here has to change in the invoke
// calls too.
PopUpManager::PopUpManager() {
    bind("CanClickP", [this] { CanClickP(); });
    bind("MakeInstTrue", [this] { MakeInstTrue(); });
    bind("SendRequestOfAds", [this] { SendRequestOfAds(); });
}

void PopUpManager::load(FieldReader& r) {
    r.ref("IntroLevelPopUpFrame", IntroLevelPopUpFrame);
    r.ref("OkBtn", OkBtn);
    r.ref("AlphaImg", AlphaImg);
    r.ref("IntroPopupobj", IntroPopupobj);
    r.ref("ButtonsObj", ButtonsObj);
    r.ref("ChildrenPickedObj", ChildrenPickedObj);
    r.ref("ButtonsObj1", ButtonsObj1);
    r.ref("ButtonsObj2", ButtonsObj2);
    r.ref("ChildFrame", ChildFrame);
    r.ref("OkBtn1", OkBtn1);
    r.ref("AlphaImg1", AlphaImg1);
    r.ref("Level1Obj", Level1Obj);
    r.ref("Level1Obj2", Level1Obj2);
    r.ref("Level1Obj3", Level1Obj3);
    r.ref("Level1Obj4", Level1Obj4);
    r.ref("CameraArwObj", CameraArwObj);
    r.ref("TimeArwOBj", TimeArwOBj);
    r.ref("Level1PopUp", Level1PopUp);
    r.ref("AlphaImg2", AlphaImg2);
    r.ref("Okbtn2", Okbtn2);
    r.ref("Level1PopUp1", Level1PopUp1);
    r.ref("AlphaImg3", AlphaImg3);
    r.ref("Okbtn3", Okbtn3);
    r.ref("Level1PopUp2", Level1PopUp2);
    r.ref("AlphaImg4", AlphaImg4);
    r.ref("Okbtn4", Okbtn4);
    r.ref("Level1PopUp3", Level1PopUp3);
    r.ref("AlphaImg5", AlphaImg5);
    r.ref("Okbtn5", Okbtn5);
    r.ref("CameraBtn", CameraBtn);
    r.ref("Level1Instruction", Level1Instruction);
    r.ref("TransImg", TransImg);
    r.ref("popupBg", popupBg);
    r.ref("CloseBtn", CloseBtn);
    r.ref("Arrow1", Arrow1);
    r.ref("Arrow2", Arrow2);
    r.ref("Arrow3", Arrow3);
    r.ref("Arrow4", Arrow4);
    r.read("countDownSeconds", countDownSeconds);
    r.ref("TimeLimit", TimeLimit);
    for (std::size_t set = 0; set < LanguageSets.size(); ++set) {
        for (std::size_t l = 0; l < LanguageSets[set].size(); ++l) {
            // The joined name is the scene field to look up, so its spelling has to match the
            // scene data: set 3 with language index 1 reads "Arabic3".
            const std::string name = std::string(kLanguageNames[l]) + std::string(kSetSuffix[set]);
            r.ref(name, LanguageSets[set][l]);
        }
    }
}

void PopUpManager::start() {
    // The level begins frozen, and time starts moving when a dismissal calls resume_play.
    game().time().set_time_scale(0);
    prefs().set_int(keys::kTimePopup, popup_state::kArmed);
    prefs().set_int(keys::kTaskPref, popup_state::kArmed);
    prefs().set_int(keys::kCameraPopUp, popup_state::kArmed);
    // Stays at no until CanClickP runs, which happens a while after certain pop-ups are closed.
    prefs().set_int(keys::kCanClickPause, flag::kNo);
    prefs().set_int(keys::kCanLevelFail, level_fail::kMayFail);

    scene_ = played_level_scene(game());
    intro_ = scene_ == scene_names::kIntroLevel;
    // A positive limit from the rules replaces the value load read from the scene; without one,
    // the scene's value stands.
    if (const LevelRules* rules = LevelRules::find(game()); rules && rules->time_limit > 0)
        countDownSeconds = rules->time_limit;
    // With no positive limit from either source, on_gui returns at once, so the label is left
    // alone and time can't fail the level.
    countdown_ = countDownSeconds > 0;
    if (!countdown_) log().info("The level has no time limit; no countdown runs");

    // The frame's texts in the player's language (the pop-ups' language objects show
    // their own language; this writes every keyed label of the level).
    if (const std::optional<int> n = screen_language(game())) localize_scene(game(), *n);

    // The two branches size different sets of pop-ups: the intro level has its own, and the other
    // levels have objective, task, time and perhaps camera.
    if (intro_) {
        show(Level1Instruction, false);
        GuiTextureSizer(popupBg, kFrameW, kFrameH);
        GuiTextureSizer(CloseBtn, kButtonSide, kButtonSide);
        GuiTextureSizer(TransImg, kScreenW, kScreenH);
        for (const auto* arrow : {&Arrow1, &Arrow2, &Arrow3, &Arrow4})
            GuiTextureSizer(*arrow, kArrowW, kArrowH);
        show_language_set(kIntroSet, true);

        show_controls(false);
        show(ChildrenPickedObj, false);
        GuiTextureSizer(IntroLevelPopUpFrame, kFrameW, kFrameH);
        GuiTextureSizer(OkBtn, kButtonSide, kButtonSide);
        GuiTextureSizer(AlphaImg, kScreenW, kScreenH);
        GuiTextureSizer(AlphaImg1, kScreenW, kScreenH);
        GuiTextureSizer(ChildFrame, kFrameW, kFrameH);
        GuiTextureSizer(OkBtn1, kButtonSide, kButtonSide);
        // Armed only here, because update looks at this key only when intro_ is set.
        prefs().set_int(keys::kFirstTimePickedUp, first_pick_up::kArmed);
    } else {
        GuiTextureSizer(AlphaImg2, kScreenW, kScreenH);
        GuiTextureSizer(Level1PopUp, kFrameW, kFrameH);
        GuiTextureSizer(Okbtn2, kButtonSide, kButtonSide);
        show_controls(false);
        GuiTextureSizer(AlphaImg3, kScreenW, kScreenH);
        GuiTextureSizer(Level1PopUp1, kFrameW, kFrameH);
        GuiTextureSizer(Okbtn3, kButtonSide, kButtonSide);
        GuiTextureSizer(AlphaImg4, kScreenW, kScreenH);
        GuiTextureSizer(Level1PopUp2, kFrameW, kFrameH);
        GuiTextureSizer(Okbtn4, kButtonSide, kButtonSide);
        // The camera pop-up is sized wherever a level has one (only "Level1" and the
        // test level do).
        if (Level1Obj4) {
            GuiTextureSizer(AlphaImg5, kScreenW, kScreenH);
            GuiTextureSizer(Level1PopUp3, kFrameW, kFrameH);
            GuiTextureSizer(Okbtn5, kButtonSide, kButtonSide);
            GuiTextureSizer(CameraBtn, kCameraBtnW, kCameraBtnH);
        }
    }
    SendRequestOfAds();
}

std::string PopUpManager::format_rest(float rest) {
    // Rounding up keeps "00:01" on the label until the last second is fully used. 75.2 becomes 76,
    // which splits into 1 and 16 and gives "01:16". Past zero, -5.5 becomes -5 and the absolute
    // values give "00:05".
    const auto rounded = static_cast<std::int32_t>(std::ceil(rest));
    const std::int32_t seconds = std::abs(rounded % 60);
    const std::int32_t minutes = std::abs(rounded / 60);
    return fmt::format("{:02}:{:02}", minutes, seconds);
}

void PopUpManager::on_gui() {
    if (!countdown_) return;
    // Worked out afresh from the level's clock on each call instead of being counted down, so the
    // number of calls per frame has no effect. With a limit of 120 and 44.3 seconds played, 75.7
    // are left and the label shows "01:16".
    restSeconds = countDownSeconds - static_cast<float>(game().time().time_since_level_load());
    // failed_ lets the failure scene be requested once only. While kCanLevelFail holds another
    // value, failure is held back and the countdown runs on below zero; the flag is looked at
    // again on each call, so the level can still fail later.
    if (restSeconds <= 0 && !failed_ &&
        read_value(prefs(), log(), keys::kCanLevelFail, &timeout_fault_) == level_fail::kMayFail) {
        failed_ = true;
        log().info("No time");
        prefs().set_int(keys::kLevelFailCond, fail_reason::kTimeRanOut);
        game().scenes().load(scene_names::kLevelFailed);
    }
    roundedRestSeconds = static_cast<std::int32_t>(std::ceil(restSeconds));
    displaySeconds = std::abs(roundedRestSeconds % 60);
    displayMinutes = std::abs(roundedRestSeconds / 60);
    text = fmt::format("{:02}:{:02}", displayMinutes, displaySeconds);
    if (TimeLimit) TimeLimit->text = text;
}

// Works in a fixed order: back key, zone requests, then pointer presses. Since the back key comes
// first, it can't close a pop-up that this same update is about to open.
void PopUpManager::update() {
    if (game().input().back_pressed()) back_key();

    // Every key is read with a memo slot of its own: 0 time, 1 task, 2 camera, 3 first pick-up.
    const auto state = [this](const IntKey& key, FaultMemo& memo) {
        return read_value(prefs(), log(), key, &memo);
    };
    if (state(keys::kTimePopup, pop_up_faults_[0]) == popup_state::kRequested) {
        // The request is marked done before the object is tested, so it is served once. A level
        // without this pop-up then logs one error per request instead of one per frame. The task
        // and camera requests below work the same way.
        prefs().set_int(keys::kTimePopup, popup_state::kDone);
        if (Level1Obj3) {
            show(Level1Obj3, true);
            show(TimeArwOBj, true);
            show_language_set(kTimeSet, true);
            game().time().set_time_scale(0);
        } else {
            log().error("The time zone was reached, but the level has no time pop-up");
        }
    }
    if (state(keys::kTaskPref, pop_up_faults_[1]) == popup_state::kRequested) {
        prefs().set_int(keys::kTaskPref, popup_state::kDone);
        if (Level1Obj2) {
            show(Level1Obj2, true);
            show_language_set(kTaskSet, true);
            game().time().set_time_scale(0);
            // The task pop-up also takes the control groups away, and close_task brings them back.
            show_controls(false);
        } else {
            log().error("The task zone was reached, but the level has no task pop-up");
        }
    }
    if (state(keys::kCameraPopUp, pop_up_faults_[2]) == popup_state::kRequested) {
        prefs().set_int(keys::kCameraPopUp, popup_state::kDone);
        if (Level1Obj4) {
            show(Level1Obj4, true);
            show(CameraArwObj, true);
            game().time().set_time_scale(0);
        } else {
            log().error("The camera zone was reached, but the level has no camera pop-up");
        }
    }

    if (intro_) {
        // Unlike the zone requests, this state is not cleared on showing. The block repeats on
        // each update, holding time at 0, until close_first_pick_up writes kDismissed.
        if (state(keys::kFirstTimePickedUp, pop_up_faults_[3]) ==
            first_pick_up::kFirstChildSeated) {
            show(ChildrenPickedObj, true);
            show_language_set(kFirstPickUpSet, true);
            show_controls(false);
            game().time().set_time_scale(0);
        }
        if (pressed(OkBtn)) close_intro();
        // A press anywhere on the screen counts, with no test of its position. The press on OkBtn
        // just above can't also close the instructions, because close_intro shows them only after
        // a delay.
        if (game().input().pointer_down() && active_and_enabled(TransImg)) close_instructions(true);
        if (pressed(OkBtn1)) close_first_pick_up();
        // The buttons below belong to the numbered levels' pop-ups, so the intro level is finished
        // here.
        return;
    }
    if (pressed(Okbtn2)) close_objective();
    if (pressed(Okbtn3)) close_task();
    if (pressed(Okbtn4)) close_time();
    if (pressed(Okbtn5)) close_camera();
}

// Closes at most one pop-up per press, the first in this order that is showing. It doesn't consult
// intro_, so what is on the screen decides. When nothing is open the press is left untaken, and
// the pause panel can use it in its late update.
void PopUpManager::back_key() {
    log().info("escape");
    bool closed = true;
    if (showing(IntroPopupobj)) {
        close_intro();
    } else if (active_and_enabled(TransImg)) {
        // With false, only the overlay object is hidden and the language object keeps its own
        // state; a pointer press passes true and hides both.
        close_instructions(false);
    } else if (showing(ChildrenPickedObj)) {
        close_first_pick_up();
    } else if (showing(Level1Obj)) {
        close_objective();
    } else if (showing(Level1Obj2)) {
        close_task();
    } else if (showing(Level1Obj3)) {
        close_time();
    } else if (showing(Level1Obj4)) {
        close_camera();
    } else {
        closed = false;
    }
    // The press that closed a pop-up does not also open or close the pause panel.
    if (closed) game().input().take_back();
}

// Freezes are not counted, so a single call sets time going again whatever had put it at 0.
void PopUpManager::resume_play() {
    game().time().set_time_scale(1);
    // Every dismissal gives the steering wheel back; boarding and delivery take it away
    // again while they run.
    prefs().set_int(keys::kCanShowSteeringWheel, flag::kYes);
}

// The control groups stay hidden after this, because the instructions bring them back: play runs
// for the short delay, then MakeInstTrue shows both and freezes time again.
void PopUpManager::close_intro() {
    show(IntroPopupobj, false);
    resume_play();
    invoke("MakeInstTrue", kInstructionsDelay);
}

void PopUpManager::close_instructions(bool hide_text) {
    show(Level1Instruction, false);
    if (hide_text) show_language_set(kInstructionSet, false);
    show_controls(true);
    resume_play();
}

void PopUpManager::close_first_pick_up() {
    // Has to be written when the pop-up goes away, or the next update would show it again and
    // freeze the level.
    prefs().set_int(keys::kFirstTimePickedUp, first_pick_up::kDismissed);
    show(ChildrenPickedObj, false);
    show_controls(true);
    resume_play();
}

void PopUpManager::close_objective() {
    show(Level1Obj, false);
    show_controls(true);
    resume_play();
    // In "Level1" closing the objective leaves "CanClickPause" at no, and there it is the time
    // pop-up's dismissal that schedules the change.
    if (scene_ != kLevel1) invoke("CanClickP", kCanClickDelay);
}

void PopUpManager::close_task() {
    show(Level1Obj2, false);
    resume_play();
    show_controls(true);
    prefs().set_int(keys::kTaskPref, popup_state::kDone);
}

// Hides the pointer along with the pop-up, since update showed the two together as separate
// objects.
void PopUpManager::close_time() {
    show(Level1Obj3, false);
    show(TimeArwOBj, false);
    resume_play();
    show_controls(true);
    prefs().set_int(keys::kTimePopup, popup_state::kDone);
    invoke("CanClickP", kCanClickDelay);
}

void PopUpManager::close_camera() {
    show(Level1Obj4, false);
    show(CameraArwObj, false);
    resume_play();
    show_controls(true);
    prefs().set_int(keys::kCameraPopUp, popup_state::kDone);
}

// Scheduled by close_time, and by close_objective outside "Level1"; closing the task or camera
// pop-up doesn't lead here.
void PopUpManager::CanClickP() {
    prefs().set_int(keys::kCanClickPause, flag::kYes);
}

void PopUpManager::MakeInstTrue() {
    show_controls(true);
    show(Level1Instruction, true);
    show_language_set(kInstructionSet, true);
    game().time().set_time_scale(0);
}

void PopUpManager::GuiTextureSizer(const Ref<GameObject>& guitexture, float textureWidth,
                                   float textureHeight) {
    // A level need not have every pop-up, so start can pass empty references without testing them
    // first.
    if (!guitexture) return;
    // The size becomes a share of the reference page first. With the default page, 782 x 518 gives
    // about 0.611 x 0.648. A screen texture in a 1920-pixel-wide window is then 1173 pixels wide,
    // while a canvas element comes back to 782 x 518 and leaves the stretching to its canvas.
    const float w = textureWidth / buildTexPageWidth;
    const float h = textureHeight / buildTexPageHeight;
    if (auto* t = guitexture->get_component<ScreenTexture>()) {
        // A screen texture's inset is in window pixels.
        t->pixel_inset = Rect{0, 0, w * static_cast<float>(game().screen_width()),
                              h * static_cast<float>(game().screen_height())};
    } else if (auto* e = guitexture->get_component<UiElement>()) {
        // A canvas element is laid out on the reference screen, which the canvas stretches
        // to the window per axis; it keeps the place the scene gives it.
        e->size = Vec2{w * kScreenW, h * kScreenH};
    } else {
        log().errorf("GuiTextureSizer: \"{}\" has no picture to size", guitexture->name());
    }
}

void PopUpManager::SendRequestOfAds() {
    call_plugin_manager(game(), "RequestInterstitial");
    call_plugin_manager(game(), "RequestRewardedVideoAd");
}

// Going through one helper keeps the three groups in the same state, which the pop-ups rely on
// when they hide and restore them.
void PopUpManager::show_controls(bool on) {
    show(ButtonsObj, on);
    show(ButtonsObj1, on);
    show(ButtonsObj2, on);
}

void PopUpManager::show_language_set(int set, bool on) {
    const int l = prefs().get_int(keys::kSelectedLanguage);
    // The stored language counts from 1 while the arrays count from 0, so 2 picks index 1,
    // "Arabic". A value outside the range changes nothing, and the pop-up then appears without its
    // language object.
    if (l < language::kEnglish || l > language::kCount) return;
    show(LanguageSets[static_cast<std::size_t>(set)][static_cast<std::size_t>(l - 1)], on);
}

// True only for a pointer press inside the picture of a button that is shown and enabled, so the
// buttons of closed pop-ups ignore presses at the same spot. An object with no picture has no
// rectangle to test and is never pressed.
bool PopUpManager::pressed(const Ref<GameObject>& button) const {
    const Input& in = game().input();
    if (!in.pointer_down() || !active_and_enabled(button)) return false;
    const Vec2 p = in.pointer_position();
    if (auto* e = button->get_component<UiElement>()) return e->screen_rect().contains(p);
    if (auto* t = button->get_component<ScreenTexture>()) return t->screen_rect().contains(p);
    return false;
}

}  // namespace mr::game
