/*
 * Plays a repeating attention move on a button by waiting, starting tweens and waiting again in
 * coroutines. StartAnim() launches chain(), which waits, runs one repeat() and loops until a stop
 * flag, SingleShot or hiding ends it. The repeats work from values that awake() takes from the
 * target, and some of them change rotateZ and posY on the way. on_disable() puts those values and
 * the pose back, so awake() has to run before it can restore anything.
 */
#include "frontend/button_anims.h"

#include <string>

#include "platform/component_types.h"
#include "platform/game.h"

namespace mr::game {

namespace {

// The hold between the two halves of a there-and-back move.
constexpr float kHold = 0.05f;
// A random pause lies between the pause and this many times it.
constexpr float kRandomPauseSpan = 10.0f;

// Counts a running chain for as long as its coroutine lives (also when it is dropped
// because its object was hidden).
struct ChainCount {
    // The increment here pairs with the decrement in the destructor. Copying is deleted because a
    // copy would decrement without having incremented, and StartAnim() relies on the count
    // reaching exactly 0.
    explicit ChainCount(int& n) : n_(n) { ++n_; }
    ~ChainCount() { --n_; }
    ChainCount(const ChainCount&) = delete;
    ChainCount& operator=(const ChainCount&) = delete;
    int& n_;
};

}  // namespace

ButtonAnims::ButtonAnims() {
    bind("StartAnim", [this](const Value& v) { StartAnim(value_float(v)); });
    bind("StopAnim", [this] { StopAnim(); });
}

void ButtonAnims::load(FieldReader& r) {
    r.ref("TargetObj", TargetObj);
    std::int32_t type = static_cast<std::int32_t>(TargetAnim);
    r.read("TargetAnim", type);
    // The range is checked before the cast, so repeat() only meets values its switch handles. A 9
    // in the scene, for example, is reported and becomes ZOOMINOUT.
    if (type < static_cast<std::int32_t>(AnimType::ZOOMINOUT) ||
        type > static_cast<std::int32_t>(AnimType::POPUPEFFECT)) {
        r.error("TargetAnim", "expected an animation type from 0 to 6, got " +
                                  std::to_string(type) + "; the button zooms in and out");
        type = static_cast<std::int32_t>(AnimType::ZOOMINOUT);
    }
    TargetAnim = static_cast<AnimType>(type);
    r.read("RotateEulerAngles", RotateEulerAngles);
    r.read("TargetTime", TargetTime);
    r.read("WaitTimeToLoop", WaitTimeToLoop);
    r.read("Amount", Amount);
    r.read("defaultWaitTime", defaultWaitTime);
    r.read("IsDefault", IsDefault);
    r.read("SingleShot", SingleShot);
    r.read("LoopAtRandom", LoopAtRandom);
}

GameObject& ButtonAnims::target() const {
    if (GameObject* t = TargetObj.get()) return *t;
    return game_object();
}

void ButtonAnims::awake() {
    const Transform& t = target().transform();
    rotateZ = RotateEulerAngles ? t.local_euler_angles().z : t.local_rotation().z;
    posY = t.local_position().y;
    scaleOfObj = t.local_scale();
    rest_position_ = t.local_position();
    rest_rotation_ = t.local_rotation();
    rest_rotate_z_ = rotateZ;
    rest_pos_y_ = posY;
    // Kept apart from scaleOfObj because POPUPEFFECT scales the component's own object even when
    // TargetObj names another one.
    own_rest_scale_ = transform().local_scale();
    recorded_ = true;
}

void ButtonAnims::on_enable() {
    if (IsDefault) StartAnim(defaultWaitTime);
}

void ButtonAnims::on_disable() {
    // Sequences end before the tweens are stopped, so no chain can wake up and start a new tween
    // on an object that was just put to rest.
    stop_all_sequences();
    Tweens& tweens = game().tweens();
    tweens.stop_all(game_object());
    GameObject& t = target();
    if (&t != &game_object()) tweens.stop_all(t);
    // Without awake() the rest pose still holds its defaults, and restoring it would throw the
    // target to the local origin.
    if (!recorded_) return;
    // Hidden halfway through a move: back at rest, so that the next showing starts from
    // where the scene put the button and the moves do not add up.
    Transform& tr = t.transform();
    if (scaleOfObj != Vec3(0)) tr.set_local_scale(scaleOfObj);
    tr.set_local_position(rest_position_);
    tr.set_local_rotation(rest_rotation_);
    if (TargetAnim == AnimType::POPUPEFFECT) transform().set_local_scale(own_rest_scale_);
    // A chain dropped during its hold never reaches the matching subtraction, so without this
    // reset rotateZ or posY would stay Amount too high for the next showing.
    rotateZ = rest_rotate_z_;
    posY = rest_pos_y_;
    shouldStopAnim = false;
}

void ButtonAnims::StartAnim(float waitTime) {
    // A stop asked for while no chain ran has no repeat left to end.
    if (chains_ == 0) shouldStopAnim = false;
    start_sequence(chain(waitTime));
}

void ButtonAnims::StopAnim() {
    Tweens& tweens = game().tweens();
    tweens.stop_all(game_object());
    GameObject& t = target();
    if (&t != &game_object()) tweens.stop_all(t);
    // chain() looks at this flag only after its wait. A repeat caught between its two halves
    // therefore still plays the way back.
    shouldStopAnim = true;
}

float ButtonAnims::pause() {
    if (!LoopAtRandom) return WaitTimeToLoop;
    // With WaitTimeToLoop 1.5 the pause falls between 1.5 and 15 seconds.
    return game().random().range(WaitTimeToLoop, WaitTimeToLoop * kRandomPauseSpan);
}

Sequence ButtonAnims::chain(float wait) {
    const ChainCount count(chains_);
    for (;;) {
        co_await wait_seconds(wait);
        if (shouldStopAnim) {
            // The stop is used up by the chain that ends on it, so it does not block a later
            // StartAnim().
            shouldStopAnim = false;
            co_return;
        }
        // repeat() fills this through a reference; it lives in this coroutine's frame and so stays
        // valid while repeat() is suspended.
        float next_after = 0;
        co_await repeat(next_after);
        if (SingleShot) co_return;
        // The tween time still ahead is added to the pause. With TargetTime 1 and WaitTimeToLoop
        // 1.5, a zoom returns after 0.55 s with 0.5 s left to play, so the next wait is 2.0 s.
        wait = next_after + pause();
    }
}

Sequence ButtonAnims::repeat(float& next_after) {
    Tweens& tweens = game().tweens();
    GameObject& t = target();
    // There-and-back moves return as soon as their second half has started, which leaves half of
    // TargetTime to play.
    next_after = half();
    switch (TargetAnim) {
        case AnimType::ZOOMINOUT:
            // A target that had zero scale at awake() is measured again here; otherwise both
            // halves would scale it to zero.
            if (scaleOfObj == Vec3(0)) scaleOfObj = t.transform().local_scale();
            tweens.scale_to(t, scaleOfObj * (1.0f - Amount), half());
            co_await wait_seconds(half() + kHold);
            // The target is looked up again after the wait, as the reference taken before it may
            // no longer be the right object.
            tweens.scale_to(target(), scaleOfObj, half());
            break;
        case AnimType::UPDOWN:
            co_await upDownMove();
            break;
        case AnimType::LEFTRIGHT:
            co_await leftRightMove();
            break;
        case AnimType::BOUNCE:
            tweens.punch_position(t, {0, Amount, 0}, TargetTime);
            break;
        case AnimType::ROTATE: {
            rotateZ += Amount;
            // The x and y angles are read once and used for both halves, so only z changes. From
            // rotateZ 0 with Amount 10 it turns to 10 and back to 0.
            const Vec3 e = t.transform().local_euler_angles();
            tweens.rotate_to(t, {e.x, e.y, rotateZ}, half());
            co_await wait_seconds(half() + kHold);
            rotateZ -= Amount;
            tweens.rotate_to(target(), {e.x, e.y, rotateZ}, half());
            break;
        }
        case AnimType::LEFTRIGHTORUPDOWN:
            if (game().random().range(0, 2) == 0)
                co_await upDownMove();
            else
                co_await leftRightMove();
            break;
        case AnimType::POPUPEFFECT: {
            // Always the own object: a button whose picture sits on a child still pops
            // as a whole.
            GameObject& own = game_object();
            // With scale (1, 1, 1) and Amount 0.1 the pop starts at (0.9, 1.1, 1), narrower and
            // taller, and springs back to the scale read here.
            const Vec3 s = own.transform().local_scale();
            tweens.scale_from(own, {s.x * (1.0f - Amount), s.y * (1.0f + Amount), s.z}, TargetTime)
                .ease = Ease::out_elastic;
            // Nothing was awaited in this case, so the whole tween is still ahead.
            next_after = TargetTime;
            break;
        }
    }
}

Sequence ButtonAnims::upDownMove() {
    Tweens& tweens = game().tweens();
    // Height goes to a stored absolute value, not to an offset from the current one, so an
    // interrupted tween cannot make the button drift up or down. x and z are read afresh for each
    // half.
    posY += Amount;
    {
        GameObject& t = target();
        const Vec3 p = t.transform().local_position();
        tweens.move_local_to(t, {p.x, posY, p.z}, half());
    }
    co_await wait_seconds(half() + kHold);
    posY -= Amount;
    GameObject& t = target();
    const Vec3 p = t.transform().local_position();
    tweens.move_local_to(t, {p.x, posY, p.z}, half());
}

Sequence ButtonAnims::leftRightMove() {
    Tweens& tweens = game().tweens();
    {
        GameObject& t = target();
        const Vec3 p = t.transform().local_position();
        tweens.move_local_to(t, {p.x + Amount, p.y, p.z}, half());
    }
    // The extra hold lets the first tween finish before x is read again. From x 100 with Amount 20
    // the move ends at 120 and returns to 100; read early at 118, it would return to 98.
    co_await wait_seconds(half() + kHold);
    GameObject& t = target();
    const Vec3 p = t.transform().local_position();
    tweens.move_local_to(t, {p.x - Amount, p.y, p.z}, half());
}

}  // namespace mr::game
