// PhysicsWorld on Bullet.
//
// Sections:
//   1. Shapes and the pair filter
//   2. WorldImpl: collider and body bookkeeping
//   3. Events: overlap sets compared step to step
//   4. Ray queries
//   5. PhysicsWorld: the public calls
//
// Layout in Bullet: a body is one btRigidBody whose shape is a compound of its enabled
// solid colliders (child order = BodyRec::children). Triggers, standalone statics and
// character capsules are plain collision objects. Events are read from the dispatcher's
// contact manifolds after stepSimulation, never from callbacks inside it.

#include "platform/physics/world.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/world_internal.h"

namespace mr::physics {
namespace detail {

// --- 1. Shapes and the pair filter ----------------------------------------------------

std::unique_ptr<btCollisionShape> make_shape(const ColliderDef& d) {
    // Sphere and capsule return from inside the switch, while box breaks out to the code below it.
    // Radii and half extents are raised to at least 0.001, so a zero or negative size still gives
    // Bullet a usable shape.
    switch (d.shape) {
        case ShapeType::sphere:
            return std::make_unique<btSphereShape>(std::max(d.radius, 0.001f));
        case ShapeType::capsule: {
            const float r = std::max(d.radius, 0.001f);
            // Bullet measures a capsule between the centres of its two end caps, while d.height is
            // the full height: height 1.8 with radius 0.3 becomes 1.2. A height below twice the
            // radius gives 0, which is a sphere.
            return std::make_unique<btCapsuleShape>(r, std::max(d.height - 2.0f * r, 0.0f));
        }
        case ShapeType::box:
            break;
    }
    const glm::vec3 h = glm::max(d.half_extents, glm::vec3(0.001f));
    auto box = std::make_unique<btBoxShape>(to_bt(h));
    // Bullet rounds box corners by the margin; thin boxes need a thinner one.
    const float smallest = std::min({h.x, h.y, h.z});
    // A half extent of 0.05 gives a margin of 0.025, and from 0.08 upwards the usual 0.04 applies.
    // setMargin shrinks the inner box to match, so the outer size stays as defined.
    box->setMargin(std::min(0.04f, smallest * 0.5f));
    return box;
}

// The user index tells which record type the user pointer holds, so it has to be checked before
// the cast. An object with neither tag comes back as a default Participant.
Participant describe(const btCollisionObject* o) {
    Participant p;
    if (o->getUserIndex() == tag_body) {
        const auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        p.body = b;
        p.moving = b->def.type != BodyType::fixed;
        p.dynamic = b->def.type == BodyType::dynamic;
        // Solid colliders on a body are filtered by the body's group and mask. Objects of their
        // own, such as triggers, use the filter of their collider instead.
        p.filter = b->def.filter;
    } else if (o->getUserIndex() == tag_collider) {
        const auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
        p.trigger = c->kind == ColliderKind::trigger;
        p.character = c->kind == ColliderKind::character;
        p.body = c->body;
        // A standalone collider has no body and counts as still. A trigger counts as moving when
        // its body is dynamic or kinematic, and a character does so with or without a body.
        p.moving = p.character || (c->body && c->body->def.type != BodyType::fixed);
        p.filter = c->def.filter;
    }
    return p;
}

namespace {

bool is_trigger_object(const btCollisionObject* o) {
    return o->getUserIndex() == tag_collider &&
           static_cast<const ColliderRec*>(o->getUserPointer())->kind == ColliderKind::trigger;
}

}  // namespace

// Bullet asks this when two bounding boxes start to overlap. A refused pair gets no contact
// manifold, so collect_events() can't report it either.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const Participant a = describe(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Participant b = describe(static_cast<const btCollisionObject*>(p1->m_clientObject));
    // Both sides must accept each other. Group 1 with mask 2 meets group 2 with mask 3, but not
    // group 2 with mask 2, because 1 & 2 is 0.
    if (!(a.filter.group & b.filter.mask) || !(b.filter.group & a.filter.mask)) return false;
    // Parts of one body ignore each other, so a trigger on a vehicle does not report its own
    // chassis. The null check matters: two standalone colliders both have no body and must not
    // pass for the same one.
    if (a.body && a.body == b.body) return false;
    // Trigger vs trigger reports nothing, so it is not even tested.
    if (a.trigger && b.trigger) return false;
    // A trigger needs something that moves (static vs static never changes).
    if (a.trigger || b.trigger) return a.moving || b.moving;
    // Characters only sense triggers; their blocking comes from sweeps.
    if (a.character || b.character) return false;
    // Solids: Bullet only needs contacts when a dynamic body takes part.
    return a.dynamic || b.dynamic;
}

// --- 2. WorldImpl -----------------------------------------------------------------------

WorldImpl::WorldImpl(const WorldDef& d) : def(d) {
    // Bullet copies the world's gravity into a dynamic body when the body is added, so it is set
    // here before any body exists.
    world.setGravity(to_bt(d.gravity));
    // With a callback installed, Bullet asks it instead of comparing group and mask itself. The
    // values passed when objects are added are therefore not what decides a pair.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Sleeping and static objects keep their boxes; moved ones are updated explicitly.
    world.setForceUpdateAllAabbs(false);
}

WorldImpl::~WorldImpl() {
    // Bullet's world touches its objects when it is destroyed: take them out first.
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) {
        // The walk runs from the end because Bullet fills a removed slot with the last object;
        // going forwards would skip some.
        btCollisionObject* o = world.getCollisionObjectArray()[i];
        // Rigid bodies need their own removal call, since the dynamics world also keeps them in a
        // separate list.
        if (auto* rb = btRigidBody::upcast(o))
            world.removeRigidBody(rb);
        else
            world.removeCollisionObject(o);
    }
}

// The pose of an attached collider is relative to the body origin, not to the centre of mass that
// Bullet uses. Without rotation, a body at x = 10 and a collider at x = 2 give x = 12. A
// standalone collider's pose is already in world space.
btTransform WorldImpl::collider_transform(const ColliderRec& c) const {
    if (!c.body) return to_bt(c.def.pose);
    return c.body->origin_transform() * to_bt(c.def.pose);
}

// Wakes an object for a single step: step() puts everything in `refresh` back to sleep after
// simulating. Bullet skips pairs in which both objects are inactive, so without this a moved
// static object would not be tested against resting ones.
void WorldImpl::refresh_static(btCollisionObject* o) {
    o->forceActivationState(ACTIVE_TAG);
    refresh.insert(o);
}

