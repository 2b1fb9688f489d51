/*
 * Opens an SDL window with an OpenGL 3.3 core context and turns SDL's event queue into one
 * InputFrame per poll_events() call. create() tries a list of multisample counts through open()
 * and close_gl() until one suits the renderer it finds, then sets vsync; on failure it returns
 * nullptr and the destructor releases what was already started. Keyboard and controller buttons
 * share one set of key names, and the mouse and the first finger share one pointer. Held keys,
 * pointer and fingers are kept in the Window, so they carry over from one poll to the next.
 */
#include "app/desktop/window.h"

// Sections: display check · key names · creation · events · window state.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/desktop/frame_description.h"
#include "platform/log.h"

namespace mr::desktop {

// The match is case-sensitive. An empty string, which gl_renderer() gives when GL reports no name,
// counts as hardware.
bool is_software_renderer(const std::string& gl_renderer) {
    return gl_renderer.find("llvmpipe") != std::string::npos ||
           gl_renderer.find("softpipe") != std::string::npos ||
           gl_renderer.find("Software") != std::string::npos;
}

// A variable that is set but empty counts as unset. Only the environment is looked at: whether a
// server answers shows when create() starts SDL video.
bool has_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The switch comes first because several keys share one name; function keys, letters and digits
// follow, and SDL's own name serves for the rest. SDLK_F11 gives "f11", the name poll_events()
// tests for, and SDL's "Left Alt" becomes "left_alt".
std::string key_name(std::int32_t code) {
    switch (code) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
        case SDLK_BACKSPACE:
            return "back";
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        case SDLK_SPACE:
            return "space";
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "return";
        case SDLK_TAB:
            return "tab";
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return "shift";
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return "ctrl";
        default:
            break;
    }
    if (code >= SDLK_F1 && code <= SDLK_F12) return "f" + std::to_string(code - SDLK_F1 + 1);
    if ((code >= SDLK_a && code <= SDLK_z) || (code >= SDLK_0 && code <= SDLK_9)) {
        return std::string(1, static_cast<char>(code));
    }
    std::string name = SDL_GetKeyName(code);
    // Takes unsigned char because std::tolower is undefined for negative values, which the bytes
    // of a non-ASCII name would be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

namespace {

// Uses the names key_name() gives, so pad and keyboard arrive as the same keys: Start matches the
// Pause key and X the C key. With nullptr, poll_events() ignores the button.
const char* controller_button_key(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return "return";
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
            return "back";
        case SDL_CONTROLLER_BUTTON_START:
            return "pause";
        case SDL_CONTROLLER_BUTTON_X:
            return "c";  // camera
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "right";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "down";
        default:
            return nullptr;
    }
}

float axis_value(SDL_GameController* controller, SDL_GameControllerAxis axis) {
    // SDL axes run from -32768 to 32767, so the lowest reading divides to just below -1 and the
    // clamp brings it back.
    const float v = static_cast<float>(SDL_GameControllerGetAxis(controller, axis)) / 32767.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

// Rescales what lies outside the zone, so the result starts at 0 on its edge and still reaches 1
// at full travel, with no jump. With zone 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5 and -0.6 gives
// -0.5. A zone of 1 returns 0 before the division, so the divisor cannot be zero.
float apply_dead_zone(float value, float zone) {
    const float magnitude = std::min(std::abs(value), 1.0f);
    if (magnitude <= zone) return 0.0f;
    const float scaled = (magnitude - zone) / (1.0f - zone);
    return value < 0.0f ? -scaled : scaled;
}

// Takes axis values before any dead zone. stick_y is not set here; poll_events() fills it in
// afterwards.
ControllerAxes controller_axes(float left_stick_x, float right_trigger, float left_trigger) {
    ControllerAxes axes;
    axes.connected = true;
    axes.steering = apply_dead_zone(left_stick_x, kStickDeadZone);
    // Triggers rest at 0; a reading below it is noise, not a negative pedal.
    axes.accelerate = apply_dead_zone(std::max(0.0f, right_trigger), kTriggerDeadZone);
    axes.brake = apply_dead_zone(std::max(0.0f, left_trigger), kTriggerDeadZone);
    return axes;
}

// ---- creation ---------------------------------------------------------------------------

std::unique_ptr<Window> Window::create(const WindowOptions& options, Log& log) {
    if (!has_display()) {
        log.error("window: no display (DISPLAY and WAYLAND_DISPLAY are unset)");
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->log_ = &log;
    // Mouse events synthesised from touches would double every tap: touches are read
    // as touches, and the mouse never pretends to be a finger.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log.errorf("window: SDL video failed to start: {}", SDL_GetError());
        return nullptr;
    }
    w->video_ready_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log.errorf("window: no game controller support: {}", SDL_GetError());
    }

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A negative msaa_samples means choose automatically: the attempts are 4, 0, or 0, 4, 0 when
    // software rendering is expected. An explicit 8 gives 8, 0, and an explicit 0 or 1 gives a
    // single attempt. The leading 0 saves opening a multisampled window that a software renderer
    // would make us close again.
    const bool automatic = options.msaa_samples < 0;
    std::vector<int> attempts;
    if (automatic && options.expect_software) attempts.push_back(0);
    attempts.push_back(automatic ? 4 : options.msaa_samples);
    if (attempts.back() > 1) attempts.push_back(0);
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const int samples = attempts[i];
        // The renderer is known only once a context exists, so each attempt opens a real window
        // before it can be judged.
        if (!w->open(options, flags, samples)) continue;
        // On a software rasteriser every sample is shaded by the CPU: drop MSAA there.
        const bool software = is_software_renderer(w->gl_renderer());
        if (automatic && software && samples > 1) {
            w->close_gl();
            continue;
        }
        // Expected software but found a GPU: probe it with MSAA as usual.
        if (automatic && options.expect_software && i == 0 && !software) {
            w->close_gl();
            continue;
        }
        // If the probe found a GPU but 4 samples would not open, the final 0 is accepted here
        // because i is no longer 0.
        break;
    }
    if (!w->window_ || !w->context_) {
        log.errorf("window: cannot open an OpenGL 3.3 core window: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // epoxy packs the version as major * 10 + minor, so 3.3 is 33 and 4.6 is 46. It needs a
    // current context.
    if (epoxy_gl_version() < 33) {
        log.errorf("window: OpenGL {}.{} is too old (3.3 needed)", epoxy_gl_version() / 10,
                   epoxy_gl_version() % 10);
        return nullptr;
    }
    int samples = 0;
    // Reads back what the driver gave, which may differ from the count requested.
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    w->msaa_samples_ = samples;
    w->fullscreen_ = options.fullscreen;
    if (!w->set_vsync(options.vsync) && options.vsync) {
        log.info("window: the driver refused vsync; frames are paced by the game loop");
    }
    log.infof("window: {}x{}, GL {} ({}), MSAA {}, vsync {}", options.width, options.height,
              reinterpret_cast<const char*>(glGetString(GL_VERSION)), w->gl_renderer(), samples,
              w->vsync_ ? "on" : "off");
    return w;
}

// Attributes must be set before SDL_CreateWindow because they decide the window's pixel format, so
// another sample count takes a new window. A failure leaves window_ null for the next attempt; on
// success the context is current, which gl_renderer() relies on.
bool Window::open(const WindowOptions& options, std::uint32_t flags, int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window_) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    return true;
}

// The context goes before the window it was made for. Clearing the handles lets create() open
// again and makes a second call do nothing.
void Window::close_gl() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
}

