#pragma once
// Physics as scene components, on the physics world of src/platform/physics/:
//
//   Rigidbody            a body that moves by physics (or kinematically by the game)
//   BoxCollider, SphereCollider, CapsuleCollider
//                        shapes; on a body's object or its children they form the body's
//                        compound shape; without a body above them they are static
//   CharacterController  a capsule moved by displacements, stopped by static geometry
//   BoxCollider2D        boxes in the x-y plane for 2D ray casts
//   PhysicsSystem        the per-game stepper: syncs transforms, steps, delivers events
//
// Events go to every component of the collider's own object and, when the collider is
// a child of a body, of the body's object too: on_trigger_enter/stay/exit(Collider& other)
// and on_collision_enter/stay/exit(const Collision&). The exit goes to the same objects as
// the enter did, even when the collider has left that body since.
//
// The scene is the truth: before each step the system brings into the world what the game
// changed on colliders (size, radius, height, center, is_trigger, the object's scale, its
// pose relative to its body, the body it belongs to after a reparent), on Rigidbodies
// (is_kinematic, mass, use_gravity, drag, angular_drag, center_of_mass), on character
// controllers (a teleport through the transform) and on 2D boxes. Colliders and 2D boxes
// are told of their changes (their fields are watched, their transforms report changes of
// the world pose), so a step handles only those that changed, plus the colliders riding
// on bodies; a static collider that nothing touched costs nothing per step.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/component.h"
#include "platform/game.h"
#include "platform/math.h"
#include "platform/physics/character.h"
#include "platform/physics/world.h"
#include "platform/physics/world2d.h"
#include "platform/watched.h"

namespace mr {

class FieldReader;

class Game;
class GameObject;
class PhysicsSystem;
class Rigidbody;

/// Base of the 3D collider components.
class Collider : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    Watched<bool, Collider> is_trigger{this, false};
    /// Offset of the shape from the object's origin, in the object's axes and scaled by
    /// the object's scale, like the size.
    Watched<Vec3, Collider> center{this, Vec3(0, 0, 0)};

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void on_transform_changed() override;

    /// The body this collider belongs to (its own object's or an ancestor's), or null.
    Rigidbody* attached_rigidbody() const;
    /// The physics-world id while the collider is in the world.
    physics::ColliderId collider_id() const { return id_; }

protected:
    friend class PhysicsSystem;
    template <typename, typename>
    friend class Watched;
    /// Fills shape and size in `def` from the component's fields and the object's scale.
    virtual void describe(physics::ColliderDef& def) const = 0;
    /// A watched field changed: the world hears of it before the next step.
    void field_changed();
    physics::ColliderId id_{};
    Ref<Rigidbody> body_owner_;

private:
    // What the world was last given.
    struct Synced {
        physics::ColliderDef shape;  // shape, sizes and is_trigger
        physics::Pose pose;          // relative to the body, or the world pose when static
        std::uint64_t ancestry = 0;  // the object's parents, to notice a reparent
        std::uint64_t version = 0;   // the transform's world_version() it was taken from
    };
    Synced synced_;
    PhysicsSystem* system_ = nullptr;  // set while registered
    std::uint64_t order_ = 0;          // registration order: the order of syncing
    bool registered_ = false;          // managed by the system (the character and the vehicle's
                                       // chassis collider manage their own world colliders)
    bool fields_changed_ = false;
    bool queued_ = false;  // waiting in the system's list of changed colliders
    bool riding_ = false;  // in the system's list of colliders on bodies
};

class BoxCollider : public Collider {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    Watched<Vec3, Collider> size{this, Vec3(1, 1, 1)};  ///< full size, before the object's scale
protected:
    void describe(physics::ColliderDef& def) const override;
};

class SphereCollider : public Collider {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    Watched<float, Collider> radius{this, 0.5f};

protected:
    void describe(physics::ColliderDef& def) const override;
};

class CapsuleCollider : public Collider {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    Watched<float, Collider> radius{this, 0.5f};
    Watched<float, Collider> height{this, 2.0f};  ///< along the object's Y axis, caps included
protected:
    void describe(physics::ColliderDef& def) const override;
};

/// What a collision callback receives about the other side.
struct Collision {
    Collider* collider = nullptr;    ///< the other collider
    Rigidbody* rigidbody = nullptr;  ///< its body, when it has one
    Vec3 point{0};
    Vec3 normal{0};             ///< from the other side towards this one
    Vec3 relative_velocity{0};  ///< this side minus the other, m/s
    float impulse = 0;
    /// The other side's object: its body's object when it has a body, else the collider's.
    GameObject& game_object() const;
};

/// A physics body on the object; colliders on it and its children give it its shape.
class Rigidbody : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    float mass = 1.0f;
    bool is_kinematic = false;
    bool use_gravity = true;
    float drag = 0.0f;  ///< fraction of velocity lost per second
    float angular_drag = 0.05f;
    Vec3 center_of_mass{0, 0, 0};

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;
    void add_force(const Vec3& f);
    void add_impulse(const Vec3& i);
    /// Moves the body there now (and the object with it).
    void teleport(const Vec3& position, const Quat& rotation);

    /// Uses a body that something else created and owns (a vehicle's chassis).
    void adopt_body(physics::BodyId id);
    physics::BodyId body_id() const { return id_; }
    bool adopted() const { return adopted_; }

