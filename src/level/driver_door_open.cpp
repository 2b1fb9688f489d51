/*
 * Runs the walk-in scene from its pop-ups to the switch into the level. start() localizes the
 * scene, picks the level and begins loading it with activation held back; update() polls the back
 * key and the close buttons and draws the boarding driver towards his mark. Entering the trigger
 * starts a chain of named invokes that ends with MakeDoreOpen3() releasing the load. A pop-up
 * freezes the game with time scale 0, so whatever closes one in update() sets the scale back to 1.
 */
#include "level/driver_door_open.h"

#include "frontend/screen_language.h"
#include "level/driver_scene.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/physics_components.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace mr::game {

namespace {
// Scaled seconds of the door sequence, counted from the step before.
constexpr double kEnableDoors = 1.0;
// Counted from the trigger, not from kEnableDoors, so boarding begins 0.22 s after the door
// animators are enabled.
constexpr double kBoard = 1.22;
constexpr double kOpenDoors = 1.5;
constexpr double kDim = 0.5;
constexpr double kAllowLevel = 2.0;
// Pop-ups: the second follows the first; back-key pausing follows the second.
constexpr double kSecondPopup = 1.5;
constexpr double kPauseAllowed = 1.0;
// Boarding: the share of the remaining way the driver covers each frame at time scale 1.
constexpr float kBoardingPull = 0.01f;
constexpr float kDimAlpha = 0.75f;
constexpr float kDimSeconds = 1.0f;
constexpr std::string_view kDriverName = "driver";

// Gives null for an unset reference as well as for an object without an Animator, so callers need
// a single test.
Animator* animator(const Ref<GameObject>& o) {
    return o ? o->get_component<Animator>() : nullptr;
}
}  // namespace

// invoke() picks a step by this text, so a name changed here must change in the matching invoke()
// call too.
DriverDoorOpen::DriverDoorOpen() {
    bind("MakeSecondTrue", [this] { MakeSecondTrue(); });
    bind("CanClick", [this] { CanClick(); });
    bind("MakeDoorOpen", [this] { MakeDoorOpen(); });
    bind("MakeDoreOpen", [this] { MakeDoreOpen(); });
    bind("MakeDoreOpen1", [this] { MakeDoreOpen1(); });
    bind("MakeDoreOpen2", [this] { MakeDoreOpen2(); });
    bind("MakeDoreOpen3", [this] { MakeDoreOpen3(); });
}

// The keys are the spellings used in scene files; renaming a member must leave its key as it is.
void DriverDoorOpen::load(FieldReader& r) {
    r.ref("Driver", Driver);
    r.ref("MoveToPos", MoveToPos);
    r.ref("Temp", Temp);
    r.ref("FirstCam", FirstCam);
    r.ref("SecondCam", SecondCam);
    r.ref("IntroCam", IntroCam);
    r.ref("Door", Door);
    r.ref("Door2", Door2);
    r.ref("Door3", Door3);
    r.ref("Door31", Door31);
    r.ref("Door4", Door4);
    r.ref("Door41", Door41);
    r.ref("Door5", Door5);
    r.ref("Door51", Door51);
    r.ref("Door6", Door6);
    r.ref("Door7", Door7);
    r.ref("Door71", Door71);
    r.ref("Door8", Door8);
    r.ref("Door81", Door81);
    r.refs("SceneObj", SceneObj);
    r.ref("BlackImage", BlackImage);
    r.ref("DriverController", DriverController);
    r.ref("DriverControllerBg", DriverControllerBg);
    r.ref("Popupobj", Popupobj);
    r.ref("AlphaImg", AlphaImg);
    r.ref("popupbg", popupbg);
    r.ref("CloseBtn", CloseBtn);
    r.ref("English", English);
    r.ref("Arabic", Arabic);
    r.ref("Japan", Japan);
    r.ref("french", french);
    r.ref("Finish", Finish);
    r.ref("German", German);
    r.ref("italin", italin);
    r.ref("Norwaeign", Norwaeign);
    r.ref("swedish", swedish);
    r.ref("Dutch", Dutch);
    r.ref("Level2Obj", Level2Obj);
    r.ref("AlphaImg1", AlphaImg1);
    r.ref("popupbg1", popupbg1);
    r.ref("CloseBtn1", CloseBtn1);
    r.read("buildTexPageWidth", buildTexPageWidth);
    r.read("buildTexPageHeight", buildTexPageHeight);
}

std::string& DriverDoorOpen::levelname() {
    return game().shared<DriverDoorOpenShared>().levelname;
}

