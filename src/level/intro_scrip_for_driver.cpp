/*
 * Runs the opening as a chain of delayed calls. start() chooses the entry point: a first run goes
 * through Fun1, which schedules Fun2, which schedules Fun3, while a later run jumps straight to
 * Fun3. Both paths therefore end in the same camera switch.
 */
#include "level/intro_scrip_for_driver.h"

#include "level/driver_scene.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/tween.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr double kIntroShot = 5.0;
constexpr double kLaterRunSwitch = 0.1;
constexpr float kFadeSeconds = 2.0f;
constexpr float kDimAlpha = 0.75f;
constexpr double kSwitchIntoBrightening = 1.0;

void fade(Game& game, const Ref<GameObject>& image, float alpha) {
    GameObject* o = image.get();
    if (!o) return;
    o->set_active(true);
    enable_screen_piece(o, true);
    game.tweens().fade_to(*o, alpha, kFadeSeconds).ease = Ease::in_quart;
}
}  // namespace

IntroScripForDriver::IntroScripForDriver() {
    // invoke() is given these names as strings, so a renamed step must change here and at its
    // invoke() call.
    bind("Fun1", [this] { Fun1(); });
    bind("Fun2", [this] { Fun2(); });
    bind("Fun3", [this] { Fun3(); });
}

void IntroScripForDriver::load(FieldReader& r) {
    r.ref("BlackImage", BlackImage);
    r.ref("IntroCam", IntroCam);
    r.ref("SecondCam", SecondCam);
    r.ref("IntroManager", IntroManager);
    r.ref("MoveBtn", MoveBtn);
    r.read("buildTexPageWidth", buildTexPageWidth);
    r.read("buildTexPageHeight", buildTexPageHeight);
}

void IntroScripForDriver::start() {
    // On a first run this value stands through all three steps; only the later-run branch below
    // raises it again.
    prefs().set_int(keys::kPauseClick, flag::kNo);
    size_screen_piece(BlackImage.get(), buildTexPageWidth, buildTexPageHeight);
    if (prefs().get_int(std::string(keys::kIntroLevelIsDone.name)) == flag::kNo) {
        invoke("Fun1", kIntroShot);
    } else {
        invoke("Fun3", kLaterRunSwitch);
        prefs().set_int(keys::kPauseClick, flag::kYes);
    }
}

void IntroScripForDriver::Fun1() {
    fade(game(), BlackImage, kDimAlpha);
    invoke("Fun2", kFadeSeconds);
}

void IntroScripForDriver::Fun2() {
    fade(game(), BlackImage, 0.0f);
    // This fires halfway through the 2 s fade. With a quartic ease-in only 0.5^4 = 1/16 of the
    // change is done by then, so alpha is still about 0.70 and the cameras switch behind a dim
    // screen.
    invoke("Fun3", kSwitchIntoBrightening);
}

void IntroScripForDriver::Fun3() {
    show(IntroCam, false);
    show(SecondCam, true);
    show(IntroManager, true);
    show(MoveBtn, true);
}

}  // namespace mr::game
