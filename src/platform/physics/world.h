#pragma once
// The 3D physics world: rigid bodies, their colliders, trigger volumes and the contact
// events computed after every fixed step. It knows nothing of scene objects: every body
// and collider carries an opaque `user` value that the scene layer maps back to its own
// component.
//
// Sections:
//   1. Ids and small value types
//   2. Definitions (BodyDef, ColliderDef, WorldDef)
//   3. Events and query results
//   4. PhysicsWorld
//
// Conventions: metres, kilograms, seconds, radians; +Y is up. Poses are world space
// unless a field says otherwise. Bullet stays behind this header (see world_internal.h).

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mr::physics {

// --- 1. Ids and small value types -------------------------------------------------

/// Generation-checked handle of a body; reads as missing once the body is destroyed.
struct BodyId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 means "no body"
    /// True unless this is the empty id (it may still name a destroyed body).
    bool valid() const { return generation != 0; }
    friend auto operator<=>(const BodyId&, const BodyId&) = default;
};

/// Generation-checked handle of a collider (solid, trigger or character capsule).
struct ColliderId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 means "no collider"
    /// True unless this is the empty id (it may still name a destroyed collider).
    bool valid() const { return generation != 0; }
    friend auto operator<=>(const ColliderId&, const ColliderId&) = default;
};

/// A position (metres) and an orientation.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// How a body moves: fixed never moves, kinematic is moved by the game, dynamic by forces.
enum class BodyType : std::uint8_t { fixed, kinematic, dynamic };

/// Collider shapes. Capsules stand along their local Y axis.
enum class ShapeType : std::uint8_t { box, sphere, capsule };

/// Which objects may touch: two objects meet only if each one's group is in the other's mask.
struct CollisionFilter {
    std::uint32_t group = 1;           ///< bits of the layers this object is on
    std::uint32_t mask = 0xFFFFFFFFu;  ///< bits of the layers it meets
};

/// Surface response of a solid.
struct Material {
    float friction = 0.5f;     ///< Coulomb coefficient; Bullet multiplies the two sides'
    float restitution = 0.0f;  ///< bounciness 0..1; Bullet multiplies the two sides'
};

// --- 2. Definitions ---------------------------------------------------------------

/// Everything needed to create a body. Its colliders are added afterwards.
struct BodyDef {
    BodyType type = BodyType::dynamic;
    Pose pose;                         ///< world pose of the body origin
    float mass = 1.0f;                 ///< kg, dynamic bodies only (must be > 0)
    glm::vec3 center_of_mass{0.0f};    ///< metres, body space
    glm::vec3 inertia{0.0f};           ///< kg m^2 about the centre of mass; 0 = from shapes
    glm::vec3 linear_velocity{0.0f};   ///< m/s, initial
    glm::vec3 angular_velocity{0.0f};  ///< rad/s, initial
    float linear_damping = 0.0f;       ///< fraction of velocity lost per second, 0..1
    float angular_damping = 0.05f;     ///< fraction of spin lost per second, 0..1
    bool can_sleep = true;             ///< may fall asleep when resting (dynamic only)
    bool gravity = true;               ///< world gravity applies (dynamic only)
    Material material;                 ///< shared by all solid colliders of the body
    CollisionFilter filter;            ///< shared by all solid colliders of the body
    std::uint64_t user = 0;            ///< opaque value handed back in events
};

/// Everything needed to create a collider, on a body or standalone (then it is static).
struct ColliderDef {
    ShapeType shape = ShapeType::box;
    glm::vec3 half_extents{0.5f};  ///< box half size, metres
    float radius = 0.5f;           ///< sphere and capsule radius, metres
    float height = 2.0f;           ///< capsule total height including both caps, metres
    /// On a body: pose relative to the body origin. Standalone: world pose.
    Pose pose;
    bool is_trigger = false;  ///< reports overlaps, never pushes anything
    bool enabled = true;      ///< a disabled collider is not in the world at all
    /// Standalone colliders and triggers only; solids on a body use the body's.
    Material material;
    /// Standalone colliders and triggers only; solids on a body use the body's.
    CollisionFilter filter;
    std::uint64_t user = 0;  ///< opaque value handed back in events
};

/// World settings.
struct WorldDef {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};  ///< m/s^2
    /// Solids closer than this (metres) count as touching for collision events.
    float contact_slop = 0.01f;
};