// Row bus - 1 holds a bus's doors: bus 3 reads row 2 and gives Door3 and Door31, bus 6 gives Door6
// alone. Null entries and unset references are dropped, and a number out of range gives an empty
// list, so callers can simply loop. The table has eight rows, so a larger kBusCount needs more
// rows.
std::vector<GameObject*> DriverDoorOpen::doors_of(int bus) const {
    const Ref<GameObject>* table[8][2] = {{&Door, nullptr},  {&Door2, nullptr}, {&Door3, &Door31},
                                          {&Door4, &Door41}, {&Door5, &Door51}, {&Door6, nullptr},
                                          {&Door7, &Door71}, {&Door8, &Door81}};
    std::vector<GameObject*> out;
    if (bus < kFirstBus || bus > kBusCount) return out;
    for (const Ref<GameObject>* d : table[bus - 1]) {
        if (d && d->get()) out.push_back(d->get());
    }
    return out;
}

// Language n is entry n - 1: 1 gives English, 10 gives Dutch. The array must keep the order of the
// language numbers and have an entry for each one up to language::kCount, because the range check
// relies on that constant and not on the array's length.
GameObject* DriverDoorOpen::language_object() const {
    const Ref<GameObject>* objects[] = {&English, &Arabic, &Japan,     &french,  &Finish,
                                        &German,  &italin, &Norwaeign, &swedish, &Dutch};
    const auto lang = selected_language(prefs(), log());
    if (!lang || *lang < 1 || *lang > language::kCount) return nullptr;
    return objects[*lang - 1]->get();
}

// All sizes are in pixels of the reference screen; size_screen_piece() scales them where needed.
void DriverDoorOpen::size_popups() {
    size_screen_piece(AlphaImg.get(), buildTexPageWidth, buildTexPageHeight);
    size_screen_piece(popupbg.get(), 782, 518);
    size_screen_piece(CloseBtn.get(), 105, 105);
    size_screen_piece(AlphaImg1.get(), buildTexPageWidth, buildTexPageHeight);
    size_screen_piece(popupbg1.get(), 782, 518);
    size_screen_piece(CloseBtn1.get(), 105, 105);
}

// start() and update() can both call this for the same pop-up; a second call only sets the same
// state again.
void DriverDoorOpen::show_first_popup() {
    size_popups();
    show(Popupobj, true);
    if (GameObject* l = language_object()) l->set_active(true);
    game().time().set_time_scale(0);
}

void DriverDoorOpen::start() {
    // The pop-ups, the pause panel and the hints speak the player's language.
    if (const auto lang = screen_language(game())) localize_scene(game(), *lang);

    show(Level2Obj, false);
    TempBoolForPopUp = true;
    // While the intro shot is showing, the first pop-up is left to update(), which opens it once
    // IntroCam is gone.
    const int done = prefs().get_int(std::string(keys::kIntroLevelIsDone.name));
    if (done == flag::kNo && !showing(IntroCam)) {
        show_first_popup();
        enable_screen_piece(DriverController.get(), false);
    }
    // With the intro level done, the walk-in runs at normal speed whatever time scale it was
    // entered with.
    if (done > flag::kNo) {
        show(Popupobj, false);
        game().time().set_time_scale(1);
    }
    levelname() = playable_level(game(), level_after_driver(game()));

    size_screen_piece(BlackImage.get(), buildTexPageWidth, buildTexPageHeight);
    size_screen_piece(DriverControllerBg.get(), 204, 204);
    CanMove = false;
    for (const auto& o : SceneObj) show(o, false);

    // The level loads while the player walks, but must not replace this scene until the door
    // sequence has ended.
    AsynObj = game().scenes().load_async(levelname());
    if (AsynObj) AsynObj->allow_scene_activation = false;
}

// An enabled ScreenTexture decides alone; the UiElement is asked only when there is no such
// texture. A hidden button, or one with neither piece enabled, does not count as pressed.
bool DriverDoorOpen::pressed(const Ref<GameObject>& button) const {
    const Input& in = game().input();
    if (!in.pointer_down() || !showing(button)) return false;
    if (auto* t = button->get_component<ScreenTexture>(); t && t->is_active_and_enabled())
        return t->screen_rect().contains(in.pointer_position());
    if (auto* e = button->get_component<UiElement>(); e && e->is_active_and_enabled())
        return e->screen_rect().contains(in.pointer_position());
    return false;
}

