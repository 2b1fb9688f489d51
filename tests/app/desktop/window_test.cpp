// Window event pump tests: SDL events are pushed into the queue of a real window and read
// back as the plain input the front end sees.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/display_fixture.h"

namespace mr::desktop {
namespace {

using WindowTest = testing::DisplayTest;

// Feeds made-up SDL events to a real window and checks what one poll_events() call turns them
// into: named keys, held keys, pointer entries, and resize and quit flags. The push helpers each
// build one zeroed SDL_Event and queue it; SDL copies it, so the local may go out of scope. The
// event tests poll once first, because the queue may already hold events from window creation that
// would upset exact counts. Separate tests need no queue: they call the axis mapping, display
// check, renderer name check and pause tracking directly.
void push_key(SDL_Keycode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = code;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

// The position is in window units, not reference coordinates. `which` names the source mouse;
// SDL_TOUCH_MOUSEID there marks a mouse event that SDL made from a touch.
void push_mouse_button(int x, int y, bool down, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    SDL_PushEvent(&e);
}

// SDL gives finger positions as fractions of the window, 0 to 1, so unlike the mouse helper this
// one takes floats and no pixel sizes.
void push_finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
}

TEST_F(WindowTest, KeysArriveByName) {
    // A vector, not a map, because results are matched to rows by index. Several codes share a
    // name: three give "back" and two give "return".
    const std::vector<std::pair<SDL_Keycode, std::string>> table{
        {SDLK_ESCAPE, "back"}, {SDLK_AC_BACK, "back"},  {SDLK_BACKSPACE, "back"},
        {SDLK_c, "c"},         {SDLK_LEFT, "left"},     {SDLK_RIGHT, "right"},
        {SDLK_UP, "up"},       {SDLK_DOWN, "down"},     {SDLK_w, "w"},
        {SDLK_a, "a"},         {SDLK_s, "s"},           {SDLK_d, "d"},
        {SDLK_SPACE, "space"}, {SDLK_RETURN, "return"}, {SDLK_KP_ENTER, "return"},
        {SDLK_F5, "f5"},
    };
    window_->poll_events();  // drop whatever the window's creation queued
    for (const auto& [code, name] : table) push_key(code, true);
    const InputFrame in = window_->poll_events();
    // Sixteen presses must give sixteen entries, so repeated names are not merged. Asserting this
    // first also keeps the indexed loop within in.keys.
    ASSERT_EQ(in.keys.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(in.keys[i].key, table[i].second) << "key code " << table[i].first;
        EXPECT_TRUE(in.keys[i].pressed);
    }
}

TEST_F(WindowTest, HeldKeysFollowPressAndRelease) {
    window_->poll_events();
    push_key(SDLK_w, true);
    push_key(SDLK_LEFT, true);
    InputFrame in = window_->poll_events();
    // Searched for one by one, so the test does not depend on the order of held keys.
    EXPECT_NE(std::find(in.keys_held.begin(), in.keys_held.end(), "w"), in.keys_held.end());
    EXPECT_NE(std::find(in.keys_held.begin(), in.keys_held.end(), "left"), in.keys_held.end());
    // Nothing is pushed for the left key this time. It must still be listed, which shows that held
    // keys carry over from one poll to the next.
    push_key(SDLK_w, false);
    in = window_->poll_events();
    EXPECT_EQ(in.keys_held, std::vector<std::string>{"left"});
}

TEST_F(WindowTest, F11TogglesFullscreen) {
    window_->poll_events();
    const bool before = window_->fullscreen();
    push_key(SDLK_F11, true);
    const InputFrame in = window_->poll_events();
    // The toggle does not swallow the key: F11 also reaches the front end as an ordinary press.
    ASSERT_EQ(in.keys.size(), 1u);
    EXPECT_EQ(in.keys[0].key, "f11");
    EXPECT_NE(window_->fullscreen(), before);
}

TEST_F(WindowTest, MousePositionsAreInReferenceCoordinates) {
    window_->poll_events();
    push_mouse_button(320, 200, true);
    push_mouse_button(330, 210, false);
    push_mouse_button(900, 700, true, SDL_TOUCH_MOUSEID);  // copy of a touch: ignored
    InputFrame in = window_->poll_events();
    ASSERT_EQ(in.pointer.size(), 2u);
    EXPECT_EQ(in.pointer[0].phase, PointerPhase::down);
    EXPECT_FLOAT_EQ(in.pointer[0].position.x, 320.0f);
    EXPECT_FLOAT_EQ(in.pointer[0].position.y, 200.0f);
    EXPECT_EQ(in.pointer[1].phase, PointerPhase::up);
    // The ignored touch copy is a press and comes last, so counting it would leave the pointer
    // held here as well as adding a third entry.
    EXPECT_FALSE(in.pointer_held);

    // Half-size window: the same spot on screen keeps its reference coordinates.
    window_->set_size(640, 400);
    // A window system may apply a resize later than the call, so this waits for it, up to 50 times
    // 10 ms, or about half a second.
    for (int i = 0; i < 50 && window_->drawable_size() != glm::ivec2(640, 400); ++i) SDL_Delay(10);
    ASSERT_EQ(window_->drawable_size(), glm::ivec2(640, 400));
    // Clears the events the resize itself queued, so that the next poll holds just the one press.
    window_->poll_events();
    push_mouse_button(160, 100, true);
    in = window_->poll_events();
    ASSERT_EQ(in.pointer.size(), 1u);
    // The window is now half the reference width and height, so 160 * 1280 / 640 = 320 and 100 *
    // 800 / 400 = 200.
    EXPECT_FLOAT_EQ(in.pointer[0].position.x, 320.0f);
    EXPECT_FLOAT_EQ(in.pointer[0].position.y, 200.0f);
    EXPECT_TRUE(in.pointer_held);
}

// Each pointer event must be converted with the size in force at its place in the queue.
// Converting all of them after the loop, with the final size, would turn the first position into
// 320, 200.
TEST_F(WindowTest, PointerAfterAResizeInTheSamePollUsesTheNewSize) {
    window_->poll_events();
    push_mouse_button(160, 100, true);  // before the resize: 1280 x 800
    // Only this event announces 640 x 400. set_size() is not called, so the second position comes
    // out right only if the size is taken from data1 and data2.
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 640;
    resize.window.data2 = 400;
    SDL_PushEvent(&resize);
    push_mouse_button(160, 100, false);  // after it: 640 x 400
    const InputFrame in = window_->poll_events();
    ASSERT_TRUE(in.resized);
    ASSERT_EQ(in.pointer.size(), 2u);
    EXPECT_FLOAT_EQ(in.pointer[0].position.x, 160.0f);
    EXPECT_FLOAT_EQ(in.pointer[0].position.y, 100.0f);
    EXPECT_FLOAT_EQ(in.pointer[1].position.x, 320.0f);
    EXPECT_FLOAT_EQ(in.pointer[1].position.y, 200.0f);
}

TEST_F(WindowTest, FirstFingerIsThePrimaryPointer) {
    window_->poll_events();
    push_finger(SDL_FINGERDOWN, 5, 0.25f, 0.5f);
    push_finger(SDL_FINGERDOWN, 6, 0.9f, 0.9f);  // second finger: not the pointer
    push_finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f);
    push_finger(SDL_FINGERUP, 5, 0.5f, 0.5f);
    // Finger 6 is still down after finger 5 lifts, but it does not take over as the pointer, so
    // this motion adds no entry.
    push_finger(SDL_FINGERMOTION, 6, 0.8f, 0.8f);
    const InputFrame in = window_->poll_events();
    // Five events go in and three come out: finger 5's down, move and up.
    ASSERT_EQ(in.pointer.size(), 3u);
    EXPECT_EQ(in.pointer[0].phase, PointerPhase::down);
    EXPECT_TRUE(in.pointer[0].touch);
    // Fractions are scaled by the reference size: 0.25 * 1280 = 320 and 0.5 * 800 = 400.
    EXPECT_FLOAT_EQ(in.pointer[0].position.x, 320.0f);
    EXPECT_FLOAT_EQ(in.pointer[0].position.y, 400.0f);
    EXPECT_EQ(in.pointer[1].phase, PointerPhase::move);
    EXPECT_FLOAT_EQ(in.pointer[1].position.x, 640.0f);
    EXPECT_EQ(in.pointer[2].phase, PointerPhase::up);
}

TEST_F(WindowTest, QuitEventIsReported) {
    window_->poll_events();
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_TRUE(window_->poll_events().quit_requested);
}

// Rows are filled by position, so the order of these fields must match the initialisers in the
// value list below.
struct AxesCase {
    const char* name;
    float stick, right_trigger, left_trigger;  // raw readings
    float steering, accelerate, brake;         // what the game gets
};
// Test output names the case.
void PrintTo(const AxesCase& c, std::ostream* os) {
    *os << c.name;
}

class ControllerAxesTest : public ::testing::TestWithParam<AxesCase> {};

// Past its zone a reading becomes (size - zone) / (1 - zone), and the stick keeps its sign. For
// "half_way" the stick gives (0.575 - 0.15) / 0.85 = 0.5 and a trigger (0.55 - 0.1) / 0.9 = 0.5. A
// reading exactly on the edge gives 0, so there is no jump there, and triggers below zero also
// give 0.
TEST_P(ControllerAxesTest, DeadZonesHideRestingNoiseAndKeepFullTravel) {
    const AxesCase& c = GetParam();
    const ControllerAxes axes = controller_axes(c.stick, c.right_trigger, c.left_trigger);
    EXPECT_TRUE(axes.connected);
    EXPECT_NEAR(axes.steering, c.steering, 1e-5f);
    EXPECT_NEAR(axes.accelerate, c.accelerate, 1e-5f);
    EXPECT_NEAR(axes.brake, c.brake, 1e-5f);
}

// Stick zone 0.15, trigger zone 0.1: past the zone the output is rescaled to 0..1.
INSTANTIATE_TEST_SUITE_P(
    Readings, ControllerAxesTest,
    ::testing::Values(AxesCase{"at_rest", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                      AxesCase{"resting_drift_right", 0.1f, 0.05f, 0.08f, 0.0f, 0.0f, 0.0f},
                      AxesCase{"resting_drift_left", -0.03f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                      AxesCase{"zone_edge", 0.15f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f},
                      AxesCase{"full_right", 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
                      AxesCase{"full_left", -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f},
                      AxesCase{"half_way", 0.575f, 0.55f, 0.55f, 0.5f, 0.5f, 0.5f},
                      AxesCase{"half_left", -0.575f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f},
                      AxesCase{"negative_trigger", 0.0f, -0.5f, -1.0f, 0.0f, 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayCheck, NoDisplayVariablesMeansNoDisplay) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Copied before the variables change, because the pointers from getenv may stop being valid
    // after that. Later the pointers are only tested for null.
    const std::string saved_x11 = x11 ? x11 : "";
    const std::string saved_wayland = wayland ? wayland : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The checks here are EXPECT, not ASSERT, so a failure still reaches the lines that restore
    // the environment for later tests.
    EXPECT_FALSE(has_display());
    Log log(false);
    EXPECT_EQ(Window::create(WindowOptions{}, log), nullptr);
    EXPECT_TRUE(log.contains("no display"));
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_TRUE(has_display());
    // No else is needed, as DISPLAY is still unset here. WAYLAND_DISPLAY was given a value by this
    // test, so it must be removed if it was absent before.
    if (x11) ::setenv("DISPLAY", saved_x11.c_str(), 1);
    if (wayland) {
        ::setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
    } else {
        ::unsetenv("WAYLAND_DISPLAY");
    }
}

TEST(SoftwareRenderer, NamesOfSoftwareRasterisers) {
    // The Radeon row mentions LLVM but is hardware, so finding "LLVM" in a name is not enough. An
    // empty name does not count as software.
    const std::vector<std::pair<std::string, bool>> cases{
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"", false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(is_software_renderer(name), software) << name;
}

// A window told to expect software GL opens as the automatic probe would have, without a
// multisampled context first; whichever way it opens, a software rasteriser gets no MSAA.
TEST_F(WindowTest, ExpectingSoftwareOpensLikeTheProbe) {
    const bool software = is_software_renderer(window_->gl_renderer());
    const int probed = window_->msaa_samples();
    // Both values to compare were read above, since the old window ends here. Resetting first also
    // means it is gone before the new one is created; plain assignment would have both alive for a
    // while.
    renderer_.reset();
    window_.reset();
    WindowOptions options;
    options.vsync = false;
    options.expect_software = true;
    window_ = Window::create(options, log_);
    ASSERT_TRUE(window_);
    EXPECT_EQ(window_->msaa_samples(), probed);
    if (software) {
        EXPECT_EQ(window_->msaa_samples(), 0);
    }
}

// apply() reports changes, not state: true when a pause starts, false when it ends, and an empty
// optional when the event alters neither. In the third sequence, restoring gives nothing because
// the focus is still away.
TEST(WindowActivity, PausedWhileUnfocusedOrMinimisedAndResumedOnlyWhenBoth) {
    // Each step: an SDL window event and the pause change it gives (-1: none).
    struct Step {
        int event;
        int change;
    };
    const std::vector<std::vector<Step>> sequences{
        {{SDL_WINDOWEVENT_FOCUS_LOST, 1}, {SDL_WINDOWEVENT_FOCUS_GAINED, 0}},
        {{SDL_WINDOWEVENT_MINIMIZED, 1}, {SDL_WINDOWEVENT_RESTORED, 0}},
        // Minimising takes the focus too: one pause, and one resume once both are back.
        {{SDL_WINDOWEVENT_FOCUS_LOST, 1},
         {SDL_WINDOWEVENT_MINIMIZED, -1},
         {SDL_WINDOWEVENT_RESTORED, -1},
         {SDL_WINDOWEVENT_FOCUS_GAINED, 0}},
        {{SDL_WINDOWEVENT_FOCUS_GAINED, -1},
         {SDL_WINDOWEVENT_MOVED, -1},
         {SDL_WINDOWEVENT_FOCUS_LOST, 1},
         {SDL_WINDOWEVENT_FOCUS_LOST, -1}},
    };
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        SCOPED_TRACE("sequence " + std::to_string(s));
        // A new tracker for each sequence starts focused and not minimised, which is why the focus
        // gain opening the last sequence changes nothing.
        WindowActivity activity;
        for (const Step& step : sequences[s]) {
            const std::optional<bool> got = activity.apply(step.event);
            if (step.change < 0) {
                EXPECT_FALSE(got.has_value()) << step.event;
            } else {
                // Must be an ASSERT, because the next line reads the optional's value.
                ASSERT_TRUE(got.has_value()) << step.event;
                EXPECT_EQ(*got, step.change == 1) << step.event;
            }
        }
    }
}

}  // namespace
}  // namespace mr::desktop
