// CharacterController: collide-and-slide with Bullet convex sweeps of the capsule.

#include "platform/physics/character.h"

#include <algorithm>

#include "platform/physics/world_internal.h"

namespace mr::physics {

using detail::to_bt;
using detail::to_glm;

namespace {

// Closest blocking hit of a capsule sweep. Surfaces the capsule is moving away from or
// along are ignored, so a capsule standing on a floor can still walk over it.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    // Both end points must differ, because the direction is the normalised difference between
    // them. move() ensures this by stopping before a step shorter than a millionth of a metre.
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self,
                  CollisionFilter filter)
        : ClosestConvexResultCallback(from, to),
          self_(self),
          filter_(filter),
          direction_((to - from).normalized()) {}

    // Decides which objects the sweep may hit at all: not the capsule itself, no triggers and no
    // other characters. The filters must agree both ways, each side's group being in the other's
    // mask, or the pair passes through.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self_) return false;
        const detail::Participant p = detail::describe(o);
        if (p.trigger || p.character) return false;
        return (p.filter.group & filter_.mask) && (filter_.group & p.filter.mask);
    }

    // The normal is brought into world space first so that it can be compared with the sweep
    // direction. Returning 1 without calling the base class leaves the closest hit unrecorded, so
    // the sweep goes on to look for a surface that really blocks.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normal_in_world) override {
        const btVector3 n =
            normal_in_world
                ? r.m_hitNormalLocal
                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(direction_) > -1e-4f) return btScalar(1);
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }

    const btCollisionObject* self_;
    CollisionFilter filter_;
    btVector3 direction_;
};

ColliderDef capsule_def(const CharacterDef& d) {
    ColliderDef c;
    c.shape = ShapeType::capsule;
    c.radius = d.radius;
    c.height = d.height;
    c.pose.position = d.position;
    c.enabled = d.enabled;
    c.filter = d.filter;
    c.user = d.user;
    return c;
}

}  // namespace

CharacterController::CharacterController(PhysicsWorld& world, const CharacterDef& def)
    : world_(world), def_(def), position_(def.position) {
    collider_ =
        world_.internals().add_collider(nullptr, capsule_def(def), detail::ColliderKind::character);
}

CharacterController::~CharacterController() {
    detail::WorldImpl& w = world_.internals();
    if (detail::ColliderRec* c = w.collider(collider_)) w.remove_collider(*c);
}

bool CharacterController::enabled() const {
    return world_.collider_enabled(collider_);
}

void CharacterController::set_enabled(bool enabled) {
    world_.set_collider_enabled(collider_, enabled);
}

void CharacterController::set_position(glm::vec3 position) {
    position_ = position;
    world_.set_collider_pose(collider_, Pose{position});
}

// Each pass sweeps the capsule along what is left of the displacement, stops short of the first
// hit and turns the rest along that surface. Motion still left when the passes run out is dropped,
// so the result can be shorter than asked for.
CharacterMove CharacterController::move(glm::vec3 displacement) {
    CharacterMove result;
    detail::WorldImpl& w = world_.internals();
    detail::ColliderRec* rec = w.collider(collider_);
    if (!rec || !rec->def.enabled) {
        set_position(position_ + displacement);
        result.moved = displacement;
        return result;
    }
    const auto* shape = static_cast<const btConvexShape*>(rec->shape.get());
    btVector3 pos = to_bt(position_);
    btVector3 remaining = to_bt(displacement);
    for (int i = 0; i < std::max(def_.max_slides, 1); ++i) {
        const btScalar length = remaining.length();
        if (length < 1e-6f) break;
        const btTransform from(btQuaternion::getIdentity(), pos);
        const btTransform to(btQuaternion::getIdentity(), pos + remaining);
        SweepCallback sweep(from.getOrigin(), to.getOrigin(), rec->object.get(), def_.filter);
        w.world.convexSweepTest(shape, from, to, sweep);
        if (!sweep.hasHit()) {
            pos += remaining;
            break;
        }
        // Stop a skin short of the surface, then slide the rest along it.
        const btVector3 direction = remaining / length;
        // A hit at fraction 0.51 of a 1 m step with a 0.01 m skin gives 0.5 m of travel. The lower
        // bound of zero keeps a capsule already inside the skin from being moved backwards.
        const btScalar travel =
            std::max(sweep.m_closestHitFraction * length - def_.skin, btScalar(0));
        pos += direction * travel;
        const btVector3 n = sweep.m_hitNormalWorld.normalized();
        // The limit of 0.7 is the cosine of about 45.6 degrees, so a surface tilted less than that
        // counts as ground or ceiling and anything steeper as a wall. One move can set several
        // flags.
        if (n.y() > 0.7f)
            result.hit_below = true;
        else if (n.y() < -0.7f)
            result.hit_above = true;
        else
            result.hit_sides = true;
        // Removes the part that points into the surface. With 0.5 m left along (0.6, 0, -0.8) and
        // a wall normal of (0, 0, 1), (0.3, 0, -0.4) becomes (0.3, 0, 0).
        remaining = direction * (length - travel);
        remaining -= n * remaining.dot(n);
    }
    // Must come before set_position(), which overwrites the old position_ that the difference is
    // taken from.
    result.moved = to_glm(pos) - position_;
    set_position(to_glm(pos));
    return result;
}

}  // namespace mr::physics