void DriverDoorOpen::update() {
    Time& time = game().time();
    // One press closes one pop-up at most, the first before the second. take_back() marks the
    // press as used, so a component that checks back_taken() does not act on it as well.
    if (game().input().back_pressed()) {
        if (showing(Popupobj)) {
            show(Popupobj, false);
            time.set_time_scale(1);
            invoke("MakeSecondTrue", kSecondPopup);
            game().input().take_back();
        } else if (showing(Level2Obj)) {
            show(Level2Obj, false);
            time.set_time_scale(1);
            invoke("CanClick", kPauseAllowed);
            game().input().take_back();
        }
    }
    // The first frame after the intro shot: the first pop-up.
    if (TempBoolForPopUp && !showing(IntroCam) &&
        prefs().get_int(std::string(keys::kIntroLevelIsDone.name)) == flag::kNo) {
        show_first_popup();
        // Without this the pop-up would reopen in each later frame, since the stored value is
        // still kNo.
        TempBoolForPopUp = false;
    }
    // Each frame covers a share of what remains, so the driver slows down as he gets closer: 10 m
    // away at time scale 1 he moves 0.1 m, then 0.099 m. At time scale 0 the share is 0 and he
    // stands still.
    if (CanMove && Driver && MoveToPos) {
        const Vec3 from = Driver->transform().position();
        const Vec3 to = MoveToPos->transform().position();
        Driver->transform().set_position(glm::mix(from, to, kBoardingPull * time.time_scale()));
    }
    if (pressed(CloseBtn)) {
        log().info("Clicked");
        show(Popupobj, false);
        if (GameObject* l = language_object()) l->set_active(false);
        time.set_time_scale(1);
        invoke("MakeSecondTrue", kSecondPopup);
    }
    if (pressed(CloseBtn1)) {
        time.set_time_scale(1);
        show(Level2Obj, false);
    }
}

// Runs by name after the first pop-up is closed, whether by the back key or by its button.
void DriverDoorOpen::MakeSecondTrue() {
    show(Level2Obj, true);
    game().time().set_time_scale(0);
}

void DriverDoorOpen::CanClick() {
    prefs().set_int(keys::kPauseClick, flag::kYes);
}

void DriverDoorOpen::on_trigger_enter(Collider& other) {
    // The match is by exact object name, so the scene's driver object has to be called "driver".
    if (other.game_object().name() != kDriverName) return;
    // A driver stepping out and back in before boarding starts does not start it again.
    if (door_started_) return;
    door_started_ = true;
    log().info("aaaaaa");
    show(FirstCam, false);
    show(SecondCam, true);
    if (Animator* a = animator(Driver)) a->set_bool("open", true);
    // Two steps with nearly the same name: MakeDoorOpen only enables the animators, while
    // MakeDoreOpen starts boarding and schedules the rest. Both delays run from now, so
    // MakeDoorOpen comes first although it is scheduled second.
    invoke("MakeDoreOpen", kBoard);
    invoke("MakeDoorOpen", kEnableDoors);
}

// Nothing is told to open yet; MakeDoreOpen1() sets the opening parameter 1.72 s later, when the
// animators are already running.
void DriverDoorOpen::MakeDoorOpen() {
    for (GameObject* d : doors_of(selected_bus(prefs(), log()))) {
        if (auto* a = d->get_component<Animator>()) a->set_enabled(true);
    }
}

void DriverDoorOpen::MakeDoreOpen() {
    show(Temp, false);
    // From the next update() on, the driver is drawn towards MoveToPos.
    CanMove = true;
    if (Animator* a = animator(Driver)) a->set_bool("walk", true);
    // Boarding: the driver no longer bumps into the bus or sets off triggers.
    if (Driver) {
        if (auto* c = Driver->get_component<CharacterController>()) c->set_enabled(false);
    }
    invoke("MakeDoreOpen1", kOpenDoors);
}

void DriverDoorOpen::MakeDoreOpen1() {
    if (Driver) Driver->transform().set_euler_angles({0, 90, 0});
    if (Animator* a = animator(Driver)) a->set_bool("open", true);
    const int bus = selected_bus(prefs(), log());
    for (GameObject* d : doors_of(bus)) {
        auto* a = d->get_component<Animator>();
        if (!a) continue;
        // The first bus's door animators listen to the boolean "open", the others to the integer
        // "OpenDoor"; a door added to a bus needs the parameter its bus number selects.
        if (bus == kFirstBus)
            a->set_bool("open", true);
        else
            a->set_integer("OpenDoor", 1);
    }
    invoke("MakeDoreOpen2", kDim);
}

void DriverDoorOpen::MakeDoreOpen2() {
    log().info("Truee");
    if (GameObject* b = BlackImage.get()) {
        // The object and its screen piece are switched on before the fade starts, as the fade
        // works on a piece that is being drawn.
        b->set_active(true);
        enable_screen_piece(b, true);
        // The fade lasts 1 s and the level is released 2 s after this step, so at normal speed the
        // screen stays fully dimmed for about a second first.
        game().tweens().fade_to(*b, kDimAlpha, kDimSeconds).ease = Ease::in_quart;
    }
    invoke("MakeDoreOpen3", kAllowLevel);
}

// Lifts the hold that start() put on the load; without a load there is nothing to release.
void DriverDoorOpen::MakeDoreOpen3() {
    // A level still loading switches in as soon as it is ready.
    if (AsynObj) AsynObj->allow_scene_activation = true;
}

}  // namespace mr::game
