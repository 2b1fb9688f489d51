#pragma once
// Bullet-side state of PhysicsWorld, shared by the physics modules (world, character,
// vehicle). Nothing outside src/platform/physics includes this header.
//
// Sections:
//   1. glm <-> Bullet conversions
//   2. Slot map for generation-checked ids
//   3. Body and collider records
//   4. WorldImpl

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/world.h"

namespace mr::physics::detail {

// --- 1. Conversions ---------------------------------------------------------------

inline btVector3 to_bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 to_glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion to_bt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat to_glm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform to_bt(const Pose& p) {
    return btTransform(to_bt(p.rotation), to_bt(p.position));
}
inline Pose to_pose(const btTransform& t) {
    return {to_glm(t.getOrigin()), to_glm(t.getRotation())};
}

// --- 2. Slot map ----------------------------------------------------------------------

/// Owns records by slot; a slot's generation grows on every reuse so stale ids miss.
template <typename T>
class SlotMap {
public:
    /// Stores `item` and returns its (index, generation).
    std::pair<std::uint32_t, std::uint32_t> insert(std::unique_ptr<T> item) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.push_back({});
        }
        Slot& s = slots_[index];
        s.item = std::move(item);
        return {index, s.generation};
    }
    /// The record at (index, generation), or null when gone.
    T* get(std::uint32_t index, std::uint32_t generation) const {
        if (index >= slots_.size() || generation == 0) return nullptr;
        const Slot& s = slots_[index];
        return s.generation == generation ? s.item.get() : nullptr;
    }
    /// Frees a slot; its id reads as missing from now on.
    void erase(std::uint32_t index) {
        Slot& s = slots_[index];
        s.item.reset();
        ++s.generation;
        if (s.generation == 0) s.generation = 1;
        free_.push_back(index);
    }
    /// Calls `f(T&)` for every live record in slot order.
    template <typename F>
    void for_each(F&& f) const {
        for (const Slot& s : slots_)
            if (s.item) f(*s.item);
    }