private:
    friend class PhysicsSystem;
    // The fields that make the body's motion, as last given to the world.
    struct Motion {
        bool kinematic = false;
        float mass = 1.0f;
        bool gravity = true;
        float drag = 0.0f;
        float angular_drag = 0.05f;
        Vec3 center_of_mass{0, 0, 0};
        friend bool operator==(const Motion&, const Motion&) = default;
    };
    Motion motion() const {
        return {is_kinematic, mass, use_gravity, drag, angular_drag, center_of_mass};
    }
    physics::BodyId id_{};
    bool adopted_ = false;
    bool listed_ = false;  // in the system's list of bodies
    Motion applied_;
    std::vector<Ref<Collider>> riders_;  // colliders placed on this body (some may have left)
    Vec3 synced_position_{0};
    Quat synced_rotation_{1, 0, 0, 0};
};

/// A capsule moved by the game, blocked by static geometry, sensed by triggers. It is a
/// collider, so triggers receive it as the `other` side. Its radius, height and center
/// are in world units: the object's scale does not apply (the rotation does, to center).
/// Moving the object through its transform teleports the capsule before the next step.
class CharacterController : public Collider {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    CharacterController() { center = {0, 0.8f, 0}; }
    float radius = 0.3f;
    float height = 1.6f;  ///< caps included

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    /// Moves by `displacement` (world units), sliding along what it hits.
    void move(const Vec3& displacement);
    /// True when the last move touched something below.
    bool is_grounded() const { return grounded_; }

protected:
    void describe(physics::ColliderDef&) const override {}

private:
    friend class PhysicsSystem;
    void ensure();
    physics::ColliderDef capsule() const;
    std::unique_ptr<physics::CharacterController> body_;
    bool grounded_ = false;
};

/// A box in the x-y plane for 2D ray casts: size and offset scaled by the object's scale,
/// turned with the object about +Z (counter-clockwise seen from +Z).
class BoxCollider2D : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    Watched<Vec2, BoxCollider2D> size{this, Vec2(1, 1)};
    Watched<Vec2, BoxCollider2D> offset{this, Vec2(0, 0)};
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void on_transform_changed() override;

private:
    friend class PhysicsSystem;
    template <typename, typename>
    friend class Watched;
    void field_changed();
    physics::Box2DId id_{};
    bool queued_ = false;
};

/// Nearest 2D hit.
struct RaycastHit2D {
    BoxCollider2D* collider = nullptr;
    Vec2 point{0};
    float distance = 0;
};

/// Nearest 3D hit.
struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
};

/// Steps the physics world of one game and connects it to the scene.
class PhysicsSystem : public PhysicsStepper {
public:
    explicit PhysicsSystem(Game& game);
    ~PhysicsSystem() override;

    /// The physics system of `game`, installed on first use.
    static PhysicsSystem& of(Game& game);

    physics::PhysicsWorld& world() { return *world_; }
    physics::PhysicsWorld2D& world2d() { return *world2d_; }

    void step(float dt) override;

    /// Nearest collider along a ray (world units).
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                      bool hit_triggers = false);
    /// Nearest 2D box along a ray in the x-y plane.
    std::optional<RaycastHit2D> raycast2d(const Vec2& origin, const Vec2& direction,
                                          float max_distance);

    /// Maps a user value of the world back to its component (null once it is gone).
    Component* component_for(std::uint64_t user) const;
    static std::uint64_t user_of(const Component& c);

    // used by the components
    void add_body(Rigidbody& rb);
    void remove_body(Rigidbody& rb);
    void add_collider(Collider& c);
    void set_collider_enabled(Collider& c, bool enabled);
    void remove_collider(Collider& c);
    /// Tells both sides of every contact of `c` that it left (a collider going away whose
    /// world collider is managed elsewhere, such as a vehicle's chassis).
    void leave_contacts(Collider& c) { forget_contacts_of(c); }
    void add_character(CharacterController& c);
    void add_box2d(BoxCollider2D& b);
    void sync_box2d(BoxCollider2D& b);
    /// A collider or 2D box whose fields or world pose changed: synced before the next step.
    void queue_sync(Collider& c);
    void queue_sync(BoxCollider2D& b);

private:
    void push_poses();
    void pull_poses();
    void deliver_events();
    physics::Pose collider_pose(const Collider& c, const Rigidbody* body) const;
    static physics::BodyDef body_def(const Rigidbody& rb);
    bool body_in_world(const Rigidbody& rb) const;
    Rigidbody* body_for(const Collider& c) const;
    void sync_collider(Collider& c, bool full);
    void sync_changed_colliders();
    void place_collider(Collider& c, Rigidbody* body);
    void attach_children(Rigidbody& rb);
    void sync_character(CharacterController& c);

    Game& game_;
    std::unique_ptr<physics::PhysicsWorld> world_;
    std::unique_ptr<physics::PhysicsWorld2D> world2d_;
    std::vector<Ref<Rigidbody>> bodies_;
    std::vector<Ref<Collider>> riders_;   // those on a body: checked every step
    std::vector<Ref<Collider>> changed_;  // those told of a change since the last step
    std::vector<Ref<CharacterController>> characters_;
    std::vector<Ref<BoxCollider2D>> changed2d_;
    std::vector<Collider*> batch_;  // this step's colliders to sync
    std::uint64_t next_order_ = 0;  // registration order of colliders
    // Pairs in contact (trigger or collision), by user value, with the body objects that
    // heard the enter, so that the exit reaches the same objects, and so that a collider
    // that is destroyed can tell the other side it left while both still exist.
    struct Contact {
        std::uint64_t a, b;
        bool trigger;
        Ref<GameObject> a_body, b_body;  // null when only the collider's own object heard
    };
    std::vector<Contact> contacts_;
    void forget_contacts_of(Collider& c);
};

}  // namespace mr