// A solid collider on a body gets only a shape, which rebuild_body() places in the body's
// compound. Standalone colliders, triggers and characters get a collision object of their own, so
// a null `object` marks a solid part of a body throughout this code.
ColliderId WorldImpl::add_collider(BodyRec* b, const ColliderDef& d, ColliderKind kind) {
    auto rec = std::make_unique<ColliderRec>();
    ColliderRec& c = *rec;
    c.def = d;
    // Only a solid can be turned into a trigger by the definition; a character keeps its kind. The
    // next line then makes the stored flag agree with the final kind.
    c.kind = (kind == ColliderKind::solid && d.is_trigger) ? ColliderKind::trigger : kind;
    c.def.is_trigger = c.kind == ColliderKind::trigger;
    c.body = b;
    c.shape = make_shape(d);
    if (!b || c.kind != ColliderKind::solid) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionShape(c.shape.get());
        // The record lives on the heap and only its unique_ptr is moved into the store below, so
        // this address stays valid until the collider is erased.
        c.object->setUserPointer(&c);
        c.object->setUserIndex(tag_collider);
        c.object->setFriction(d.material.friction);
        c.object->setRestitution(d.material.restitution);
        // Triggers and characters still produce contact points, but the solver must not push
        // anything with them.
        if (c.kind != ColliderKind::solid)
            c.object->setCollisionFlags(c.object->getCollisionFlags() |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    const auto [index, generation] = colliders.insert(std::move(rec));
    c.id = ColliderId{index, generation};
    if (b) b->colliders.push_back(&c);
    // set_enabled() returns early when the flag already matches. The collider is therefore stored
    // as disabled first, and the wanted value is then applied through the normal path, which puts
    // it into the world.
    const bool enabled = c.def.enabled;
    c.def.enabled = false;
    set_enabled(c, enabled);
    return c.id;
}

void WorldImpl::set_enabled(ColliderRec& c, bool enabled) {
    if (c.def.enabled == enabled) return;
    c.def.enabled = enabled;
    // Exits are queued while the last step's list still holds the pair. Doing it here also keeps
    // collect_events() from reporting the same exit a second time.
    if (!enabled) end_contacts_of(c.id);
    // No object of its own means a solid part of a body, so `c.body` is set here and the change is
    // made by rebuilding the compound.
    if (!c.object) {
        c.in_world = enabled;
        rebuild_body(*c.body);
        return;
    }
    btCollisionObject* o = c.object.get();
    if (enabled) {
        // The pose must be set before adding, because Bullet computes the bounding box from it at
        // that moment. While disabled, the collider did not follow its body.
        o->setWorldTransform(collider_transform(c));
        world.addCollisionObject(o, static_cast<int>(c.def.filter.group),
                                 static_cast<int>(c.def.filter.mask));
        c.in_world = true;
        if (c.kind == ColliderKind::character)
            o->forceActivationState(DISABLE_DEACTIVATION);
        else
            // Awake for the next step. Triggers on moving bodies otherwise follow the body's
            // activation, and Bullet never tests a pair of two resting objects: a trigger
            // switched on under a parked bus would never meet the wall it reaches into.
            refresh_static(o);
    } else {
        world.removeCollisionObject(o);
        c.in_world = false;
        // step() dereferences every pointer in `refresh`, so an object that leaves the world must
        // leave this set too.
        refresh.erase(o);
    }
}

// Queues an exit for each pair of the last step that involves this collider. The queues become
// visible at the next step. The ids and user values are copied, so the events stay readable after
// the collider is gone.
void WorldImpl::end_contacts_of(ColliderId id) {
    auto ends = [&](const ContactRec& r) { return r.a == id || r.b == id; };
    for (const ContactRec& r : previous) {
        if (!ends(r)) continue;
        if (r.trigger)
            pending_triggers.push_back({ContactPhase::exit, r.a, r.b, r.user_a, r.user_b, r.body_a,
                                        r.body_b, r.body_user_a, r.body_user_b});
        else
            pending_collisions.push_back({ContactPhase::exit, r.a, r.b, r.user_a, r.user_b,
                                          r.body_a, r.body_b, r.body_user_a, r.body_user_b});
    }
    // remove_if keeps the order of the remaining records, so `previous` stays sorted as diff()
    // requires. A pair that touches again in the next step is reported as a new enter.
    previous.erase(std::remove_if(previous.begin(), previous.end(), ends), previous.end());
}

// Rebuilds the compound, mass and activation from the record. It must run after any change to the
// set, pose or shape of the enabled solid colliders, since Bullet's cached pairs and child indices
// refer to the old compound.
void WorldImpl::rebuild_body(BodyRec& b) {
    btRigidBody* rb = b.rigid.get();
    if (rb->isInWorld()) world.removeRigidBody(rb);
    // Removing from the end avoids the reordering that Bullet does when a middle child is taken
    // out.
    for (int i = b.compound->getNumChildShapes() - 1; i >= 0; --i)
        b.compound->removeChildShapeByIndex(i);
    b.children.clear();
    // A Bullet rigid body sits at its centre of mass, so child poses are converted from the body
    // origin. Without rotation, a centre of mass 0.8 below the origin puts a collider posed at the
    // origin 0.8 above it.
    const btTransform to_com = b.com_frame().inverse();
    for (ColliderRec* c : b.colliders) {
        if (c->kind != ColliderKind::solid || !c->def.enabled) continue;
        b.compound->addChildShape(to_com * to_bt(c->def.pose), c->shape.get());
        // `children` grows in step with the compound, so a child index reported by Bullet is also
        // an index into this list. resolve() depends on that.
        b.children.push_back(c);
    }
    b.compound->recalculateLocalAabb();
    if (b.def.type == BodyType::dynamic) {
        // Bullet reads a mass of 0 as static, so a dynamic body keeps at least 0.0001. This also
        // keeps the inverse mass in body_mass() above zero.
        const float mass = std::max(b.def.mass, 1e-4f);
        btVector3 inertia = to_bt(b.def.inertia);
        // An inertia of exactly zero on all axes asks for one worked out from the shapes. A body
        // without shapes has nothing to work it out from and gets 0.1 times its mass: 10 kg gives
        // 1 on each axis.
        if (inertia.isZero()) {
            if (b.children.empty())
                inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
            else
                b.compound->calculateLocalInertia(mass, inertia);
        }
        // The mass goes in before addRigidBody(), because setMassProps() sets or clears Bullet's
        // static flag and adding the body relies on that flag.
        rb->setMassProps(mass, inertia);
        rb->updateInertiaTensor();
    }
    world.addRigidBody(rb, static_cast<int>(b.def.filter.group),
                       static_cast<int>(b.def.filter.mask));
    // The flag that disables world gravity only stops Bullet from assigning it. A body that had
    // gravity before set_body_motion() would keep the old value without this reset.
    if (!b.def.gravity) rb->setGravity(btVector3(0, 0, 0));
    // Activation is set after adding, since Bullet puts static and kinematic bodies to sleep when
    // they are added.
    switch (b.def.type) {
        case BodyType::fixed:
            refresh_static(rb);
            break;
        case BodyType::kinematic:
            rb->forceActivationState(DISABLE_DEACTIVATION);
            break;
        case BodyType::dynamic:
            // Woken so overlaps of its unchanged colliders are seen again at once.
            if (b.def.can_sleep)
                rb->activate(true);
            else
                rb->forceActivationState(DISABLE_DEACTIVATION);
            break;
    }
}

// The record is erased last because it owns the shape and the collision object. Until then both
// must be out of Bullet, and `c` must not be used afterwards.
void WorldImpl::remove_collider(ColliderRec& c) {
    end_contacts_of(c.id);
    if (c.object && c.in_world) {
        world.removeCollisionObject(c.object.get());
        refresh.erase(c.object.get());
    }
    if (BodyRec* b = c.body) {
        // The collider leaves the list before the rebuild, so the new compound no longer points to
        // the shape that is about to be destroyed.
        b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), &c),
                           b->colliders.end());
        if (!c.object && c.def.enabled) rebuild_body(*b);
    }
    colliders.erase(c.id.index);
}

