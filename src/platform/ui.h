#pragma once
// The interface model: canvases of labels, images, buttons and drop-downs laid out in the
// 1280 x 800 reference screen, legacy screen-space textures and texts with pixel insets,
// and immediate-mode labels drawn during the interface pass. Drawing is done by a front
// end; this model only holds state and dispatches pointer presses.
//
//   Canvas        root of a tree of interface elements (sort order)
//   UiElement     base: size in reference pixels, colour, raycast target
//   Label         text, font size, alignment
//   Image         picture id, horizontal fill fraction
//   Button        interactable flag; a press calls the handler bound in the scene
//   Dropdown      list of entries, shown entry, change notification
//   ScreenTexture legacy texture: pixel inset, colour with alpha, depth
//   ScreenText    legacy text in screen pixels
//   Ui            per-game system: layout queries, hit testing, immediate labels
//
// Canvas coordinates: origin at the screen centre, x right, y up, reference pixels; an
// element's position is its transform's local x, y added up to its canvas, and its size
// is multiplied by the local scales on the way (so scale tweens zoom buttons). Turns about
// z (counter-clockwise) add up too: a turned parent carries its children round, and the
// element is drawn turned about its centre (the on-screen steering wheel).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"

namespace mr {

class FieldReader;

class Game;
class GameObject;

/// Rectangle: x, y of the top-left corner, width and height (y grows downwards). A
/// negative width or height (a mirrored element) spans leftwards or upwards from x, y.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    /// The same area with a non-negative width and height.
    Rect normalized() const {
        return {w < 0 ? x + w : x, h < 0 ? y + h : y, w < 0 ? -w : w, h < 0 ? -h : h};
    }
    /// True when `p` lies in the area, edges included; an empty rectangle holds nothing.
    bool contains(Vec2 p) const {
        const Rect r = normalized();
        return r.w > 0 && r.h > 0 && p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y &&
               p.y <= r.y + r.h;
    }
    Vec2 center() const { return {x + w / 2, y + h / 2}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Root of an interface tree; trees are drawn by sort order, then creation order. Each
/// element belongs to its nearest canvas; a canvas inside another is a tree of its own,
/// shown only while it and every canvas above it are enabled.
class Canvas : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    int sort_order = 0;
};

/// Base of canvas elements.
class UiElement : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    /// Size in reference pixels before scaling.
    Vec2 size{100, 40};
    Color color{1, 1, 1, 1};
    /// Whether the element catches the pointer (and so blocks what lies beneath).
    bool raycast_target = true;
    /// Shown held down (a pedal or button a finger holds): drawn darker.
    bool held = false;

    /// Rectangle in reference-screen coordinates (top-left origin, y down), before the
    /// element's turn: the element is drawn turned by `screen_rotation()` about its centre.
    Rect screen_rect() const;
    /// Degrees the element is turned on screen, counter-clockwise, -180..180: the local
    /// turns about the screen's normal (z) of it and its parents up to its canvas.
    float screen_rotation() const;
    /// Sets the colour's alpha (fade tweens).
    void set_alpha(float a) { color.a = a; }
};

enum class TextAlign { left, center, right };

/// A text label. Its text is drawn inside its rectangle: a text too big for it is drawn
/// smaller, down to `min_font_size`, then (when `wrap` allows) on more lines.
class Label : public UiElement {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    Label() { raycast_target = false; }
    std::string text;
    int font_size = 30;
    TextAlign align = TextAlign::center;
    bool bold = false;

    /// Key of the text in the game's text table ("" for a text no language changes).
    std::string key;
    /// Font size per language (upper-case language name); languages not listed keep
    /// `font_size`.
    std::map<std::string, int> font_sizes;
    /// Local x, y per language (upper-case language name); others keep the scene's place.
    std::map<std::string, Vec2> positions;
    /// Values put into the text's "{name}" places (the studio's name, a count).
    std::map<std::string, std::string> values;
    /// Smallest size the text may be drawn at to fit; 0 means the default floor.
    int min_font_size = 0;
    /// Whether a text that does not fit at the floor goes on to more lines.
    bool wrap = false;

    /// The floor for fitting: `min_font_size`, or 3/5 of `font_size` but at least 12.
    int fit_floor() const;
};

/// A picture; `fill` cuts it horizontally from the left (progress bars).
class Image : public UiElement {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    std::string picture;  ///< picture id: a path under assets/ or "" for a plain rectangle
    float fill = 1.0f;    ///< 0..1
};

