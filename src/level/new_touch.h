#pragma once
// A drag pad: while the pointer holds it, its knob (the pad's first child) follows the
// finger and the pad publishes where the finger is, as a vector of length up to 1.

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace mr::game {

/// The pad's class-wide values (per game).
struct NewTouchShared {
    /// x: -1 (left) to 1 (right); z: -1 (down) to 1 (up); y is 0.
    Vec3 InputVector{0, 0, 0};
    /// True once the pad has been pressed (it stays true after the pointer lifts).
    bool ClickingPlayerJoystick = false;
};

/// On an Image (the pad) whose first child is an Image (the knob).
class NewTouch : public Component {
public:
    Ref<Image> bgImage, joystickImage;

    void start() override;
    /// Pointer down on the pad (nothing in front of it), drag, up.
    void update() override;
    void pointer_down();
    void pointer_up();

    /// The pad's vector for a pointer at `p` (reference screen) on a pad whose screen
    /// rectangle is `pad`: measured from the pad's bottom-right corner, x and y divided by
    /// the pad's size, then (2x + 1, 0, 2y - 1), cut to length 1. The pad's centre is
    /// (0, 0, 0), its edges +-1.
    static Vec3 input_for(const Rect& pad, Vec2 p);

    /// The shared values of this game.
    NewTouchShared& shared();

private:
    void drag(Vec2 p);
    bool dragging_ = false;
};

}  // namespace mr::game