// Turns a Bullet object and child index into our collider. The index matters only for bodies; an
// object with its own collider record ignores it.
ColliderRec* WorldImpl::resolve(const btCollisionObject* o, int index) const {
    if (o->getUserIndex() == tag_collider) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != tag_body) return nullptr;
    const auto* b = static_cast<const BodyRec*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    // An index outside the list, such as -1, falls back to the first child, so the contact is
    // still credited to the right body.
    if (index >= 0 && index < static_cast<int>(b->children.size())) return b->children[index];
    return b->children.front();
}

// --- 3. Events --------------------------------------------------------------------------

namespace {

// The tuple holds references into the record, so it is only good for comparing on the spot. The
// trigger flag is left out because diff() is given one kind at a time.
auto contact_key(const ContactRec& r) {
    return std::tie(r.a, r.b);
}

// Adds the spin at the point to the linear velocity. Turning at 2 rad/s about Y, a point 3 m along
// +Z moves at 6 m/s along +X. The values were saved before the step, because by now the solver has
// already changed the velocity of an impact.
btVector3 velocity_at(const ColliderRec& c, const btVector3& point) {
    if (!c.body) return {0, 0, 0};
    const BodyRec& b = *c.body;
    const btVector3 arm = point - b.rigid->getCenterOfMassPosition();
    return b.pre_step_linear + b.pre_step_angular.cross(arm);
}

TriggerEvent trigger_event(const ContactRec& r, ContactPhase phase) {
    return {phase, r.a, r.b, r.user_a, r.user_b, r.body_a, r.body_b, r.body_user_a, r.body_user_b};
}

CollisionEvent collision_event(const ContactRec& r, ContactPhase phase) {
    CollisionEvent e{phase,    r.a,      r.b,           r.user_a,     r.user_b,
                     r.body_a, r.body_b, r.body_user_a, r.body_user_b};
    // An exit has no contact points left to describe, so it carries only ids and user values and
    // the remaining fields keep their defaults.
    if (phase == ContactPhase::exit || r.points == 0) return e;
    // Position and velocity are averaged over the points, while the impulse is a total. Two points
    // at y = 0 and y = 2 with impulses 30 and 50 give y = 1 and an impulse of 80.
    const float n = static_cast<float>(r.points);
    e.point = to_glm(r.point_sum / n);
    const btVector3 normal =
        r.normal_sum.fuzzyZero() ? btVector3(0, 0, 0) : r.normal_sum.normalized();
    e.normal = to_glm(normal);
    e.relative_velocity = to_glm(r.rel_velocity_sum / n);
    e.impulse = r.impulse;
    return e;
}

// The caller decides which collider is side a: the trigger in a trigger pair, the lower id in a
// solid pair. A side without a body keeps the default body fields.
void fill_sides(ContactRec& r, const ColliderRec& a, const ColliderRec& b) {
    r.a = a.id;
    r.b = b.id;
    r.user_a = a.def.user;
    r.user_b = b.def.user;
    if (a.body) {
        r.body_a = a.body->id;
        r.body_user_a = a.body->def.user;
    }
    if (b.body) {
        r.body_b = b.body->id;
        r.body_user_b = b.body->def.user;
    }
}

// Walks two sorted contact lists and emits enter / stay / exit for each pair.
template <typename Event, typename Make>
void diff(std::span<const ContactRec> before, std::span<const ContactRec> now,
          std::vector<Event>& out, Make make) {
    // Both lists must be sorted by key with each pair appearing once. With before = (1,2), (1,5)
    // and now = (1,5), (3,4), the walk emits exit (1,2), stay (1,5) and enter (3,4).
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < now.size()) {
        if (j == now.size() ||
            (i < before.size() && contact_key(before[i]) < contact_key(now[j]))) {
            out.push_back(make(before[i++], ContactPhase::exit));
        } else if (i == before.size() || contact_key(now[j]) < contact_key(before[i])) {
            out.push_back(make(now[j++], ContactPhase::enter));
        } else {
            // Stay is built from the new record, so it reports this step's point and impulse; both
            // positions then move on.
            out.push_back(make(now[j++], ContactPhase::stay));
            ++i;
        }
    }
}

}  // namespace

