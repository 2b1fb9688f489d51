#include "level/joystick_new.h"

#include <algorithm>
#include <cmath>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/physics_components.h"
#include "platform/ui.h"

namespace mr::game {

namespace {
// The knob closes this share of its gap per second (capped at all of it per frame).
constexpr float kKnobFollow = 50.0f;
// A stick or key input below this is at rest.
constexpr float kRest = 0.05f;
}  // namespace

void JoystickNew::load(FieldReader& r) {
    r.ref("button", button);
    r.read("Radious", Radious);
    r.ref("Chare", Chare);
}

void JoystickNew::awake() {
    if (const auto* base = game_object().get_component<UiElement>()) {
        Radious = base->size.x * 0.5f;
    }
    if (button) {
        const Vec3 p = button->transform().local_position();
        initPos = {p.x, p.y};
    }
}

bool JoystickNew::pressed_on_base() const {
    const Input& in = game().input();
    if (!in.pointer_down()) return false;
    const auto hit = game().ui().hit_test(in.pointer_position());
    return hit && hit->object && hit->object->is_child_of(&game_object());
}

bool JoystickNew::keys_direction(Vec2& out) const {
    const Input& in = game().input();
    auto held = [&](const char* a, const char* b) { return in.key(a) || in.key(b); };
    Vec2 d{0, 0};
    if (held("right", "d")) d.x += 1;
    if (held("left", "a")) d.x -= 1;
    if (held("up", "w")) d.y += 1;
    if (held("down", "s")) d.y -= 1;
    // The controller's left stick: x right, y down.
    d.x += in.axis("steer");
    d.y -= in.axis("stick_y");
    d = glm::clamp(d, Vec2(-1), Vec2(1));
    if (std::abs(d.x) < kRest && std::abs(d.y) < kRest) return false;
    out = d;
    return true;
}

void JoystickNew::move_knob_towards(Vec2 target, float dt) {
    if (!button) return;
    const Vec3 p = button->transform().local_position();
    const Vec2 now = glm::mix(Vec2(p.x, p.y), target, std::min(1.0f, kKnobFollow * dt));
    button->transform().set_local_position({now.x, now.y, p.z});
}

void JoystickNew::update() {
    Game& g = game();
    const Input& in = g.input();
    const float dt = g.time().delta_time();
    Animator* anim = Chare ? Chare->game_object().get_component<Animator>() : nullptr;

    // A press that lands on the base (or on the knob above it) takes the knob.
    if (pressed_on_base()) active = true;

    // Where the finger (or the keys) would put the knob, in the base's local coordinates.
    bool walking = false;
    Vec2 target = initPos;
    if (in.pointer_held() && active) {
        if (const auto* base = game_object().get_component<UiElement>()) {
            const Vec2 c = base->screen_rect().center();
            const Vec2 p = in.pointer_position();
            const Vec2 local{p.x - c.x, c.y - p.y};
            target = glm::clamp(local, initPos - Vec2(Radious), initPos + Vec2(Radious));
            walking = true;
        }
    } else {
        active = false;
        Vec2 d;
        if (keys_direction(d)) {
            target = initPos + d * Radious;
            walking = true;
        }
    }
    move_knob_towards(target, dt);
    if (!walking) {
        if (anim) anim->set_integer("Present", 2);
        return;
    }

    const Vec3 k = button ? button->transform().local_position() : Vec3(initPos, 0);
    const float r = Radious > 0 ? Radious : 1.0f;
    xValue = (k.x - initPos.x) / r;
    yValue = (initPos.y - k.y) / r;
    // A frozen game (a pop-up open, the pause panel) walks nobody.
    const float scale = g.time().time_scale();
    if (scale <= 0.0f) return;
    const Vec3 d{yValue, 0, xValue};
    if (CharacterController* c = Chare.get(); c && c->is_active_and_enabled()) {
        c->move(d * (kStep * scale));
        if (glm::length(d) > 1e-4f) {
            Transform& t = c->game_object().transform();
            t.set_rotation(look_rotation(glm::normalize(d), t.up()));
        }
    }
    if (anim) anim->set_integer("Present", 1);
}

}  // namespace mr::game
