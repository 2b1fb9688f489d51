/*
 * Changes an object's scale, position, rotation or alpha step by step over time. Starting a tween
 * appends it to a list and returns it, so the caller can set further fields before the next
 * advance. Each advance waits out the delay, reads the starting value on the first active step,
 * turns elapsed time into a factor and writes the blended value to the object. Stopped and
 * finished tweens are only marked over, and leave the list at the end of a pass.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/game.h"
#include "platform/render_components.h"
#include "platform/ui.h"

namespace mr {

// Turns progress into a blend factor. in_quart starts slowly (0.5 gives 0.0625); out_elastic
// swings past the end and settles (0.1 gives 1.25), so a result above 1 does not mean the tween is
// finished.
float ease(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::linear:
            return t;
        case Ease::in_quart:
            return t * t * t * t;
        case Ease::out_elastic: {
            // At t = 1 the formula gives about 1.0005, so the ends are returned exactly.
            if (t == 0 || t == 1) return t;
            constexpr float c4 = 2.0f * std::numbers::pi_v<float> / 3.0f;
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
        }
    }
    return t;
}

// A negative duration becomes 0, which completes on the first active step. The starting value is
// not read here but in advance. The returned reference is good only until advance removes the
// tween.
Tween& Tweens::add(Tween::Kind kind, GameObject& o, const Vec3& to, float seconds) {
    Tween t{};
    t.kind = kind;
    t.target = &o;
    t.to = to;
    t.duration = std::max(seconds, 0.0f);
    t.id = next_id_++;
    tweens_.push_back(std::move(t));
    return tweens_.back();
}

Tween& Tweens::scale_to(GameObject& o, const Vec3& to, float s) {
    return add(Tween::Kind::scale, o, to, s);
}
// The tween runs toward the scale the object has now, so that is read before it is overwritten.
// The object takes the given scale at once, even if a delay follows, and from_given keeps advance
// from reading another start.
Tween& Tweens::scale_from(GameObject& o, const Vec3& from, float s) {
    Tween& t = add(Tween::Kind::scale, o, o.transform().local_scale(), s);
    t.from = from;
    t.from_given = true;
    o.transform().set_local_scale(from);
    return t;
}
Tween& Tweens::move_to(GameObject& o, const Vec3& to, float s) {
    return add(Tween::Kind::move, o, to, s);
}
Tween& Tweens::move_local_to(GameObject& o, const Vec3& to, float s) {
    return add(Tween::Kind::move_local, o, to, s);
}
Tween& Tweens::rotate_to(GameObject& o, const Vec3& to, float s) {
    return add(Tween::Kind::rotate, o, to, s);
}
// For a punch the vector is the size of the shake around the starting value, not a value to end
// at.
Tween& Tweens::punch_scale(GameObject& o, const Vec3& a, float s) {
    return add(Tween::Kind::punch_scale, o, a, s);
}
Tween& Tweens::punch_position(GameObject& o, const Vec3& a, float s) {
    return add(Tween::Kind::punch_position, o, a, s);
}
Tween& Tweens::fade_to(GameObject& o, float alpha, float s) {
    return add(Tween::Kind::fade, o, Vec3(alpha), s);
}

// The object keeps the value it was last given, and a stopped tween does not call its completion
// handler.
void Tweens::stop_all(const GameObject& o) {
    // Only marked: the tween is removed when the tweens next advance.
    for (Tween& t : tweens_)
        if (t.target.get() == &o) t.over = true;
}

std::size_t Tweens::count(const GameObject& o) const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(),
                      [&](const Tween& t) { return !t.over && t.target.get() == &o; }));
}

std::size_t Tweens::size() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.over; }));
}

namespace {
// The alpha a fade sets on `c`, or null for a component without one.
float* alpha_of(Component& c) {
    if (auto* e = dynamic_cast<UiElement*>(&c)) return &e->color.a;
    if (auto* t = dynamic_cast<ScreenTexture*>(&c)) return &t->color.a;
    if (auto* t = dynamic_cast<ScreenText*>(&c)) return &t->color.a;
    if (auto* m = dynamic_cast<MeshRenderer*>(&c)) return &m->color.a;
    return nullptr;
}
}  // namespace

// The target must exist; advance checks that before calling. The factor may exceed 1 with an
// elastic ease, which carries the value past its end for a while.
void Tweens::apply(Tween& t, float f) {
    GameObject& o = *t.target;
    Transform& tr = o.transform();
    const Vec3 v = t.from + (t.to - t.from) * f;
    switch (t.kind) {
        case Tween::Kind::scale:
            tr.set_local_scale(v);
            break;
        case Tween::Kind::move:
            tr.set_position(v);
            break;
        case Tween::Kind::move_local:
            tr.set_local_position(v);
            break;
        case Tween::Kind::rotate:
            tr.set_local_euler_angles(v);
            break;
        case Tween::Kind::fade:
            // Each component fades from its own alpha: at f = 0.5 on the way to 0, one that began
            // at 1 stands at 0.5 and one that began at 0.5 at 0.25. Components that no longer
            // exist are skipped.
            for (auto& [ref, from] : t.fade_from) {
                if (Component* c = ref.get()) {
                    if (float* a = alpha_of(*c)) *a = from + (t.to.x - from) * f;
                }
            }
            break;
        case Tween::Kind::punch_scale:
        case Tween::Kind::punch_position: {
            // A damped shake that starts and ends at the starting value.
            const float raw = f;
            // Two full sine waves that shrink as they go: f = 0.125 gives 0.875, f = 0.375 gives
            // -0.625.
            const float shake = std::sin(raw * std::numbers::pi_v<float> * 4.0f) * (1.0f - raw);
            const Vec3 p = t.from + t.to * shake;
            if (t.kind == Tween::Kind::punch_scale)
                tr.set_local_scale(p);
            else
                tr.set_local_position(p);
            break;
        }
    }
}

void Tweens::advance(float dt) {
    // Walk over the tweens there were when the pass began: completion handlers may start
    // new tweens (appended, run next frame) or stop others (marked over, removed after the
    // walk), and neither moves the tweens already in the list.
    auto it = tweens_.begin();
    // With a step of 0 or less no tween moves, but those marked over are still removed below.
    for (std::size_t left = dt > 0 ? tweens_.size() : 0; left > 0; --left, ++it) {
        Tween& t = *it;
        if (t.over) continue;
        GameObject* o = t.target.get();
        if (!o) {
            t.over = true;
            continue;
        }
        float step = dt;
        if (t.delay > 0) {
            t.delay -= step;
            if (t.delay > 0) continue;
            // What the delay did not use up counts as playing time: a delay of 0.01 and a step of
            // 0.03 leave 0.02.
            step = -t.delay;
            t.delay = 0;
        }
        if (!t.started && t.from_given) {
            t.started = true;
        } else if (!t.started) {
            // The start is read once, after the delay, so changes made to the object while the
            // tween waited are taken in; repeats reuse the same start.
            t.started = true;
            const Transform& tr = o->transform();
            switch (t.kind) {
                case Tween::Kind::scale:
                case Tween::Kind::punch_scale:
                    t.from = tr.local_scale();
                    break;
                case Tween::Kind::move:
                    t.from = tr.position();
                    break;
                case Tween::Kind::move_local:
                case Tween::Kind::punch_position:
                    t.from = tr.local_position();
                    break;
                case Tween::Kind::rotate:
                    t.from = tr.local_euler_angles();
                    // The shorter way round: `from` moved by whole turns to within half a
                    // turn of `to`.
                    for (int axis = 0; axis < 3; ++axis) {
                        const float d = t.to[axis] - t.from[axis];
                        // From 10 to 350, d is 340 and rounds to one turn, so the start becomes
                        // 370 and the object turns back by 20 degrees.
                        t.from[axis] += 360.0f * std::round(d / 360.0f);
                    }
                    break;
                case Tween::Kind::fade:
                    t.fade_from.clear();
                    for (const auto& c : o->components()) {
                        if (const float* a = alpha_of(*c)) t.fade_from.emplace_back(c.get(), *a);
                    }
                    break;
            }
        }
        t.elapsed += step;
        // A duration of 0 counts as complete, which also avoids dividing by zero.
        const float raw = t.duration > 0 ? std::min(t.elapsed / t.duration, 1.0f) : 1.0f;
        const bool punch =
            t.kind == Tween::Kind::punch_scale || t.kind == Tween::Kind::punch_position;
        const float dir = t.forward ? raw : 1.0f - raw;
        // Punches get plain progress because apply shapes their curve itself, so their ease has no
        // effect.
        apply(t, punch ? dir : ease(t.ease, dir));
        if (raw >= 1.0f) {
            // The count is of repeats after the first run, so 2 plays three times; a negative
            // count repeats until the tween is stopped or its target is gone.
            if (t.loops != 0) {
                if (t.loops > 0) --t.loops;
                t.elapsed = 0;
                if (t.ping_pong) t.forward = !t.forward;
            } else {
                // Marked before the handler runs, so a count taken inside it no longer includes
                // this tween.
                t.over = true;
                if (t.on_complete) {
                    auto done = t.on_complete;  // a copy: the handler may reassign it
                    done();
                }
            }
        }
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.over; });
}

}  // namespace mr