// Builds this step's list from Bullet's manifolds, folds it to one record per pair, compares it
// with the last step's list and then takes that list's place. It must run once per simulated step,
// or enters and exits would no longer match the steps.
void WorldImpl::collect_events() {
    current.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(m);
        const int count = mf->getNumContacts();
        // Bullet keeps a manifold for a pair that is merely close, so an empty one does not mean a
        // touch.
        if (count == 0) continue;
        const btCollisionObject* o0 = mf->getBody0();
        const btCollisionObject* o1 = mf->getBody1();
        const bool trigger = is_trigger_object(o0) || is_trigger_object(o1);
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& pt = mf->getContactPoint(k);
            // Bullet also keeps points whose surfaces have not met yet. A trigger needs a real
            // touch, while solids may be apart by the slop: with a slop of 0.01, a gap of 0.005
            // counts for solids only.
            if (pt.getDistance() > (trigger ? 0.0f : def.contact_slop)) continue;
            const ColliderRec* c0 = resolve(o0, pt.m_index0);
            const ColliderRec* c1 = resolve(o1, pt.m_index1);
            if (!c0 || !c1) continue;
            ContactRec r;
            r.trigger = trigger;
            if (trigger) {
                const bool first_is_trigger = c0->kind == ColliderKind::trigger;
                // Side a of a trigger event is the trigger. Both sides can't be triggers, since
                // the pair filter drops those pairs.
                fill_sides(r, first_is_trigger ? *c0 : *c1, first_is_trigger ? *c1 : *c0);
                current.push_back(r);
                break;  // one point tells the overlap; a manifold is one child pair
            }
            // Bullet may list the two objects in either order. Putting the lower id first gives a
            // pair the same key in each step, so it is recognised as staying.
            const bool swapped = c1->id < c0->id;
            fill_sides(r, swapped ? *c1 : *c0, swapped ? *c0 : *c1);
            const btVector3 point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            // Bullet's normal points from body1 towards body0.
            const btVector3 normal = swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            // After the swap below, this is the velocity of side a relative to side b. The normal
            // points from b towards a, so an approach has a negative component along it.
            const btVector3 rel = velocity_at(*c0, point) - velocity_at(*c1, point);
            r.point_sum = point;
            r.normal_sum = normal;
            r.rel_velocity_sum = swapped ? -rel : rel;
            r.impulse = pt.getAppliedImpulse();
            r.points = 1;
            current.push_back(r);
        }
    }
    // Sort by kind, then ids, and fold the points of one pair together.
    std::sort(current.begin(), current.end(), [](const ContactRec& x, const ContactRec& y) {
        // false sorts before true, so negating the flag places the triggers first. The split
        // further down relies on this.
        const bool xs = !x.trigger, ys = !y.trigger;
        return std::tie(xs, x.a, x.b) < std::tie(ys, y.a, y.b);
    });
    std::vector<ContactRec> merged;
    merged.reserve(current.size());
    for (const ContactRec& r : current) {
        // After sorting, records of one pair are neighbours, so comparing with the last merged one
        // is enough.
        if (!merged.empty() && merged.back().trigger == r.trigger && merged.back().a == r.a &&
            merged.back().b == r.b) {
            ContactRec& m = merged.back();
            m.point_sum += r.point_sum;
            m.normal_sum += r.normal_sum;
            m.rel_velocity_sum += r.rel_velocity_sum;
            m.impulse += r.impulse;
            m.points += r.points;
        } else {
            merged.push_back(r);
        }
    }
    current.swap(merged);

    // Both lists hold triggers first, so each splits into two sorted runs.
    auto split = [](const std::vector<ContactRec>& v) {
        // The list is already divided into triggers and solids, so a binary search finds the
        // border. The spans returned point into the vectors and hold only until these are changed.
        const auto it =
            std::partition_point(v.begin(), v.end(), [](const ContactRec& r) { return r.trigger; });
        const auto n = static_cast<std::size_t>(it - v.begin());
        const std::span<const ContactRec> all(v);
        return std::pair{all.first(n), all.subspan(n)};
    };
    const auto [prev_triggers, prev_solids] = split(previous);
    const auto [cur_triggers, cur_solids] = split(current);
    // Events are appended, so exits queued by removals since the last step stay in front of those
    // found here.
    diff(prev_triggers, cur_triggers, trigger_events, trigger_event);
    diff(prev_solids, cur_solids, collision_events, collision_event);
    // This step's list becomes the baseline for the next one. The swap has to follow both diff()
    // calls, which still read spans of the two vectors.
    previous.swap(current);
}

// --- 4. Ray queries -------------------------------------------------------------------------

namespace {

// Exact ray-box slab test in the box's frame; fraction of the segment or nothing. A ray
// starting inside does not hit (as Bullet's own convex ray tests); one starting on a face
// and going in hits that face at 0.
bool ray_box(const btTransform& box_to_world, const btBoxShape& box, const btVector3& from,
             const btVector3& to, btScalar& fraction, btVector3& normal) {
    // In the box's own frame the faces line up with the axes. Moving both end points there does
    // not change the fraction along the segment.
    const btTransform inv = box_to_world.inverse();
    const btVector3 o = inv * from;
    const btVector3 d = inv * to - o;
    const btVector3 h = box.getHalfExtentsWithMargin();
    // `enter` is the latest entry into a slab and `exit` the earliest leaving. Starting `exit` at
    // 1 discards hits beyond the end of the segment.
    btScalar enter = -BT_LARGE_FLOAT, exit = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to a slab can't cross its faces: it lies outside and misses, or it
        // lies between them and this axis sets no limit. This also avoids dividing by about zero.
        if (btFabs(d[i]) < btScalar(1e-12)) {
            if (btFabs(o[i]) > h[i]) return false;
            continue;
        }
        // For a half extent of 1 and a segment from -3 to 1, o is -3 and d is 4, so the slab is
        // entered at 0.5 and left at 1.
        btScalar t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        btScalar s = -1;
        // When the segment runs in the negative direction it meets the positive face first, so the
        // times are swapped and the normal's sign turns positive.
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > enter) {
            enter = t1;
            axis = i;
            sign = s;
        }
        exit = std::min(exit, t2);
        // Entering one slab after leaving another means the segment passes beside the box or ends
        // before it.
        if (enter > exit) return false;
    }
    if (axis < 0 || enter < 0) return false;  // started inside, or the box is behind
    btVector3 local(0, 0, 0);
    local[axis] = sign;
    // Only the rotation is applied, since a direction must not pick up the box's position.
    normal = box_to_world.getBasis() * local;
    fraction = enter;
    return true;
}

