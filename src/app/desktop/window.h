#pragma once
// Desktop window: SDL2 window with an OpenGL 3.3 core context (through libepoxy), and the
// event pump that turns SDL events into plain input data.
//
// Supports: resizable window (default 1280 x 800), F11 fullscreen toggle (desktop
// fullscreen), vsync on/off, MSAA when the driver offers it (automatic: on for GPUs, off
// for software GL; falls back to none),
// mouse and touch as one primary pointer in reference coordinates (1280 x 800, y down),
// named keys, one game controller (left stick X steering, and with its Y walking the
// driver; right trigger accelerate, left trigger brake, each with a dead zone; buttons as
// keys), quit requests and resizes.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

struct SDL_Window;

namespace mr {
class Log;
}

namespace mr::desktop {

/// True when an X11 or Wayland display is reachable by name (DISPLAY / WAYLAND_DISPLAY).
bool has_display();

/// How to open the window.
struct WindowOptions {
    std::string title = "Morning Route";  ///< window title
    int width = 1280;                     ///< client width, pixels
    int height = 800;                     ///< client height, pixels
    bool vsync = true;                    ///< wait for the display refresh on swap
    bool fullscreen = false;              ///< start in desktop fullscreen
    /// Multisample count; 0 for none; -1 (auto): 4 on GPU drivers, none on software
    /// rasterisers (llvmpipe, softpipe), where it would multiply the fill cost.
    int msaa_samples = -1;
    /// With msaa_samples -1: the last run found a software rasteriser, so open without
    /// MSAA at once instead of opening a multisampled context to find out (a second
    /// context costs about 20 ms of start-up). A GPU found after all is probed as usual.
    bool expect_software = false;
};

/// Whether a GL renderer name (GL_RENDERER) is a software rasteriser.
bool is_software_renderer(const std::string& gl_renderer);

/// What a pointer did.
enum class PointerPhase { down, move, up };

/// A pointer event of the primary pointer (mouse left button or first finger).
struct PointerEvent {
    PointerPhase phase = PointerPhase::move;  ///< down, move or up
    glm::vec2 position{0.0f};                 ///< reference coordinates: 0..1280 x 0..800, y down
    bool touch = false;                       ///< came from a touch screen
};

/// A key press or release by name ("back", "c", "left", "space", "return", "f11", ...).
struct KeyEvent {
    std::string key;      ///< lower-case name
    bool pressed = true;  ///< false on release
    bool repeat = false;  ///< auto-repeat of a held key
};

/// Driving axes from a game controller.
struct ControllerAxes {
    bool connected = false;   ///< a controller is open
    float steering = 0.0f;    ///< left stick X, -1 (left) .. 1 (right)
    float accelerate = 0.0f;  ///< right trigger, 0..1
    float brake = 0.0f;       ///< left trigger, 0..1
    float stick_y = 0.0f;     ///< left stick Y, -1 (up) .. 1 (down): walks the driver
};

/// Dead zone of the left stick: a stick at rest reads up to about 0.1 off centre.
inline constexpr float kStickDeadZone = 0.15f;
/// Dead zone of the triggers.
inline constexpr float kTriggerDeadZone = 0.1f;

/// `value` (-1..1) with |value| <= `zone` read as 0 and the rest rescaled so the output
/// still runs 0..1 (with value's sign) from the zone's edge to full travel.
float apply_dead_zone(float value, float zone);
/// Driving axes from raw controller readings (stick -1..1, triggers 0..1), dead zones
/// applied; `connected` is set.
ControllerAxes controller_axes(float left_stick_x, float right_trigger, float left_trigger);

/// Everything the event pump collected since the previous call.
struct InputFrame {
    std::vector<PointerEvent> pointer;   ///< in arrival order
    std::vector<KeyEvent> keys;          ///< in arrival order
    std::vector<std::string> keys_held;  ///< names of keys down after the events
    bool pointer_held = false;           ///< primary pointer is down after the events
    glm::vec2 pointer_position{0.0f};    ///< last primary pointer position, reference coords
    ControllerAxes controller;           ///< controller state after the events
    bool quit_requested = false;         ///< window closed or the system asked to quit
    std::optional<glm::ivec2> resized;   ///< new drawable size in pixels, if it changed
    /// Fingers held besides the primary one after the events: id and reference position.
    std::vector<std::pair<std::int64_t, glm::vec2>> extra_touches;
    /// The application was paused (true: focus lost or minimised) or resumed (false:
    /// focused and shown again) by these events; unset when that did not change.
    std::optional<bool> paused;
};

/// Whether the window is in use: it has the focus and is not minimised. The game is paused
/// while it is not (the saved game is written, reminders are scheduled), as a phone game
/// is when it goes to the background.
class WindowActivity {
public:
    /// Takes one SDL window event id (SDL_WINDOWEVENT_*); the new pause state when it
    /// changed, else nothing.
    std::optional<bool> apply(int window_event);
    bool paused() const { return !focused_ || minimized_; }

private:
    bool focused_ = true;
    bool minimized_ = false;
};

/// The window and its GL context. Owns the SDL video and controller subsystems.
class Window {
public:
    /// Opens the window; nullptr (and one log line) when there is no display or no GL 3.3.
    static std::unique_ptr<Window> create(const WindowOptions& options, Log& log);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Collects pending events. F11 also toggles fullscreen here.
    InputFrame poll_events();
    /// Shows the drawn frame.
    void swap();
    /// Size of the GL drawable, pixels.
    glm::ivec2 drawable_size() const;
    /// Switches between windowed and desktop fullscreen.
    void toggle_fullscreen();
    /// Whether the window is fullscreen.
    bool fullscreen() const { return fullscreen_; }
    /// Turns vsync on or off; false when the driver refused.
    bool set_vsync(bool on);
    /// Whether swap() waits for the display refresh (vsync asked for and granted).
    bool vsync() const { return vsync_; }
    /// Refresh rate of the display the window is on, Hz; 0 when unknown.
    int refresh_rate() const;
    /// Resizes the client area (windowed mode), pixels.
    void set_size(int width, int height);
    /// Multisample count the context got (0 without MSAA).
    int msaa_samples() const { return msaa_samples_; }
    /// GL renderer string (for logs: "llvmpipe ...").
    std::string gl_renderer() const;

private:
    Window() = default;
    bool open(const WindowOptions& options, std::uint32_t flags, int samples);
    void close_gl();
    void close_controller();

    Log* log_ = nullptr;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;     // SDL_GLContext
    void* controller_ = nullptr;  // SDL_GameController*
    std::int32_t controller_id_ = -1;
    std::int64_t touch_finger_ = -1;  // finger that acts as the primary pointer
    bool fullscreen_ = false;
    bool pointer_held_ = false;
    glm::vec2 pointer_position_{0.0f};
    std::vector<std::string> keys_held_;
    std::map<std::int64_t, glm::vec2> extra_fingers_;
    WindowActivity activity_;
    int msaa_samples_ = 0;
    bool vsync_ = false;
    bool video_ready_ = false;
};

/// Name the window reports for an SDL key code ("back" for Escape, AC Back and Backspace).
std::string key_name(std::int32_t sdl_keycode);

}  // namespace mr::desktop
