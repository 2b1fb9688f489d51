/*
 * Turns a pointer held on a pad into a direction vector published in NewTouchShared. update starts
 * a drag when the press lands on the pad or a descendant, drag refreshes the vector and the knob
 * while the pointer is held, and pointer_up returns both to zero.
 */
#include "level/new_touch.h"

#include <cmath>

#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/ui.h"

namespace mr::game {

NewTouchShared& NewTouch::shared() {
    return game().shared<NewTouchShared>();
}

void NewTouch::start() {
    shared().ClickingPlayerJoystick = false;
    bgImage = game_object().get_component<Image>();
    const auto& children = game_object().children();
    if (!children.empty()) joystickImage = children.front()->get_component<Image>();
}

Vec3 NewTouch::input_for(const Rect& pad, Vec2 p) {
    const Rect r = pad.normalized();
    if (r.w <= 0 || r.h <= 0) return {0, 0, 0};
    // Local coordinates from the bottom-right corner, y up: x runs -w..0, y 0..h.
    const float x = (p.x - (r.x + r.w)) / r.w;
    const float y = ((r.y + r.h) - p.y) / r.h;
    // On a pad 200 wide starting at x = 100, a pointer at 250 gives x = (250 - 300) / 200 = -0.25,
    // and so 0.5 here.
    Vec3 v{2 * x + 1, 0, 2 * y - 1};
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    // A corner gives (1, 0, 1), about 1.41 long, and is cut to about (0.71, 0, 0.71), so diagonals
    // are no stronger than straight pushes.
    if (length > 1) v = Vec3{v.x / length, 0, v.z / length};
    return v;
}

void NewTouch::drag(Vec2 p) {
    if (!bgImage) return;
    const Rect r = bgImage->screen_rect();
    if (r.w == 0 || r.h == 0) return;  // a pad of no size cannot be measured
    shared().InputVector = input_for(r, p);
    if (joystickImage) {
        // The vector reaches 1 at the edge, half a pad from the centre: 0.5 on a pad 200 wide
        // moves the knob by 50.
        const Vec2 size = bgImage->size;
        joystickImage->transform().set_local_position(
            Vec3{shared().InputVector.x * size.x / 2, shared().InputVector.z * size.y / 2, 0});
    }
}

void NewTouch::pointer_down() {
    shared().ClickingPlayerJoystick = true;
    dragging_ = true;
    drag(game().input().pointer_position());
}

void NewTouch::update() {
    const Input& in = game().input();
    if (in.pointer_down()) {
        // The press is the pad's when the pad (or its knob) is the first thing under it.
        const auto hit = game().ui().hit_test(in.pointer_position());
        for (GameObject* o = hit ? hit->object : nullptr; o; o = o->parent()) {
            if (o == &game_object()) {
                pointer_down();
                break;
            }
        }
    } else if (dragging_ && in.pointer_held()) {
        drag(in.pointer_position());
    }
    // Tested apart from the press above, so a press and release within one frame still ends the
    // drag.
    if (dragging_ && in.pointer_up()) pointer_up();
}

void NewTouch::pointer_up() {
    dragging_ = false;
    shared().InputVector = Vec3{0, 0, 0};
    if (joystickImage) joystickImage->transform().set_local_position(Vec3{0, 0, 0});
}

}  // namespace mr::game