// Walks the broadphase along the ray and keeps the closest accepted hit. Boxes (the
// common case, and huge for ground slabs where Bullet's iterative ray test drops hits)
// are tested exactly; other shapes go through Bullet.
struct RayWalk : btBroadphaseRayCallback {
    RayWalk(const btVector3& from, const btVector3& to, const RayQuery& q)
        : from_(from), to_(to), query_(q) {
        // Needs two distinct end points; raycast() ensures this by refusing a zero direction or
        // distance.
        const btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            // A zero component gets a very large number in place of infinity, the form Bullet's
            // box test expects.
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // The length of the segment, which tells the broadphase how far to walk.
        m_lambda_max = dir.dot(to - from);
    }

    // Returns true in every case, because boxes don't arrive sorted by distance and a later one
    // may still be nearer.
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const Participant p = describe(o);
        // Only the query's mask against the object's group counts here; the object's own mask
        // plays no part in a ray query.
        if (!(p.filter.group & query_.mask)) return true;
        if (p.trigger && !query_.hit_triggers) return true;
        if (p.character) return true;
        // Triggers attached to the ignored body are skipped as well, since describe() gives them
        // the same body.
        if (p.body && p.body->id == query_.ignore_body) return true;
        const btCollisionShape* shape = o->getCollisionShape();
        // Children are tested one by one so that the index of the hit is known; resolve() later
        // turns it into the collider. Plain objects pass -1.
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                test(o, compound->getChildShape(i),
                     o->getWorldTransform() * compound->getChildTransform(i), i);
        } else {
            test(o, shape, o->getWorldTransform(), -1);
        }
        return true;
    }

    void test(btCollisionObject* o, const btCollisionShape* shape, const btTransform& t,
              int child) {
        btScalar f = 0;
        btVector3 n;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            if (!ray_box(t, *static_cast<const btBoxShape*>(shape), from_, to_, f, n)) return;
        } else {
            btCollisionWorld::ClosestRayResultCallback cb(from_, to_);
            // Selects the GJK convex cast in place of Bullet's default ray test for convex shapes.
            cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from_),
                                            btTransform(btQuaternion::getIdentity(), to_), o, shape,
                                            t, cb);
            if (!cb.hasHit()) return;
            f = cb.m_closestHitFraction;
            n = cb.m_hitNormalWorld;
        }
        // On a tie the first hit stays. Checking `hit` first lets an initial hit at exactly
        // fraction 1 count, although `fraction` starts at 1.
        if (hit && f >= fraction) return;
        hit = o;
        fraction = f;
        normal = n;
        this->child = child;
    }

    btVector3 from_, to_;
    // Held by reference, so the walk must not outlive the query it was built with.
    const RayQuery& query_;
    const btCollisionObject* hit = nullptr;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    int child = -1;
};

}  // namespace

const btCollisionObject* WorldImpl::ray_test(const btVector3& from, const btVector3& to,
                                             const RayQuery& q, btVector3& point, btVector3& normal,
                                             btScalar& fraction, int& child) {
    RayWalk walk(from, to, q);
    broadphase.rayTest(from, to, walk);
    // The output arguments are written only on a hit; on a miss they keep the caller's values.
    if (!walk.hit) return nullptr;
    fraction = walk.fraction;
    point = from.lerp(to, fraction);
    normal = walk.normal;
    child = walk.child;
    return walk.hit;
}

}  // namespace detail

// --- 5. PhysicsWorld ----------------------------------------------------------------------------

using detail::BodyRec;
using detail::ColliderRec;
using detail::to_bt;
using detail::to_glm;

PhysicsWorld::PhysicsWorld(const WorldDef& def) : impl_(std::make_unique<detail::WorldImpl>(def)) {}

// Defined in this source file because destroying `impl_` needs the complete WorldImpl type.
PhysicsWorld::~PhysicsWorld() = default;

// The body starts without shapes. Each later create_collider() call for an enabled solid rebuilds
// it, which also updates the mass distribution.
BodyId PhysicsWorld::create_body(const BodyDef& def) {
    auto rec = std::make_unique<BodyRec>();
    BodyRec& b = *rec;
    b.def = def;
    b.compound = std::make_unique<btCompoundShape>(false, 4);
    const bool dynamic = def.type == BodyType::dynamic;
    // A mass of 0 makes Bullet treat the body as immovable, which both fixed and kinematic bodies
    // need. There is no motion state, so poses are read from and written to the body directly.
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? std::max(def.mass, 1e-4f) : 0.0f,
                                                  nullptr, b.compound.get());
    info.m_startWorldTransform = to_bt(def.pose) * b.com_frame();
    info.m_friction = def.material.friction;
    info.m_restitution = def.material.restitution;
    info.m_linearDamping = def.linear_damping;
    info.m_angularDamping = def.angular_damping;
    b.rigid = std::make_unique<btRigidBody>(info);
    btRigidBody* rb = b.rigid.get();
    rb->setUserPointer(&b);
    rb->setUserIndex(detail::tag_body);
    // Zero mass alone would make the body static; this flag makes Bullet derive a velocity from
    // its moves.
    if (def.type == BodyType::kinematic)
        rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (dynamic) {
        rb->setLinearVelocity(to_bt(def.linear_velocity));
        rb->setAngularVelocity(to_bt(def.angular_velocity));
        // Must be set before rebuild_body() adds the body, since adding is when Bullet assigns the
        // world's gravity.
        if (!def.gravity) rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    const auto [index, generation] = impl_->bodies.insert(std::move(rec));
    b.id = BodyId{index, generation};
    impl_->rebuild_body(b);
    return b.id;
}

// Exits are queued and all Bullet objects removed first. The records are erased last, as they own
// the shapes and objects that Bullet pointed to. An unknown id does nothing.
void PhysicsWorld::destroy_body(BodyId id) {
    BodyRec* b = impl_->body(id);
    if (!b) return;
    for (ColliderRec* c : b->colliders) {
        impl_->end_contacts_of(c->id);
        if (c->object && c->in_world) {
            impl_->world.removeCollisionObject(c->object.get());
            impl_->refresh.erase(c->object.get());
        }
    }
    btRigidBody* rb = b->rigid.get();
    if (rb->isInWorld()) impl_->world.removeRigidBody(rb);
    impl_->refresh.erase(rb);
    for (ColliderRec* c : b->colliders) impl_->colliders.erase(c->id.index);
    impl_->bodies.erase(id.index);
}

