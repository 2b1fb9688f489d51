#pragma once
// A walking character's capsule: moved by the game, it slides along solids and is
// sensed by triggers (their events carry its user value). It is not pushed by bodies
// and does not push them; it has no gravity of its own (the caller moves it).

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/physics/world.h"

namespace mr::physics {

/// Everything needed to create a character capsule.
struct CharacterDef {
    glm::vec3 position{0.0f};  ///< capsule centre, world space, metres
    float radius = 0.3f;       ///< metres
    float height = 1.8f;       ///< total height including both caps, metres
    float skin = 0.01f;        ///< gap kept to what it touches, metres
    int max_slides = 4;        ///< how many surfaces one move may slide along
    bool enabled = true;       ///< a disabled capsule neither collides nor triggers
    CollisionFilter filter;    ///< solids that block it and triggers that sense it
    std::uint64_t user = 0;    ///< opaque value handed back in trigger events
};

/// What one move did.
struct CharacterMove {
    glm::vec3 moved{0.0f};   ///< displacement actually made, metres
    bool hit_below = false;  ///< touched something under it (a walkable surface)
    bool hit_sides = false;  ///< touched a wall
    bool hit_above = false;  ///< touched a ceiling
};

/// A capsule moved by sweeps. The world must outlive it.
class CharacterController {
public:
    /// Adds the capsule to `world`.
    CharacterController(PhysicsWorld& world, const CharacterDef& def);
    /// Removes the capsule (its trigger overlaps end with leave events next step).
    ~CharacterController();
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    /// Moves by `displacement` metres, sliding along solids. Disabled: moves freely.
    CharacterMove move(glm::vec3 displacement);
    /// Capsule centre, world space, metres.
    glm::vec3 position() const { return position_; }
    /// Teleports the capsule centre, no sweep.
    void set_position(glm::vec3 position);
    /// Switches collision and trigger sensing on or off (off: leaves what it was in).
    void set_enabled(bool enabled);
    /// True while collision and trigger sensing are on.
    bool enabled() const;
    /// The capsule's collider id, as it appears in trigger events.
    ColliderId collider() const { return collider_; }

private:
    PhysicsWorld& world_;
    CharacterDef def_;
    ColliderId collider_;
    glm::vec3 position_;
};

}  // namespace mr::physics
