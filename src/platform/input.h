#pragma once
// Per-frame input: the primary pointer (mouse or first touch), keys by name, and
// analogue axes (game controller). Front ends feed events between frames; each frame
// sees them as edges ("went down this frame") and levels ("is held").
//
// Pointer positions are in the 1280 x 800 reference screen, origin top-left, y down.
// Key names: "back" (Escape / Android Back), "left", "right", "up", "down", "space",
// "return", letters "a".."z", digits "0".."9".

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/math.h"

namespace mr {

struct Rect;

class Input {
public:
    // --- queries -------------------------------------------------------------
    /// The pointer went down this frame.
    bool pointer_down() const { return pointer_down_; }
    /// The pointer is held down.
    bool pointer_held() const { return pointer_held_; }
    /// The pointer went up this frame.
    bool pointer_up() const { return pointer_up_; }
    /// Pointer position in reference-screen coordinates.
    Vec2 pointer_position() const { return pointer_pos_; }
    /// The key is held.
    bool key(std::string_view name) const { return held_.contains(std::string(name)); }
    /// The key went down this frame.
    bool key_down(std::string_view name) const { return down_.contains(std::string(name)); }
    /// The key went up this frame.
    bool key_up(std::string_view name) const { return up_.contains(std::string(name)); }
    /// The back key went down this frame.
    bool back_pressed() const { return key_down("back"); }
    /// A screen acted on this frame's back key (closed a pop-up, paused, went back a
    /// screen): one press is one action, so whatever listens to the back key only as a
    /// last resort (the offer to leave the game) leaves it alone.
    void take_back() { back_taken_ = back_pressed(); }
    bool back_taken() const { return back_taken_; }
    /// The back key went down in the previous frame and no screen acted on it: what
    /// listens as a last resort reads it here, one frame late, after every screen of that
    /// frame has had its turn whatever the order the components ran in.
    bool back_left_over() const { return back_left_over_; }
    /// An analogue axis ("steer" -1..1, "throttle" 0..1, "brake" 0..1, "stick_y" -1 up
    /// .. 1 down); 0 when unset.
    float axis(std::string_view name) const;
    /// Positions of the fingers held besides the primary pointer (multi-touch), reference
    /// coordinates; they hold on-screen controls but press no buttons.
    const std::vector<Vec2>& extra_touches() const { return extra_touches_; }
    /// Where the extra finger `id` is held, or nothing when it is not.
    std::optional<Vec2> touch(int id) const {
        const auto it = touches_.find(id);
        return it == touches_.end() ? std::nullopt : std::optional<Vec2>(it->second);
    }
    /// The extra fingers held, by id.
    const std::unordered_map<int, Vec2>& touches() const { return touches_; }
    /// True when the primary pointer or any extra finger is held inside `r`.
    bool held_inside(const Rect& r) const;

    // --- feeding (front ends, the headless runner) ---------------------------
    void feed_pointer_down(Vec2 reference_pos);
    void feed_pointer_move(Vec2 reference_pos);
    void feed_pointer_up();
    void feed_key_down(std::string_view name);
    void feed_key_up(std::string_view name);
    void set_axis(std::string_view name, float value);
    /// Extra finger `id` went down or moved to `reference_pos`.
    void feed_touch(int id, Vec2 reference_pos);
    /// Extra finger `id` lifted.
    void feed_touch_up(int id);
    /// Releases everything held (focus lost, game paused): the pointer's and the keys' up
    /// edges come with the next frame; axes and extra fingers drop at once. Events fed but
    /// not yet seen are dropped.
    void release_all();

    // --- main loop -------------------------------------------------------------
    /// Turns the events fed since the last frame into this frame's edges. An event that
    /// would undo an edge of this frame (down then up, a finger down then lifted) waits
    /// for the next frame, and so does a pointer move after a pointer edge, so that the
    /// edge is seen where it happened. Waiting events keep their order.
    void begin_frame();

private:
    enum class Kind { pointer_down, pointer_move, pointer_up, key_down, key_up, touch, touch_up };
    struct Event {
        Kind kind;
        Vec2 pos;
        std::string key;
        int finger = 0;
    };
    std::deque<Event> queue_;
    bool pointer_down_ = false, pointer_held_ = false, pointer_up_ = false;
    bool back_taken_ = false, back_left_over_ = false;
    Vec2 pointer_pos_{0, 0};
    std::unordered_set<std::string> held_, down_, up_;
    std::unordered_map<std::string, float> axes_;
    std::unordered_map<int, Vec2> touches_;
    std::vector<Vec2> extra_touches_;
};

}  // namespace mr