// --- 3. Events and query results ----------------------------------------------------

/// Phase of a contact between two colliders.
enum class ContactPhase : std::uint8_t { enter, stay, exit };

/// A collider overlapping a trigger; `other` is never a trigger itself.
struct TriggerEvent {
    ContactPhase phase = ContactPhase::enter;
    ColliderId trigger;
    ColliderId other;
    std::uint64_t trigger_user = 0;
    std::uint64_t other_user = 0;
    BodyId trigger_body;  ///< empty for a standalone trigger
    BodyId other_body;    ///< empty for a standalone collider or a character
    std::uint64_t trigger_body_user = 0;
    std::uint64_t other_body_user = 0;
};

/// Two solid colliders touching. `a` has the lower id.
struct CollisionEvent {
    ContactPhase phase = ContactPhase::enter;
    ColliderId a;
    ColliderId b;
    std::uint64_t user_a = 0;
    std::uint64_t user_b = 0;
    BodyId body_a;  ///< empty for a standalone collider
    BodyId body_b;
    std::uint64_t body_user_a = 0;
    std::uint64_t body_user_b = 0;
    glm::vec3 point{0.0f};   ///< mean contact point, world space (zero on exit)
    glm::vec3 normal{0.0f};  ///< unit, from b towards a (zero on exit)
    /// Velocity of a minus velocity of b at the contact point before the step, m/s.
    glm::vec3 relative_velocity{0.0f};
    float impulse = 0.0f;  ///< total impulse the solver applied this step, N s
};

/// What a ray or query filter accepts.
struct RayQuery {
    std::uint32_t mask = 0xFFFFFFFFu;  ///< layers the ray sees (colliders' filter groups)
    bool hit_triggers = false;         ///< triggers stop the ray too
    BodyId ignore_body;                ///< colliders of this body are skipped
};

/// Nearest hit of a 3D ray.
struct RayHit {
    ColliderId collider;
    std::uint64_t user = 0;
    BodyId body;             ///< empty for a standalone collider
    glm::vec3 point{0.0f};   ///< world space, metres
    glm::vec3 normal{0.0f};  ///< unit surface normal at the hit
    float distance = 0.0f;   ///< metres from the origin
};

namespace detail {
struct WorldImpl;
}

// --- 4. PhysicsWorld ----------------------------------------------------------------