bool PhysicsWorld::has_body(BodyId id) const {
    return impl_->body(id) != nullptr;
}

BodyType PhysicsWorld::body_type(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? b->def.type : BodyType::fixed;
}

std::uint64_t PhysicsWorld::body_user(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? b->def.user : 0;
}

Pose PhysicsWorld::body_pose(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? detail::to_pose(b->origin_transform()) : Pose{};
}

// Teleports the body. A dynamic body keeps its velocity, while a kinematic one is brought to rest.
void PhysicsWorld::set_body_pose(BodyId id, const Pose& pose) {
    BodyRec* b = impl_->body(id);
    if (!b) return;
    btRigidBody* rb = b->rigid.get();
    const btTransform t = to_bt(pose) * b->com_frame();
    rb->setWorldTransform(t);
    // Bullet measures a kinematic body's velocity from this transform to the current one. Setting
    // both makes the jump count as no movement.
    rb->setInterpolationWorldTransform(t);
    if (b->def.type == BodyType::kinematic) {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    // The world does not refresh boxes of resting objects by itself, so the box is updated here;
    // ray queries before the next step also need it.
    impl_->world.updateSingleAabb(rb);
    if (b->def.type != BodyType::fixed) {
        rb->activate(true);
        return;  // its triggers are carried along before the next step
    }
    impl_->refresh_static(rb);
    // Triggers of a fixed body are never carried along by the step: move them now.
    for (ColliderRec* c : b->colliders) {
        if (!c->object || !c->in_world) continue;
        c->object->setWorldTransform(impl_->collider_transform(*c));
        impl_->world.updateSingleAabb(c->object.get());
        impl_->refresh_static(c->object.get());
    }
}

// Unlike set_body_pose(), this leaves the last interpolation transform in place, so the next step
// sees the move as motion: 0.1 m in a 0.02 s step is 5 m/s, which pushes dynamic bodies
// accordingly.
void PhysicsWorld::move_kinematic(BodyId id, const Pose& pose) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::kinematic) return;
    // Bullet derives the kinematic velocity from the last and the new transform.
    b->rigid->setWorldTransform(to_bt(pose) * b->com_frame());
}

glm::vec3 PhysicsWorld::linear_velocity(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    if (!b) return glm::vec3(0.0f);
    // Bullet keeps the centre-of-mass velocity; report the body origin's.
    const btRigidBody* rb = b->rigid.get();
    // The world-space offset from the centre of mass to the origin. Bullet adds the spin's share
    // at that offset, so the result differs from the stored velocity only when the body turns and
    // the two points are apart.
    const btVector3 arm = b->origin_transform().getOrigin() - rb->getCenterOfMassPosition();
    return to_glm(rb->getVelocityInLocalPoint(arm));
}

glm::vec3 PhysicsWorld::angular_velocity(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? to_glm(b->rigid->getAngularVelocity()) : glm::vec3(0.0f);
}

// Sets the velocity of the centre of mass, whereas linear_velocity() reports the origin's. The two
// agree when the body does not spin or both points coincide.
void PhysicsWorld::set_linear_velocity(BodyId id, glm::vec3 v) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::dynamic) return;
    b->rigid->setLinearVelocity(to_bt(v));
    // Setting zero does not wake the body, so stopping one that sleeps leaves it asleep.
    if (!v.x && !v.y && !v.z) return;
    b->rigid->activate(true);
}

void PhysicsWorld::set_angular_velocity(BodyId id, glm::vec3 w) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::dynamic) return;
    b->rigid->setAngularVelocity(to_bt(w));
    if (!w.x && !w.y && !w.z) return;
    b->rigid->activate(true);
}

void PhysicsWorld::set_damping(BodyId id, float linear, float angular) {
    BodyRec* b = impl_->body(id);
    if (!b) return;
    b->def.linear_damping = linear;
    b->def.angular_damping = angular;
    b->rigid->setDamping(linear, angular);
}

// Forces add up until the next step, which uses and then clears them. A lasting push has to be
// applied again before each step.
void PhysicsWorld::add_force(BodyId id, glm::vec3 force) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::dynamic) return;
    b->rigid->applyCentralForce(to_bt(force));
    b->rigid->activate();
}

void PhysicsWorld::add_force_at(BodyId id, glm::vec3 force, glm::vec3 world_point) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::dynamic) return;
    // Bullet expects the offset from the centre of mass in world axes. A force of 100 N along +Y
    // applied 2 m along +X also gives a torque of 200 N m about +Z.
    b->rigid->applyForce(to_bt(force), to_bt(world_point) - b->rigid->getCenterOfMassPosition());
    b->rigid->activate();
}

void PhysicsWorld::add_torque(BodyId id, glm::vec3 torque) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::dynamic) return;
    b->rigid->applyTorque(to_bt(torque));
    b->rigid->activate();
}

// Changes the velocity at once, without waiting for a step: 50 N s on a 10 kg body adds 5 m/s.
void PhysicsWorld::add_impulse(BodyId id, glm::vec3 impulse) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::dynamic) return;
    b->rigid->applyCentralImpulse(to_bt(impulse));
    b->rigid->activate();
}

void PhysicsWorld::add_impulse_at(BodyId id, glm::vec3 impulse, glm::vec3 world_point) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::dynamic) return;
    b->rigid->applyImpulse(to_bt(impulse),
                           to_bt(world_point) - b->rigid->getCenterOfMassPosition());
    b->rigid->activate();
}

// Returns the mass Bullet really uses, including the lower limit from rebuild_body(). Fixed,
// kinematic and unknown bodies give 0.
float PhysicsWorld::body_mass(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::dynamic) return 0.0f;
    return 1.0f / b->rigid->getInvMass();
}