private:
    struct Slot {
        std::unique_ptr<T> item;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

// --- 3. Records -------------------------------------------------------------------------

/// What a btCollisionObject's user index says its user pointer is.
enum ObjectTag : int { tag_none = 0, tag_body = 1, tag_collider = 2 };

/// What a collider record is.
enum class ColliderKind : std::uint8_t { solid, trigger, character };

struct BodyRec;

/// One collider. Solids on a body live as children of the body's compound shape; every
/// other collider (standalone solids, triggers, characters) owns a collision object.
struct ColliderRec {
    ColliderId id;
    ColliderDef def;
    ColliderKind kind = ColliderKind::solid;
    BodyRec* body = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  ///< null for solids on a body
    bool in_world = false;
};

/// One rigid body and its compound of enabled solid colliders.
struct BodyRec {
    BodyId id;
    BodyDef def;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;
    std::vector<ColliderRec*> colliders;  ///< every collider on the body, creation order
    std::vector<ColliderRec*> children;   ///< enabled solids, in compound child order
    btVector3 pre_step_linear{0, 0, 0};   ///< velocities before the step (for events)
    btVector3 pre_step_angular{0, 0, 0};
    /// Body origin to Bullet's centre-of-mass frame (a translation by center_of_mass).
    btTransform com_frame() const {
        return btTransform(btQuaternion::getIdentity(), to_bt(def.center_of_mass));
    }
    /// World pose of the body origin.
    btTransform origin_transform() const {
        return rigid->getWorldTransform() * com_frame().inverse();
    }
};

/// One observed overlap or touch, kept step to step to find enters and leaves.
struct ContactRec {
    bool trigger = false;
    ColliderId a;  ///< trigger, or the lower-id solid
    ColliderId b;
    std::uint64_t user_a = 0, user_b = 0;
    BodyId body_a, body_b;
    std::uint64_t body_user_a = 0, body_user_b = 0;
    // Accumulated contact data (solids only).
    btVector3 point_sum{0, 0, 0};
    btVector3 normal_sum{0, 0, 0};
    btVector3 rel_velocity_sum{0, 0, 0};
    float impulse = 0.0f;
    int points = 0;
};

/// What the pair filter and the queries need to know about one collision object.
struct Participant {
    bool trigger = false;
    bool character = false;
    bool moving = false;   ///< belongs to something that can move
    bool dynamic = false;  ///< a solid on a dynamic body
    const BodyRec* body = nullptr;
    CollisionFilter filter;
};

/// Reads the record behind a collision object.
Participant describe(const btCollisionObject* o);

// --- 4. WorldImpl -------------------------------------------------------------------------

/// Something updated by the world around each step (vehicles).
struct StepHook {
    virtual ~StepHook() = default;
    /// Before Bullet's step: forces and impulses for this step, in m/s and N.
    virtual void before_step(float dt) = 0;
    /// After Bullet's step, before events are collected.
    virtual void after_step() = 0;
};

/// Bullet decides which object pairs are worth a narrow-phase test through this filter.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

/// Everything behind PhysicsWorld.
struct WorldImpl {
    explicit WorldImpl(const WorldDef& d);
    ~WorldImpl();

    WorldDef def;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    SlotMap<BodyRec> bodies;
    SlotMap<ColliderRec> colliders;

    std::vector<ContactRec> previous;            ///< contacts seen by the last step, sorted
    std::vector<ContactRec> current;             ///< scratch for this step
    std::vector<TriggerEvent> pending_triggers;  ///< leaves queued by removals
    std::vector<CollisionEvent> pending_collisions;
    std::vector<TriggerEvent> trigger_events;
    std::vector<CollisionEvent> collision_events;
    /// Static objects and triggers kept awake for one step after they appear, move or
    /// change shape, so sleeping bodies and statics they now overlap are tested once. A
    /// set: a level's thousands of statics appear together before its first step.
    std::unordered_set<btCollisionObject*> refresh;
    std::uint64_t steps = 0;
    /// Run in registration order around every step.
    std::vector<StepHook*> hooks;

    BodyRec* body(BodyId id) const { return bodies.get(id.index, id.generation); }
    ColliderRec* collider(ColliderId id) const { return colliders.get(id.index, id.generation); }

    /// Creates a collider record of any kind (characters use ColliderKind::character).
    ColliderId add_collider(BodyRec* b, const ColliderDef& d, ColliderKind kind);
    /// Removes a collider record, queuing leave/exit events for its overlaps.
    void remove_collider(ColliderRec& c);
    /// Puts a collider into Bullet or takes it out, following `enabled`.
    void set_enabled(ColliderRec& c, bool enabled);
    /// Queues leave/exit events for every overlap of `id` and forgets them.
    void end_contacts_of(ColliderId id);
    /// Rebuilds a body's compound from its enabled solids and re-adds it to Bullet.
    void rebuild_body(BodyRec& b);
    /// World transform of a collider.
    btTransform collider_transform(const ColliderRec& c) const;
    /// Keeps a static object or trigger awake for the next step (see `refresh`).
    void refresh_static(btCollisionObject* o);
    /// The collider hit on object `o` (child `index` for a compound), or null.
    ColliderRec* resolve(const btCollisionObject* o, int index) const;
    /// Nearest object along the segment from..to that `q` accepts, or null. Fills the
    /// hit point, normal, fraction of the segment and compound child index.
    const btCollisionObject* ray_test(const btVector3& from, const btVector3& to, const RayQuery& q,
                                      btVector3& point, btVector3& normal, btScalar& fraction,
                                      int& child);

    /// Builds the events of the step just taken.
    void collect_events();
};

/// Makes the Bullet shape for a collider definition.
std::unique_ptr<btCollisionShape> make_shape(const ColliderDef& d);

}  // namespace mr::physics::detail