/// Owns every body and collider; `step` advances one fixed step and computes events.
/// Not thread-safe. Ids of destroyed objects are ignored by every call.
class PhysicsWorld {
public:
    /// Creates an empty world.
    explicit PhysicsWorld(const WorldDef& def = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Bodies ---------------------------------------------------------------------
    /// Creates a body without colliders.
    BodyId create_body(const BodyDef& def);
    /// Destroys a body and its colliders; their overlaps end with exit events next step.
    void destroy_body(BodyId id);
    /// True while the body exists.
    bool has_body(BodyId id) const;
    /// Body type given at creation.
    BodyType body_type(BodyId id) const;
    /// The body's user value.
    std::uint64_t body_user(BodyId id) const;
    /// World pose of the body origin.
    Pose body_pose(BodyId id) const;
    /// Teleports the body (any type): no sweep, velocity kept for dynamic bodies.
    void set_body_pose(BodyId id, const Pose& pose);
    /// Moves a kinematic body to `pose` over the next step, so it pushes what it meets.
    void move_kinematic(BodyId id, const Pose& pose);
    /// Linear velocity of the body origin, m/s.
    glm::vec3 linear_velocity(BodyId id) const;
    /// Angular velocity, rad/s.
    glm::vec3 angular_velocity(BodyId id) const;
    /// Sets the linear velocity (dynamic bodies), m/s.
    void set_linear_velocity(BodyId id, glm::vec3 v);
    /// Sets the angular velocity (dynamic bodies), rad/s.
    void set_angular_velocity(BodyId id, glm::vec3 w);
    /// Sets damping, fractions lost per second (0..1).
    void set_damping(BodyId id, float linear, float angular);
    /// Adds a force (N) at the centre of mass for the next step.
    void add_force(BodyId id, glm::vec3 force);
    /// Adds a force (N) at a world point for the next step.
    void add_force_at(BodyId id, glm::vec3 force, glm::vec3 world_point);
    /// Adds a torque (N m) for the next step.
    void add_torque(BodyId id, glm::vec3 torque);
    /// Applies an impulse (N s) at the centre of mass now.
    void add_impulse(BodyId id, glm::vec3 impulse);
    /// Applies an impulse (N s) at a world point now.
    void add_impulse_at(BodyId id, glm::vec3 impulse, glm::vec3 world_point);
    /// Mass in kg (0 for fixed and kinematic bodies).
    float body_mass(BodyId id) const;
    /// True while a dynamic body sleeps.
    bool is_sleeping(BodyId id) const;
    /// Wakes a sleeping body.
    void wake(BodyId id);
    /// Puts a dynamic body to sleep at once (velocities zeroed); anything touching wakes it.
    void sleep(BodyId id);
    /// Changes how a body moves, in place: takes `type`, `mass`, `center_of_mass`,
    /// `inertia`, the damping, `can_sleep` and `gravity` from `def`. The body keeps its id,
    /// origin pose, colliders, material, filter, user value and contacts (so no leave or
    /// enter follows). A body that becomes dynamic starts at rest and awake.
    void set_body_motion(BodyId id, const BodyDef& def);

    // Colliders ------------------------------------------------------------------
    /// Adds a collider to a body, or a standalone static one when `body` is empty.
    /// Returns the empty id when the body does not exist. Adding, removing, switching or
    /// moving a body's solid rebuilds the body's compound shape and wakes it.
    ColliderId create_collider(BodyId body, const ColliderDef& def);
    /// Adds a standalone static collider or trigger.
    ColliderId create_static_collider(const ColliderDef& def) { return create_collider({}, def); }
    /// Removes a collider; its overlaps end with leave/exit events next step.
    void destroy_collider(ColliderId id);
    /// True while the collider exists.
    bool has_collider(ColliderId id) const;
    /// Switches a collider on or off; switching off ends its overlaps with leave/exit events.
    void set_collider_enabled(ColliderId id, bool enabled);
    /// True while the collider exists and is enabled.
    bool collider_enabled(ColliderId id) const;
    /// Moves a collider: world pose if standalone (a teleport), local pose if on a body.
    void set_collider_pose(ColliderId id, const Pose& pose);
    /// Reshapes a collider in place: takes `shape`, `half_extents`, `radius` and `height`
    /// from `def`. Id, pose, kind and contacts are kept; the next step's events compare
    /// the new shape's overlaps with the old ones (a trigger that grows over a body that
    /// was inside just stays).
    void set_collider_shape(ColliderId id, const ColliderDef& def);
    /// Current world pose of the collider.
    Pose collider_world_pose(ColliderId id) const;
    /// The collider's user value.
    std::uint64_t collider_user(ColliderId id) const;
    /// The body a collider is on (empty if standalone).
    BodyId collider_body(ColliderId id) const;
    /// True for trigger colliders.
    bool collider_is_trigger(ColliderId id) const;

    // Simulation -----------------------------------------------------------------
    /// Advances exactly one fixed step of `dt` seconds and computes its events; a `dt`
    /// of 0 or less does nothing.
    void step(float dt);
    /// Trigger events of the last step, in a fixed order (see docs/physics.md).
    std::span<const TriggerEvent> trigger_events() const;
    /// Collision events of the last step, in a fixed order.
    std::span<const CollisionEvent> collision_events() const;
    /// Number of steps taken.
    std::uint64_t step_count() const;
    /// Gravity, m/s^2.
    glm::vec3 gravity() const;
    /// Sets gravity for all dynamic bodies that use it, m/s^2.
    void set_gravity(glm::vec3 g);

    // Queries --------------------------------------------------------------------
    /// Nearest collider along a ray (direction need not be unit), up to `max_distance` m.
    /// A ray from a point on a box's face into the box hits it at distance 0. Non-finite
    /// origins or directions, and a `max_distance` that is not above 0, hit nothing.
    std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                  const RayQuery& query = {}) const;

    /// Bullet-side state, for the physics modules (vehicle, character) only.
    detail::WorldImpl& internals() { return *impl_; }
    const detail::WorldImpl& internals() const { return *impl_; }

private:
    std::unique_ptr<detail::WorldImpl> impl_;
};

}  // namespace mr::physics