bool PhysicsWorld::is_sleeping(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b && b->def.type == BodyType::dynamic &&
           b->rigid->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::wake(BodyId id) {
    if (BodyRec* b = impl_->body(id); b && b->def.type == BodyType::dynamic)
        b->rigid->activate(true);
}

// Changes how a body moves while keeping its id, colliders, filter, user value and the pose of its
// origin. `def` also carries a pose, velocities and other fields, which are not read here.
void PhysicsWorld::set_body_motion(BodyId id, const BodyDef& def) {
    BodyRec* b = impl_->body(id);
    if (!b) return;
    btRigidBody* rb = b->rigid.get();
    // Taken before the definition changes, because the origin is worked out through the
    // centre-of-mass frame. The new frame is applied to it below, so the origin stays put even
    // when the centre of mass moves.
    const btTransform origin = b->origin_transform();
    const bool was_dynamic = b->def.type == BodyType::dynamic;
    b->def.type = def.type;
    b->def.mass = def.mass;
    b->def.center_of_mass = def.center_of_mass;
    b->def.inertia = def.inertia;
    b->def.linear_damping = def.linear_damping;
    b->def.angular_damping = def.angular_damping;
    b->def.can_sleep = def.can_sleep;
    b->def.gravity = def.gravity;
    const bool dynamic = def.type == BodyType::dynamic;
    // The body must be out before its flags and mass change, since Bullet sorts it into its lists
    // when it is added.
    if (rb->isInWorld()) impl_->world.removeRigidBody(rb);
    const btTransform t = origin * b->com_frame();
    rb->setWorldTransform(t);
    rb->setInterpolationWorldTransform(t);
    int flags = rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (def.type == BodyType::kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    if (dynamic) {
        int body_flags = rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
        if (!def.gravity) body_flags |= BT_DISABLE_WORLD_GRAVITY;
        rb->setFlags(body_flags);
    } else {
        // rebuild_body() sets the mass only for dynamic bodies, so a body that stops being dynamic
        // gets its zero mass and static flag here.
        rb->setMassProps(0.0f, btVector3(0, 0, 0));
        rb->updateInertiaTensor();
    }
    // Only a body that was dynamic and stays dynamic keeps its velocity; every other change starts
    // from rest.
    if (!dynamic || !was_dynamic) {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    rb->setDamping(def.linear_damping, def.angular_damping);
    // A kinematic body never deactivates; force a state the new type can leave.
    rb->forceActivationState(ACTIVE_TAG);
    impl_->rebuild_body(*b);  // mass from the shapes, activation by type, back into the world
    for (ColliderRec* c : b->colliders) {
        if (!c->object || !c->in_world) continue;
        c->object->setWorldTransform(impl_->collider_transform(*c));
        impl_->world.updateSingleAabb(c->object.get());
        impl_->refresh_static(c->object.get());
    }
}

// Velocities are cleared first, so the body does not resume an old motion when it wakes. Bodies
// that may not sleep are left alone.
void PhysicsWorld::sleep(BodyId id) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::dynamic || !b->def.can_sleep) return;
    b->rigid->setLinearVelocity(btVector3(0, 0, 0));
    b->rigid->setAngularVelocity(btVector3(0, 0, 0));
    b->rigid->setActivationState(ISLAND_SLEEPING);
}

ColliderId PhysicsWorld::create_collider(BodyId body, const ColliderDef& def) {
    BodyRec* b = nullptr;
    // An invalid id asks for a standalone static collider. A valid id whose body no longer exists
    // returns an empty id instead of leaving a stray collider in the world.
    if (body.valid()) {
        b = impl_->body(body);
        if (!b) return {};
    }
    return impl_->add_collider(b, def, detail::ColliderKind::solid);
}

void PhysicsWorld::destroy_collider(ColliderId id) {
    ColliderRec* c = impl_->collider(id);
    // Character capsules belong to their CharacterController.
    if (c && c->kind != detail::ColliderKind::character) impl_->remove_collider(*c);
}

bool PhysicsWorld::has_collider(ColliderId id) const {
    return impl_->collider(id) != nullptr;
}

void PhysicsWorld::set_collider_enabled(ColliderId id, bool enabled) {
    if (ColliderRec* c = impl_->collider(id)) impl_->set_enabled(*c, enabled);
}

bool PhysicsWorld::collider_enabled(ColliderId id) const {
    const ColliderRec* c = impl_->collider(id);
    return c && c->def.enabled;
}

// The pose is relative to the body, or in world space for a standalone collider. While the
// collider is disabled only the definition changes, and set_enabled() applies it later.
void PhysicsWorld::set_collider_pose(ColliderId id, const Pose& pose) {
    ColliderRec* c = impl_->collider(id);
    if (!c) return;
    c->def.pose = pose;
    if (!c->object) {
        // Moving a solid part rebuilds the whole compound, which also recalculates the inertia
        // when the definition leaves it at zero.
        if (c->def.enabled) impl_->rebuild_body(*c->body);
        return;
    }
    if (!c->in_world) return;
    c->object->setWorldTransform(impl_->collider_transform(*c));
    impl_->world.updateSingleAabb(c->object.get());
    // Characters never sleep; the rest gets one awake step to meet what rests there.
    if (c->kind != detail::ColliderKind::character) impl_->refresh_static(c->object.get());
}

// Takes only the shape type and its sizes from `def`; pose, material, filter and user value stay
// as they were.
void PhysicsWorld::set_collider_shape(ColliderId id, const ColliderDef& def) {
    ColliderRec* c = impl_->collider(id);
    if (!c) return;
    c->def.shape = def.shape;
    c->def.half_extents = def.half_extents;
    c->def.radius = def.radius;
    c->def.height = def.height;
    // The old shape lives until the end of this call, after Bullet has let go of it.
    const std::unique_ptr<btCollisionShape> old = std::move(c->shape);
    c->shape = detail::make_shape(c->def);
    if (!c->object) {
        if (c->def.enabled) impl_->rebuild_body(*c->body);
        return;
    }
    btCollisionObject* o = c->object.get();
    // Even outside the world the object must switch to the new shape, because the old one is freed
    // on return.
    if (!c->in_world) {
        o->setCollisionShape(c->shape.get());
        return;
    }
    // Bullet keeps per-pair algorithms made for the old shape: out of the world and back in
    // makes them anew. The contacts of the last step are ours and stay.
    impl_->world.removeCollisionObject(o);
    o->setCollisionShape(c->shape.get());
    impl_->world.addCollisionObject(o, static_cast<int>(c->def.filter.group),
                                    static_cast<int>(c->def.filter.mask));
    // Brings a collider that rides on a body up to the body's current pose; the box computed while
    // adding may have been for an older one, so it is updated next.
    o->setWorldTransform(impl_->collider_transform(*c));
    impl_->world.updateSingleAabb(o);
    if (c->kind == detail::ColliderKind::character)
        o->forceActivationState(DISABLE_DEACTIVATION);
    else
        impl_->refresh_static(o);
}

// Computed from the definition and the body, so it is correct for disabled colliders too.
Pose PhysicsWorld::collider_world_pose(ColliderId id) const {
    const ColliderRec* c = impl_->collider(id);
    return c ? detail::to_pose(impl_->collider_transform(*c)) : Pose{};
}

std::uint64_t PhysicsWorld::collider_user(ColliderId id) const {
    const ColliderRec* c = impl_->collider(id);
    return c ? c->def.user : 0;
}

BodyId PhysicsWorld::collider_body(ColliderId id) const {
    const ColliderRec* c = impl_->collider(id);
    return c && c->body ? c->body->id : BodyId{};
}

bool PhysicsWorld::collider_is_trigger(ColliderId id) const {
    const ColliderRec* c = impl_->collider(id);
    return c && c->kind == detail::ColliderKind::trigger;
}

// The order matters: publish queued exits, carry triggers along, let the hooks push, simulate, put
// refreshed objects back to sleep, and then collect events from the finished manifolds.
void PhysicsWorld::step(float dt) {
    // Written as a negation so that a NaN is refused together with zero and negative values.
    if (!(dt > 0.0f)) return;  // no step, no events: the last step's stay valid
    detail::WorldImpl& w = *impl_;
    // Leaves queued by removals since the last step come first.
    w.trigger_events.swap(w.pending_triggers);
    // After the swap this holds the events of the last step, which are dropped while their storage
    // is reused.
    w.pending_triggers.clear();
    w.collision_events.swap(w.pending_collisions);
    w.pending_collisions.clear();

    // Before the step: remember velocities for contact reports and carry triggers that
    // ride on moving bodies to the body's pose, asleep while the body sleeps.
    w.bodies.for_each([&](BodyRec& b) {
        // velocity_at() reads these after the step to report how fast the colliders met.
        b.pre_step_linear = b.rigid->getLinearVelocity();
        b.pre_step_angular = b.rigid->getAngularVelocity();
        if (b.def.type == BodyType::fixed) return;
        // Bullet looks for contacts before it moves the bodies, so the pose from before the step
        // is the one that matches the body's own shapes.
        const btTransform origin = b.origin_transform();
        const bool awake = b.rigid->isActive();
        for (ColliderRec* c : b.colliders) {
            if (!c->object || !c->in_world) continue;
            btCollisionObject* o = c->object.get();
            o->setWorldTransform(origin * to_bt(c->def.pose));
            // One that was just switched on, moved or reshaped gets its one awake step.
            const bool active = awake || (!w.refresh.empty() && w.refresh.contains(o));
            const int state = active ? ACTIVE_TAG : ISLAND_SLEEPING;
            if (o->getActivationState() != state) o->forceActivationState(state);
            // While the body sleeps its triggers have not moved, so their boxes are still right.
            if (active) w.world.updateSingleAabb(o);
        }
    });

    // Vehicles push before the step, so their suspension and gravity settle within it.
    for (detail::StepHook* h : w.hooks) h->before_step(dt);
    // maxSubSteps 0: exactly one step of dt, no interpolation.
    w.world.stepSimulation(dt, 0, dt);
    for (detail::StepHook* h : w.hooks) h->after_step();

    // Ends the one awake step granted by refresh_static(). Pairs of sleeping objects are not
    // tested again, but Bullet keeps their manifolds, so a resting overlap goes on being reported
    // as staying.
    for (btCollisionObject* o : w.refresh) o->forceActivationState(ISLAND_SLEEPING);
    w.refresh.clear();
    w.collect_events();
    ++w.steps;
}

// The span refers to a list that the next step replaces, so read or copy it before then. Removing
// colliders in between does not alter it, as their exits wait in the pending queue.
std::span<const TriggerEvent> PhysicsWorld::trigger_events() const {
    return impl_->trigger_events;
}

std::span<const CollisionEvent> PhysicsWorld::collision_events() const {
    return impl_->collision_events;
}

std::uint64_t PhysicsWorld::step_count() const {
    return impl_->steps;
}

glm::vec3 PhysicsWorld::gravity() const {
    return to_glm(impl_->world.getGravity());
}

// Bodies added later take the new value from the world. Existing ones are woken, since a sleeping
// body would otherwise hang where it rests when gravity changes.
void PhysicsWorld::set_gravity(glm::vec3 g) {
    impl_->world.setGravity(to_bt(g));
    // Bullet copies gravity into each body; refresh those that use it.
    impl_->bodies.for_each([&](BodyRec& b) {
        if (b.def.type == BodyType::dynamic && b.def.gravity) {
            b.rigid->setGravity(to_bt(g));
            b.rigid->activate();
        }
    });
}

// The direction may have any length other than zero, because it is normalised here. Invalid input,
// a miss and a hit that leads to no collider all return an empty result.
std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction,
                                            float max_distance, const RayQuery& query) const {
    const auto finite3 = [](glm::vec3 v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    const bool finite = finite3(origin) && finite3(direction);
    const float len = glm::length(direction);
    // The negated comparisons also refuse NaN, which would pass a plain "less than or equal to
    // zero" test.
    if (!finite || !(len > 0.0f) || !(max_distance > 0.0f)) return std::nullopt;
    const btVector3 from = to_bt(origin);
    // From y = 5 with direction (0, -2, 0) and a distance of 10, the segment ends at y = -5. A
    // floor at y = 0 is then hit at fraction 0.5, which gives a distance of 5.
    const btVector3 to = to_bt(origin + direction / len * max_distance);
    btVector3 point, normal;
    btScalar fraction = 0;
    int child = -1;
    const btCollisionObject* o = impl_->ray_test(from, to, query, point, normal, fraction, child);
    if (!o) return std::nullopt;
    // Bullet knows only the object and child index; this finds the collider on the compound that
    // was really hit.
    const ColliderRec* c = impl_->resolve(o, child);
    if (!c) return std::nullopt;
    RayHit hit;
    hit.collider = c->id;
    hit.user = c->def.user;
    if (c->body) hit.body = c->body->id;
    hit.point = to_glm(point);
    hit.normal = to_glm(normal.normalized());
    hit.distance = fraction * max_distance;
    return hit;
}

}  // namespace mr::physics