/// A button: on release over the same button, calls its bound handler. A press on the
/// button or on anything inside it belongs to it; one that cannot be pressed (not
/// interactable or disabled) swallows the press.
class Button : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    bool interactable = true;
    /// Handler bound in the scene: an operation of a component, called with `argument`
    /// (the button's own name unless the scene gives another).
    Ref<Component> target;
    /// Object whose component with `operation` handles the press (when `target` is unset).
    Ref<GameObject> target_object;
    std::string operation;
    std::optional<std::string> argument;
    /// Further operations of the target object run after `operation`, in order, without
    /// an argument (a close button that clicks, then hides its pop-up).
    std::vector<std::string> then;
    /// Handler set from code (used when no operation is bound).
    std::function<void()> on_click;

    /// Runs the bound handler as a press would.
    void click();
};

/// A drop-down list of texts. At most one list is open: it closes when another opens,
/// when a press lands outside the box and its list, and when it is hidden or disabled.
class Dropdown : public UiElement {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    std::vector<std::string> options;
    /// The label that shows the selected entry.
    Ref<Label> caption;
    /// Called with the new index when the player picks an entry.
    std::function<void(int)> on_value_changed;
    /// Operation of a component called with the new index (scene binding).
    Ref<Component> target;
    std::string operation;
    bool expanded = false;

    int value() const { return value_; }
    /// Selects entry `v` (clamped to the entries), refreshes the caption; notifies
    /// when `notify` and the value changed.
    void set_value(int v, bool notify = false);
    /// The text of the shown entry ("" without entries).
    std::string shown_text() const;
    /// Rectangle of entry `i` while expanded (below the box).
    Rect option_rect(int i) const;

    /// A hidden or disabled list closes.
    void on_disable() override { expanded = false; }

private:
    int value_ = 0;
};

/// Legacy screen-space texture; its pixel inset is in screen pixels from the
/// bottom-left corner of the window.
class ScreenTexture : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    std::string picture;
    Rect pixel_inset{0, 0, 100, 100};  ///< x, y from the bottom-left; w, h
    Color color{1, 1, 1, 1};
    int depth = 0;  ///< higher draws later (on top)
    void set_alpha(float a) { color.a = a; }
    /// Rectangle in reference-screen coordinates (top-left origin).
    Rect screen_rect() const;
};

/// Legacy screen-space text, placed at a fraction of the screen plus a pixel offset.
class ScreenText : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    std::string text;
    Vec2 viewport_position{0.5f, 0.5f};  ///< 0..1 from the bottom-left
    Vec2 pixel_offset{0, 0};
    int font_size = 30;
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::center;
    int depth = 0;
    /// Width (reference pixels) a line may take before the text is drawn smaller.
    float box_width = 800;
    void set_alpha(float a) { color.a = a; }
};

/// One immediate-mode label of the interface pass (screen pixels, top-left origin).
struct GuiLabel {
    Rect rect;
    std::string text;
    int font_size = 20;
    Color color{1, 1, 1, 1};
};

/// What the pointer can press: a button, a screen texture or a clickable object (a scene
/// object with a collider and a component that handles the pointer).
struct PointerTarget {
    GameObject* object = nullptr;
    Rect rect;  ///< reference-screen rectangle
};

/// The interface system of one game.
class Ui {
public:
    explicit Ui(Game& game) : game_(game) {}

    /// Canvas elements in draw order (active only).
    std::vector<UiElement*> canvas_elements() const;
    /// Screen textures and texts in draw order (active and enabled only).
    std::vector<ScreenTexture*> screen_textures() const;
    std::vector<ScreenText*> screen_texts() const;

    /// Adds an immediate-mode label (call from on_gui).
    void gui_label(const Rect& screen_px, std::string text, int font_size = 20,
                   Color color = {1, 1, 1, 1});
    const std::vector<GuiLabel>& gui_labels() const { return gui_labels_; }

    /// The active button, screen texture or clickable object called `name`, with the
    /// reference-screen rectangle a press should aim at.
    std::optional<PointerTarget> find_pressable(std::string_view name) const;
    /// What a pointer at `p` (reference coordinates) would hit first.
    std::optional<PointerTarget> hit_test(Vec2 p) const;

    /// Screen size in pixels (1280 x 800 headless); reference pixels scale per axis.
    Vec2 screen_size() const;
    Vec2 reference_to_screen(Vec2 ref) const;
    Vec2 screen_to_reference(Vec2 px) const;

    // --- main loop ---------------------------------------------------------------
    /// Handles this frame's pointer edges: presses buttons, drop-downs, screen textures.
    void dispatch_pointer();
    void begin_gui_pass() { gui_labels_.clear(); }

private:
    struct Hit {
        GameObject* object;
        Rect rect;
        Dropdown* dropdown = nullptr;
        int option = -1;
    };
    std::optional<Hit> hit(Vec2 p) const;
    void release_on(const std::optional<Hit>& h);
    /// Closes every open list except the one on `keep` (or on an ancestor of it).
    void close_lists(const GameObject* keep) const;

    Game& game_;
    std::vector<GuiLabel> gui_labels_;
    Ref<GameObject> pressed_;  // object the pointer went down on
    int pressed_option_ = -1;
};

}  // namespace mr
