#pragma once
// Tweens: scale, move, rotate, punch and fade an object over scaled time.
//
//   game.tweens().scale_to(button, {1.2f, 1.2f, 1}, 0.3f).ease = Ease::out_elastic;
//
// A rotate tween turns each angle the shorter way round (from 350 to 10 degrees through 0),
// so a tween never spins a whole turn because of how Euler angles are read back.
// scale_from() puts the object at the given scale at once and grows (or shrinks) it back
// to the scale it had (a star that lands on its place, a button that pops).
//
// Fades set the alpha of every interface element, screen texture, screen text and mesh
// material of the object, each from the alpha it had when the fade started. A tween whose
// object is gone ends quietly.
//
// The Tween& a tween call returns stays valid while the tween runs, whatever tweens are
// started or stopped meanwhile; tweens that ended or were stopped are removed only when
// the tweens advance (step 7 of the frame).

#include <cstdint>
#include <functional>
#include <list>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace mr {

class Component;
class Game;
class GameObject;

enum class Ease { linear, out_elastic, in_quart };

/// Eased fraction of `t` (0..1).
float ease(Ease e, float t);

/// One running tween; fields may be adjusted right after it is created.
struct Tween {
    enum class Kind { scale, move, move_local, rotate, punch_scale, punch_position, fade };
    Kind kind;
    Ref<GameObject> target;
    Vec3 from{0};
    Vec3 to{0};
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::linear;
    int loops = 0;            ///< extra runs; -1 forever
    bool ping_pong = false;   ///< alternate direction on each loop
    bool from_given = false;  ///< `from` was given by the caller (scale_from)
    std::function<void()> on_complete;
    // running state
    float elapsed = 0;
    bool started = false;
    bool forward = true;
    bool over = false;  // finished or stopped; removed at the end of the frame's pass
    std::uint64_t id = 0;
    /// Fades: each faded component with the alpha it started from.
    std::vector<std::pair<Ref<Component>, float>> fade_from;
};

/// The tweens of one game.
class Tweens {
public:
    explicit Tweens(Game& game) : game_(game) {}
    /// Scales the object's local scale to `to` over `seconds`.
    Tween& scale_to(GameObject& o, const Vec3& to, float seconds);
    /// Sets the object's local scale to `from` now and tweens it back to the local scale
    /// it had.
    Tween& scale_from(GameObject& o, const Vec3& from, float seconds);
    /// Moves the object's world position to `to`.
    Tween& move_to(GameObject& o, const Vec3& to, float seconds);
    /// Moves the object's local position to `to`.
    Tween& move_local_to(GameObject& o, const Vec3& to, float seconds);
    /// Turns the object's local Euler angles (degrees) to `to`, each the shorter way.
    Tween& rotate_to(GameObject& o, const Vec3& to_degrees, float seconds);
    /// Shakes the local scale by `amount` and returns to the start (a punch).
    Tween& punch_scale(GameObject& o, const Vec3& amount, float seconds);
    /// Shakes the local position by `amount` and returns.
    Tween& punch_position(GameObject& o, const Vec3& amount, float seconds);
    /// Fades the object's alpha from its current value to `alpha`.
    Tween& fade_to(GameObject& o, float alpha, float seconds);
    /// Stops every tween on `o` where it stands.
    void stop_all(const GameObject& o);
    /// Number of tweens running on `o`.
    std::size_t count(const GameObject& o) const;
    /// Number of tweens running.
    std::size_t size() const;

    /// Advances every tween by this frame's scaled time (main loop).
    void advance(float dt);

private:
    Tween& add(Tween::Kind kind, GameObject& o, const Vec3& to, float seconds);
    void apply(Tween& t, float f);

    Game& game_;
    // A list, so that a Tween& survives tweens being added and others being removed.
    std::list<Tween> tweens_;
    std::uint64_t next_id_ = 1;
};

}  // namespace mr
