#include "app/desktop/input_feed.h"

#include <utility>

#include "platform/game.h"

namespace mr::desktop {

void InputFeed::feed(Game& game, const InputFrame& in) {
    Input& input = game.input();
    for (const PointerEvent& p : in.pointer) {
        switch (p.phase) {
            case PointerPhase::down:
                pointer_held_ = true;
                input.feed_pointer_down(p.position);
                break;
            case PointerPhase::move:
                if (pointer_held_) input.feed_pointer_move(p.position);
                break;
            case PointerPhase::up:
                if (!pointer_held_) break;
                pointer_held_ = false;
                input.feed_pointer_move(p.position);
                input.feed_pointer_up();
                break;
        }
    }
    for (const KeyEvent& k : in.keys) {
        if (k.repeat) continue;
        if (k.pressed)
            input.feed_key_down(k.key);
        else
            input.feed_key_up(k.key);
    }
    // Extra fingers are listed whole every frame: forget the old set, take the new one.
    for (const int id : std::exchange(fingers_, {})) input.feed_touch_up(id);
    for (const auto& [id, at] : in.extra_touches) {
        input.feed_touch(static_cast<int>(id), at);
        fingers_.push_back(static_cast<int>(id));
    }
    input.set_axis("steer", in.controller.connected ? in.controller.steering : 0.0f);
    input.set_axis("throttle", in.controller.connected ? in.controller.accelerate : 0.0f);
    input.set_axis("brake", in.controller.connected ? in.controller.brake : 0.0f);
    // The left stick's Y walks the driver in the driver walk-in (with "steer" as its X).
    input.set_axis("stick_y", in.controller.connected ? in.controller.stick_y : 0.0f);
}

}  // namespace mr::desktop