// The controller and GL objects are closed while their subsystems still run. video_ready_ is set
// once video has started, so a window that failed earlier shuts no subsystem down.
Window::~Window() {
    close_controller();
    close_gl();
    if (video_ready_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void Window::close_controller() {
    if (controller_) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    controller_ = nullptr;
    controller_id_ = -1;
}

// ---- events -----------------------------------------------------------------------------

std::optional<bool> WindowActivity::apply(int window_event) {
    // Compared with the state after the event, so a value comes back only when the event changed
    // it. Focus and minimising are tracked apart: regaining one does not clear the other.
    const bool before = paused();
    switch (window_event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            minimized_ = false;
            break;
        default:
            return std::nullopt;
    }
    if (paused() == before) return std::nullopt;
    return paused();
}

InputFrame Window::poll_events() {
    InputFrame in;
    int win_w = 1;
    int win_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    // Updated by a resize in the queue: pointer events after it are in the new size.
    glm::ivec2 window_size{std::max(win_w, 1), std::max(win_h, 1)};
    auto pointer = [&](PointerPhase phase, glm::vec2 reference, bool touch) {
        pointer_position_ = reference;
        if (phase == PointerPhase::down) pointer_held_ = true;
        if (phase == PointerPhase::up) pointer_held_ = false;
        in.pointer.push_back({phase, reference, touch});
    };
    // A key repeat is reported as an event but adds no second entry to keys_held_; releasing a
    // name that is not held is reported too and leaves the list alone.
    auto key = [&](const std::string& name, bool pressed, bool repeat) {
        in.keys.push_back({name, pressed, repeat});
        const auto it = std::find(keys_held_.begin(), keys_held_.end(), name);
        if (pressed && it == keys_held_.end()) keys_held_.push_back(name);
        if (!pressed && it != keys_held_.end()) keys_held_.erase(it);
    };

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                in.quit_requested = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // data1 x data2 is the new size in window coordinates (what mouse
                    // positions use); the drawable may have more pixels on high-DPI screens.
                    window_size = {std::max(e.window.data1, 1), std::max(e.window.data2, 1)};
                    // In drawable pixels, unlike window_size. With several resizes in one poll the
                    // last one stands.
                    in.resized = drawable_size();
                }
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) in.quit_requested = true;
                // Tests whether there is a value, not what it is: a resume comes back as false and
                // must be stored too.
                if (auto paused = activity_.apply(e.window.event)) in.paused = paused;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool pressed = e.type == SDL_KEYDOWN;
                const std::string name = key_name(e.key.keysym.sym);
                key(name, pressed, e.key.repeat != 0);
                // Repeats are skipped, or holding the key would flip the mode back and forth. The
                // key event itself is still passed on.
                if (pressed && !e.key.repeat && name == "f11") toggle_fullscreen();
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Mouse events that SDL made from touches are dropped, since the finger cases
                // already handle those.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                pointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::down : PointerPhase::up,
                        window_to_reference(
                            {static_cast<float>(e.button.x), static_cast<float>(e.button.y)},
                            window_size),
                        false);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                pointer(PointerPhase::move,
                        window_to_reference(
                            {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)},
                            window_size),
                        false);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The first finger down is the primary pointer until it lifts.
                if (e.type == SDL_FINGERDOWN && touch_finger_ < 0)
                    touch_finger_ = e.tfinger.fingerId;
                // Touch positions are fractions of the window.
                const glm::vec2 reference =
                    window_to_reference({e.tfinger.x * static_cast<float>(window_size.x),
                                         e.tfinger.y * static_cast<float>(window_size.y)},
                                        window_size);
                // With finger A down and then B, A drives the pointer and B lands in
                // extra_fingers_. When A lifts, B stays there, and the next new finger becomes the
                // primary one.
                if (e.tfinger.fingerId != touch_finger_) {
                    // Further fingers hold on-screen controls (pedal and steering at once).
                    if (e.type == SDL_FINGERUP)
                        extra_fingers_.erase(e.tfinger.fingerId);
                    else
                        extra_fingers_[e.tfinger.fingerId] = reference;
                    break;
                }
                const PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::down
                                           : e.type == SDL_FINGERUP ? PointerPhase::up
                                                                    : PointerPhase::move;
                pointer(phase, reference, true);
                if (phase == PointerPhase::up) touch_finger_ = -1;
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // One pad is used at a time; others are ignored while it is open. SDL also sends
                // this event for pads already plugged in at startup.
                if (!controller_) {
                    controller_ = SDL_GameControllerOpen(e.cdevice.which);
                    if (controller_) {
                        // An added event carries a device index but a removed one carries an
                        // instance id, so the id is looked up now and kept for that comparison.
                        controller_id_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                            static_cast<SDL_GameController*>(controller_)));
                        log_->infof(
                            "window: controller {}",
                            SDL_GameControllerName(static_cast<SDL_GameController*>(controller_)));
                    }
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (e.cdevice.which == controller_id_) close_controller();
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (const char* name = controller_button_key(e.cbutton.button)) {
                    key(name, e.type == SDL_CONTROLLERBUTTONDOWN, false);
                }
                break;
            default:
                break;
        }
    }
    // Copied once the queue is empty, so the held state reflects the whole poll; a key pressed and
    // released within one poll shows only in in.keys.
    in.keys_held = keys_held_;
    in.pointer_held = pointer_held_;
    for (const auto& [id, at] : extra_fingers_) in.extra_touches.emplace_back(id, at);
    in.pointer_position = pointer_position_;
    if (auto* pad = static_cast<SDL_GameController*>(controller_)) {
        in.controller = controller_axes(axis_value(pad, SDL_CONTROLLER_AXIS_LEFTX),
                                        axis_value(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
                                        axis_value(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        in.controller.stick_y =
            apply_dead_zone(axis_value(pad, SDL_CONTROLLER_AXIS_LEFTY), kStickDeadZone);
    }
    return in;
}

// ---- window state -----------------------------------------------------------------------

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

// Can exceed the window size: a 1280x800 window on a display scaled by 2 may have 2560x1600
// pixels.
glm::ivec2 Window::drawable_size() const {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

void Window::toggle_fullscreen() {
    // Flipped first and flipped back if SDL refuses, so the flag keeps matching the window's mode.
    fullscreen_ = !fullscreen_;
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log_->errorf("window: fullscreen switch failed: {}", SDL_GetError());
        fullscreen_ = !fullscreen_;
    }
}

// When turning vsync on, the result tells whether it is now active; when turning it off, whether
// SDL accepted interval 0. The interval belongs to the current GL context, so one must be current.
bool Window::set_vsync(bool on) {
    if (!on) {
        vsync_ = false;
        return SDL_GL_SetSwapInterval(0) == 0;
    }
    // Adaptive vsync first (late frames tear instead of halving the rate), then plain.
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    return vsync_;
}

// 0 means unknown: the display was not found, its mode could not be read, or SDL has no rate for
// it.
int Window::refresh_rate() const {
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return std::max(mode.refresh_rate, 0);
}

// Takes window coordinates, not pixels. A change comes back as a size event, which poll_events()
// reports in in.resized.
void Window::set_size(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

// Needs a current context. A null from GL becomes an empty string, because building a std::string
// from null is undefined.
std::string Window::gl_renderer() const {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return text ? text : "";
}

}  // namespace mr::desktop
