/*
 * Runs the HUD of a level: buttons and keys arrive as action names in NewBtnActions(), while the
 * back key works the pause panel straight from late_update(). Drive mode and the selected bus live
 * in the prefs, and update() rereads them each frame, so the direction lamps also follow changes
 * made elsewhere. Indicators blink through repeating named invokes that a toggle starts and
 * cancels. Pausing remembers the time scale it found and closing the panel gives it back.
 */
#include "level/in_game_ui_controller.h"

#include "level/driving_camera.h"
#include "level/level_frame.h"
#include "level/level_names.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/media.h"
#include "platform/render_components.h"
#include "platform/store.h"

namespace mr::game {

namespace {

// Each period is one step, lit or dark, so a full blink takes 2 s.
constexpr double kBlinkPeriod = 1.0;
constexpr double kRetryDelay = 0.5;

// Controller Start: the pause button, or Resume while the panel shows.
constexpr std::string_view kPauseKey = "pause";

// For example, "IndicatorLeftBus" and 3 give "IndicatorLeftBus3".
std::string bus_part(std::string_view part, int bus) {
    return std::string(part) + std::to_string(bus);
}

}  // namespace

// NewBtnActions gets its action name as the message's value. LeftIndicator, RightIndicator and
// ReloadLevel are also called by these names from this class's own invokes, so the texts must stay
// equal.
InGameUiController::InGameUiController() {
    bind("NewBtnActions", [this](const Value& v) { NewBtnActions(value_text(v)); });
    bind("PauseBtnAction", [this] { PauseBtnAction(); });
    bind("SendRequestOfAds", [this] { SendRequestOfAds(); });
    bind("RightIndicator", [this] { RightIndicator(); });
    bind("LeftIndicator", [this] { LeftIndicator(); });
    bind("CheckPuase", [this] { CheckPuase(); });
    bind("ReloadLevel", [this] { ReloadLevel(); });
}

void InGameUiController::load(FieldReader& r) {
    r.ref("CameraOBj", CameraOBj);
    r.ref("GreenDrive", GreenDrive);
    r.ref("RedDrive", RedDrive);
    r.ref("GreenRev", GreenRev);
    r.ref("RedRev", RedRev);
    r.ref("RightIndicatorOn", RightIndicatorOn);
    r.ref("RightIndicatorOff", RightIndicatorOff);
    r.ref("LeftIndicatorOn", LeftIndicatorOn);
    r.ref("LeftIndicatorOff", LeftIndicatorOff);
    r.ref("LightOn", LightOn);
    r.ref("LightOff", LightOff);
    // Bus 3 reads "Bus3LeftInd", "Bus3RightInd" and "LightObj3" into slot 2; the first bus's light
    // has the plain key "LightObj".
    for (int n = kFirstBus; n <= kBusCount; ++n) {
        const auto i = static_cast<std::size_t>(n - kFirstBus);
        r.ref(bus_part("Bus", n) + "LeftInd", BusLeftInd[i]);
        r.ref(bus_part("Bus", n) + "RightInd", BusRightInd[i]);
        r.ref(n == kFirstBus ? std::string("LightObj") : bus_part("LightObj", n), LightObj[i]);
    }
    r.read("HornSoundIntroLevel", HornSoundIntroLevel);
    r.ref("PauseObj", PauseObj);
    r.ref("Buttons", Buttons);
    r.ref("Buttons1", Buttons1);
    r.ref("Buttons2", Buttons2);
}

void InGameUiController::start() {
    show(RightIndicatorOn, false);
    show(LeftIndicatorOn, false);
    // The mode is a stored value, so a reverse left over from earlier would otherwise be picked up
    // by update() and the level would begin in reverse.
    prefs().set_int(keys::kDriveMode, drive_mode::kDrive);
    show_direction(true);
    leftIndBool = RightIndBool = LightBool = false;
    show(LightOn, false);
}

void InGameUiController::update() {
    // Parts of the bus in use, looked up until found (the bus may switch on late).
    const int bus = read_value(prefs(), log(), keys::kSelectedBusNo, &bus_fault_);
    // The number becomes an array index, so the range is checked before it is used.
    if (bus >= kFirstBus && bus <= kBusCount) find_bus_parts(bus);
    if (!CameraOBj) CameraOBj = game().find(level_names::kDrivingCamera);
    if (!Buttons) Buttons = game().find("Buttons");
    if (!Buttons1) Buttons1 = game().find("Buttons1");
    if (!Buttons2) Buttons2 = game().find("Buttons2");

    const auto mode = read(prefs(), log(), keys::kDriveMode, &drive_fault_);
    // A stored value that is neither mode leaves the lamps as they were.
    if (mode == drive_mode::kDrive) show_direction(true);
    if (mode == drive_mode::kReverse) show_direction(false);

    window_keys();
}

void InGameUiController::late_update() {
    // After every update, so that a pop-up that took this press has said so.
    if (!game().input().back_pressed() || game().input().back_taken()) return;
    // Permission is checked before the press is taken, so a press that may not pause stays
    // untaken.
    if (read_value(prefs(), log(), keys::kCanClickPause, &pause_fault_) != flag::kYes) return;
    game().input().take_back();
    // Goes straight to the panel, without the plugin calls that the "Pause" and "Resume" actions
    // make.
    if (showing(PauseObj))
        close_pause();
    else
        open_pause();
}

void InGameUiController::window_keys() {
    const Input& in = game().input();
    // An open panel is closed first. A new one opens only while time runs, so this key cannot put
    // the panel over a pop-up that has frozen the game. The return keeps driving keys pressed in
    // the same frame from acting too.
    if (in.key_down(kPauseKey)) {
        if (showing(PauseObj))
            NewBtnActions("Resume");
        else if (game().time().time_scale() > 0)
            NewBtnActions("Pause");
        return;
    }
    // The driving keys work while the level runs (no pop-up, no pause panel).
    if (game().time().time_scale() <= 0 || showing(PauseObj)) return;
    // Asks for the opposite of the stored mode, so one key switches both ways.
    if (in.key_down("r")) {
        NewBtnActions(prefs().get_int(keys::kDriveMode) == drive_mode::kReverse ? "DriveActiv"
                                                                                : "RevActiv");
    }
    if (in.key_down("h")) NewBtnActions("Horn");
    if (in.key_down("l")) NewBtnActions("Light");
    if (in.key_down("q")) NewBtnActions("Lefti");
    if (in.key_down("e")) NewBtnActions("Righti");
}

void InGameUiController::find_bus_parts(int bus) {
    const auto i = static_cast<std::size_t>(bus - kFirstBus);
    // A light found here is hidden at once, to match LightBool, which starts as false.
    if (!LightObj[i]) {
        LightObj[i] = game().find(bus_part("BlobLightProjectorBus", bus));
        show(LightObj[i], false);
    }
    // The left reference stands for the pair: once it is set neither side is looked up again, so a
    // scene file that names the left one must name the right one as well.
    if (!BusLeftInd[i]) {
        BusLeftInd[i] = game().find(bus_part("IndicatorLeftBus", bus));
        BusRightInd[i] = game().find(bus_part("IndicatorRightBus", bus));
    }
}

// Two of the four lamps show at a time: green for the mode in use, red for the other.
void InGameUiController::show_direction(bool drive) {
    show(GreenDrive, drive);
    show(RedRev, drive);
    show(RedDrive, !drive);
    show(GreenRev, !drive);
}

// Action names are matched exactly, and an unknown one is only logged. The pause permission
// appears in the log line but does not stop an action here.
void InGameUiController::NewBtnActions(const std::string& BtnAction) {
    log().infof("{}venu : {}", BtnAction, prefs().get_int(keys::kCanClickPause));
    if (BtnAction == "DriveActiv") {
        log().info("DriveMode");
        prefs().set_int(keys::kDriveMode, drive_mode::kDrive);
    }
    if (BtnAction == "RevActiv") {
        prefs().set_int(keys::kDriveMode, drive_mode::kReverse);
        log().info("Reverse");
    }
    if (BtnAction == "Pause") {
        log().info("Pause");
        PauseBtnAction();
    }
    if (BtnAction == "Horn") {
        // The clip name comes from the camera's DrivingCamera and the sound from the AudioSource
        // beside it; if either is missing, the camera stays silent.
        if (CameraOBj) {
            auto* cam = CameraOBj->get_component<DrivingCamera>();
            auto* source = CameraOBj->get_component<AudioSource>();
            if (cam && source) source->play_one_shot(cam->HornSound);
        }
        // In the intro level this object's own source plays its own horn clip, independently of
        // the camera.
        if (game().scenes().active_scene_name() == scene_names::kIntroLevel) {
            if (auto* own = game_object().get_component<AudioSource>())
                own->play_one_shot(HornSoundIntroLevel);
            log().info("Horn");
        }
    }
    if (BtnAction == "Resume") {
        close_pause();
        SendRequestOfAds();
    }
    if (BtnAction == "Home") {
        // The pause panel has set the scale to 0, and this path leaves without close_pause(), so
        // the scale is set here.
        game().time().set_time_scale(1);
        SendRequestOfAds();
        log().info("Home");
        game().scenes().load(scene_names::kMenu);
    }
    if (BtnAction == "Retry" && !retrying_) {
        // Further presses during the half second before the reload would schedule more reloads.
        retrying_ = true;
        // The reload's delay counts scaled time and would not run out while the scale is 0.
        game().time().set_time_scale(1);
        SendRequestOfAds();
        log().info("Retry");
        invoke("ReloadLevel", kRetryDelay);
    }
    if (BtnAction == "Lefti") {
        // The other side goes dark first, so the two indicators do not blink together.
        right_off();
        leftIndBool = !leftIndBool;
        if (leftIndBool) {
            // Takes the first blink step at once; the repeating call carries on a second later.
            LeftIndicator();
            invoke_repeating("LeftIndicator", kBlinkPeriod, kBlinkPeriod);
            // The HUD picture stays lit as long as the indicator is on; only the lamp on the bus
            // blinks.
            show(LeftIndicatorOn, true);
            show(LeftIndicatorOff, false);
        } else {
            left_off();
        }
    }
    if (BtnAction == "Righti") {
        left_off();
        RightIndBool = !RightIndBool;
        if (RightIndBool) {
            RightIndicator();
            invoke_repeating("RightIndicator", kBlinkPeriod, kBlinkPeriod);
            show(RightIndicatorOn, true);
            show(RightIndicatorOff, false);
        } else {
            right_off();
        }
    }
    if (BtnAction == "Light") {
        LightBool = !LightBool;
        show(LightOn, LightBool);
        show(LightOff, !LightBool);
        // The HUD pictures change even when the stored bus number is out of range; only the bus's
        // light is skipped then.
        const int bus = read_value(prefs(), log(), keys::kSelectedBusNo, &bus_fault_);
        if (bus >= kFirstBus && bus <= kBusCount)
            show(LightObj[static_cast<std::size_t>(bus - kFirstBus)], LightBool);
    }
}

void InGameUiController::open_pause() {
    // Opening a panel that already shows must not record its own 0 as the scale to restore, or
    // closing it would leave the game frozen.
    if (!showing(PauseObj)) scale_before_pause_ = game().time().time_scale();
    game().time().set_time_scale(0);
    show(PauseObj, true);
}

void InGameUiController::close_pause() {
    // The panel gives back the time scale it found: a pop-up under it stays frozen.
    if (showing(PauseObj)) game().time().set_time_scale(scale_before_pause_);
    // Hidden last, because the test above needs the panel still showing. With the panel already
    // closed, the time scale is left alone.
    show(PauseObj, false);
}

// The plugin is called before time is frozen and the panel shown.
void InGameUiController::PauseBtnAction() {
    call_plugin_manager(game(), "ShowInterstialAd");
    open_pause();
}

void InGameUiController::SendRequestOfAds() {
    call_plugin_manager(game(), "RequestInterstitial");
}

// Loading the active scene by its own name starts the level over.
void InGameUiController::ReloadLevel() {
    game().scenes().load(game().scenes().active_scene_name());
}

void InGameUiController::left_off() {
    // Cancelled before the lamp is set to 0, so no later blink step lights it again.
    cancel_invoke("LeftIndicator");
    show(LeftIndicatorOn, false);
    show(LeftIndicatorOff, true);
    const int bus = read_value(prefs(), log(), keys::kSelectedBusNo, &bus_fault_);
    if (bus >= kFirstBus && bus <= kBusCount)
        set_intensity(BusLeftInd[static_cast<std::size_t>(bus - kFirstBus)], 0);
}

void InGameUiController::right_off() {
    cancel_invoke("RightIndicator");
    show(RightIndicatorOn, false);
    show(RightIndicatorOff, true);
    const int bus = read_value(prefs(), log(), keys::kSelectedBusNo, &bus_fault_);
    if (bus >= kFirstBus && bus <= kBusCount)
        set_intensity(BusRightInd[static_cast<std::size_t>(bus - kFirstBus)], 0);
}

void InGameUiController::LeftIndicator() {
    // The step uses the count before it is raised: 4 gives a dark lamp, 5 a lit one, 6 a dark one.
    // Both sides share the counter and it is not reset, so the first step after a press may be
    // either.
    const std::int32_t c = CountForIndi++;
    const int bus = read_value(prefs(), log(), keys::kSelectedBusNo, &bus_fault_);
    if (bus >= kFirstBus && bus <= kBusCount)
        set_intensity(BusLeftInd[static_cast<std::size_t>(bus - kFirstBus)], c % 2 != 0 ? 1 : 0);
}

void InGameUiController::RightIndicator() {
    // Goes on from wherever the left side's steps left the shared counter.
    const std::int32_t c = CountForIndi++;
    const int bus = read_value(prefs(), log(), keys::kSelectedBusNo, &bus_fault_);
    if (bus >= kFirstBus && bus <= kBusCount)
        set_intensity(BusRightInd[static_cast<std::size_t>(bus - kFirstBus)], c % 2 != 0 ? 1 : 0);
}

void InGameUiController::set_intensity(const Ref<GameObject>& light, float intensity) {
    // Until find_bus_parts() has found the lamp the reference is unset, and blink steps pass
    // without effect.
    if (!light) return;
    if (auto* l = light->get_component<Light>()) l->intensity = intensity;
}

// While the stored value is kNo, late_update() ignores the back key.
void InGameUiController::CheckPuase() {
    prefs().set_int(keys::kCanClickPause, flag::kNo);
}

}  // namespace mr::game
