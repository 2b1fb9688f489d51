#include "platform/physics_components.h"

#include <algorithm>
#include <cmath>

#include "platform/game.h"

// Section index
//   helpers             user values, poses
//   colliders           component callbacks and shapes
//   rigidbody           component callbacks and body access
//   character, 2D       the capsule and the planar boxes
//   PhysicsSystem       registration, the step, event delivery, queries

namespace mr {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------

namespace {
bool near_pose(const Vec3& a, const Quat& ra, const Vec3& b, const Quat& rb) {
    return glm::distance(a, b) < 1e-5f && std::abs(glm::dot(ra, rb)) > 1.0f - 1e-7f;
}

bool near_pose(const physics::Pose& a, const physics::Pose& b) {
    return near_pose(a.position, a.rotation, b.position, b.rotation);
}

// The fields of a collider definition that make its shape in the world.
bool same_shape(const physics::ColliderDef& a, const physics::ColliderDef& b) {
    return a.shape == b.shape && a.is_trigger == b.is_trigger && a.half_extents == b.half_extents &&
           a.radius == b.radius && a.height == b.height;
}

// A key of the object's chain of parents; it changes when the object or one of its
// ancestors is reparented.
std::uint64_t ancestry_of(const GameObject& o) {
    std::uint64_t key = 0;
    for (const GameObject* p = o.parent(); p; p = p->parent()) {
        const ObjectId id = p->Object::id();
        key ^= (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
        key *= 0x9E3779B97F4A7C15ull;
        key ^= key >> 29;
    }
    return key;
}

// Components on `o` that should hear of a contact.
std::vector<Ref<Component>> listeners(GameObject& o) {
    std::vector<Ref<Component>> out;
    for (const auto& c : o.components()) {
        if (c->is_active_and_enabled()) out.emplace_back(c.get());
    }
    return out;
}

// Those of a collider's own object, then those of its body's object (when another).
std::vector<Ref<Component>> listeners(GameObject& own, GameObject* body) {
    std::vector<Ref<Component>> out = listeners(own);
    if (body && body != &own) {
        for (auto& l : listeners(*body)) out.push_back(l);
    }
    return out;
}

// The object of the collider's body when it is not the collider's own, else null.
GameObject* body_object(const Collider& c, const Rigidbody* body) {
    return body && &body->game_object() != &c.game_object() ? &body->game_object() : nullptr;
}
}  // namespace

std::uint64_t PhysicsSystem::user_of(const Component& c) {
    return (static_cast<std::uint64_t>(c.Object::id().index) << 32) | c.Object::id().generation;
}

Component* PhysicsSystem::component_for(std::uint64_t user) const {
    const ObjectId id{static_cast<std::uint32_t>(user >> 32),
                      static_cast<std::uint32_t>(user & 0xFFFFFFFFu)};
    auto* c = dynamic_cast<Component*>(game_.objects().get(id));
    return c && !c->destroy_pending() ? c : nullptr;
}

// ---------------------------------------------------------------------------
// colliders
// ---------------------------------------------------------------------------

Rigidbody* Collider::attached_rigidbody() const {
    return game_object().get_component_in_parent<Rigidbody>();
}

void Collider::on_enable() {
    PhysicsSystem::of(game()).add_collider(*this);
}
void Collider::on_disable() {
    PhysicsSystem::of(game()).set_collider_enabled(*this, false);
}
void Collider::on_destroy() {
    PhysicsSystem::of(game()).remove_collider(*this);
}
void Collider::on_transform_changed() {
    if (system_) system_->queue_sync(*this);
}
void Collider::field_changed() {
    fields_changed_ = true;
    if (system_) system_->queue_sync(*this);
}

void BoxCollider::describe(physics::ColliderDef& d) const {
    d.shape = physics::ShapeType::box;
    d.half_extents = glm::max(glm::abs(size.get() * transform().lossy_scale()) * 0.5f, Vec3(1e-3f));
}

void SphereCollider::describe(physics::ColliderDef& d) const {
    d.shape = physics::ShapeType::sphere;
    const Vec3 s = glm::abs(transform().lossy_scale());
    d.radius = std::max(radius * std::max({s.x, s.y, s.z}), 1e-3f);
}

void CapsuleCollider::describe(physics::ColliderDef& d) const {
    d.shape = physics::ShapeType::capsule;
    const Vec3 s = glm::abs(transform().lossy_scale());
    d.radius = std::max(radius * std::max(s.x, s.z), 1e-3f);
    d.height = std::max(height * s.y, 2 * d.radius);
}

GameObject& Collision::game_object() const {
    return rigidbody ? rigidbody->game_object() : collider->game_object();
}

// ---------------------------------------------------------------------------
// rigidbody
// ---------------------------------------------------------------------------

void Rigidbody::on_enable() {
    PhysicsSystem::of(game()).add_body(*this);
}
void Rigidbody::on_disable() {
    PhysicsSystem::of(game()).remove_body(*this);
}
void Rigidbody::on_destroy() {
    PhysicsSystem::of(game()).remove_body(*this);
}

Vec3 Rigidbody::velocity() const {
    return PhysicsSystem::of(game()).world().linear_velocity(id_);
}
void Rigidbody::set_velocity(const Vec3& v) {
    PhysicsSystem::of(game()).world().set_linear_velocity(id_, v);
}
Vec3 Rigidbody::angular_velocity() const {
    return PhysicsSystem::of(game()).world().angular_velocity(id_);
}
void Rigidbody::add_force(const Vec3& f) {
    PhysicsSystem::of(game()).world().add_force(id_, f);
}
void Rigidbody::add_impulse(const Vec3& i) {
    PhysicsSystem::of(game()).world().add_impulse(id_, i);
}

void Rigidbody::teleport(const Vec3& position, const Quat& rotation) {
    transform().set_pose(position, rotation);
    PhysicsSystem::of(game()).world().set_body_pose(id_, physics::Pose{position, rotation});
    synced_position_ = position;
    synced_rotation_ = rotation;
}

void Rigidbody::adopt_body(physics::BodyId id) {
    auto& sys = PhysicsSystem::of(game());
    if (id_.valid() && !adopted_) sys.remove_body(*this);
    id_ = id;
    adopted_ = true;
    synced_position_ = transform().position();
    synced_rotation_ = transform().rotation();
    sys.add_body(*this);
}

// ---------------------------------------------------------------------------
// character, 2D
// ---------------------------------------------------------------------------

physics::ColliderDef CharacterController::capsule() const {
    physics::ColliderDef d;
    d.shape = physics::ShapeType::capsule;
    d.radius = radius;
    d.height = std::max(height, 2 * radius);
    return d;
}

void CharacterController::ensure() {
    if (body_) return;
    auto& sys = PhysicsSystem::of(game());
    physics::CharacterDef def;
    def.radius = radius;
    def.height = std::max(height, 2 * radius);
    def.position = transform().position() + transform().rotation() * center.get();
    def.user = PhysicsSystem::user_of(*this);
    body_ = std::make_unique<physics::CharacterController>(sys.world(), def);
    id_ = body_->collider();
    sys.add_character(*this);
}

void CharacterController::on_enable() {
    ensure();
    body_->set_position(transform().position() + transform().rotation() * center.get());
    body_->set_enabled(true);
}

void CharacterController::on_disable() {
    if (body_) body_->set_enabled(false);
}

void CharacterController::on_destroy() {
    auto& sys = PhysicsSystem::of(game());
    sys.remove_collider(*this);
    body_.reset();
}

void CharacterController::move(const Vec3& displacement) {
    ensure();
    // The game may have moved the object since the last move.
    const Vec3 expected = transform().position() + transform().rotation() * center.get();
    if (glm::distance(expected, body_->position()) > 1e-4f) body_->set_position(expected);
    const physics::CharacterMove m = body_->move(displacement);
    grounded_ = m.hit_below;
    transform().set_position(body_->position() - transform().rotation() * center.get());
}

void BoxCollider2D::on_enable() {
    auto& sys = PhysicsSystem::of(game());
    if (id_.valid()) {
        sys.world2d().set_box_enabled(id_, true);
        sys.sync_box2d(*this);
    } else {
        sys.add_box2d(*this);
    }
}
void BoxCollider2D::on_disable() {
    PhysicsSystem::of(game()).world2d().set_box_enabled(id_, false);
}
void BoxCollider2D::on_destroy() {
    PhysicsSystem::of(game()).world2d().destroy_box(id_);
    watch_transform(false);
}
void BoxCollider2D::on_transform_changed() {
    if (id_.valid()) PhysicsSystem::of(game()).queue_sync(*this);
}
void BoxCollider2D::field_changed() {
    if (id_.valid()) PhysicsSystem::of(game()).queue_sync(*this);
}

// ---------------------------------------------------------------------------
// PhysicsSystem: registration
// ---------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(Game& game)
    : game_(game),
      world_(std::make_unique<physics::PhysicsWorld>()),
      world2d_(std::make_unique<physics::PhysicsWorld2D>()) {}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::of(Game& game) {
    if (auto* sys = dynamic_cast<PhysicsSystem*>(game.physics())) return *sys;
    auto owned = std::make_unique<PhysicsSystem>(game);
    PhysicsSystem& ref = *owned;
    game.set_physics(std::move(owned));
    return ref;
}

physics::Pose PhysicsSystem::collider_pose(const Collider& c, const Rigidbody* body) const {
    const Transform& t = c.transform();
    if (!body)
        return physics::Pose{Vec3(t.local_to_world() * Vec4(c.center.get(), 1.0f)), t.rotation()};
    // Relative to the body, from the local transforms between the two: the body's world pose
    // (and its rounding far from the origin) never gets in, so a child that did not move
    // gives the same pose, bit for bit, every step.
    const GameObject* top = &body->game_object();
    Mat4 m(1.0f);
    Quat q(1, 0, 0, 0);
    for (const GameObject* o = &c.game_object(); o != top; o = o->parent()) {
        if (!o) {  // not below the body after all: from the world poses
            const Transform& bt = body->transform();
            const Quat inv = glm::inverse(bt.rotation());
            const Vec3 world_center = Vec3(t.local_to_world() * Vec4(c.center.get(), 1.0f));
            return physics::Pose{inv * (world_center - bt.position()),
                                 glm::normalize(inv * t.rotation())};
        }
        m = o->transform().local_matrix() * m;
        q = o->transform().local_rotation() * q;
    }
    return physics::Pose{body->transform().lossy_scale() * Vec3(m * Vec4(c.center.get(), 1.0f)),
                         glm::normalize(q)};
}

physics::BodyDef PhysicsSystem::body_def(const Rigidbody& rb) {
    physics::BodyDef def;
    def.type = rb.is_kinematic ? physics::BodyType::kinematic : physics::BodyType::dynamic;
    def.pose = physics::Pose{rb.transform().position(), rb.transform().rotation()};
    def.mass = std::max(rb.mass, 1e-3f);
    def.center_of_mass = rb.center_of_mass;
    def.linear_damping = std::clamp(rb.drag, 0.0f, 1.0f);
    def.angular_damping = std::clamp(rb.angular_drag, 0.0f, 1.0f);
    def.gravity = rb.use_gravity;
    def.user = user_of(rb);
    return def;
}

bool PhysicsSystem::body_in_world(const Rigidbody& rb) const {
    return rb.id_.valid() && world_->has_body(rb.id_);
}

Rigidbody* PhysicsSystem::body_for(const Collider& c) const {
    // The nearest body in the world on the collider's object or above it.
    for (const GameObject* o = &c.game_object(); o; o = o->parent()) {
        if (Rigidbody* rb = o->get_component<Rigidbody>(); rb && body_in_world(*rb)) return rb;
    }
    return nullptr;
}

void PhysicsSystem::add_body(Rigidbody& rb) {
    if (rb.adopted_) {
        if (!world_->has_body(rb.id_)) return;  // its owner has not made it (again) yet
    } else {
        if (body_in_world(rb)) return;
        rb.applied_ = rb.motion();
        rb.id_ = world_->create_body(body_def(rb));
    }
    rb.synced_position_ = rb.transform().position();
    rb.synced_rotation_ = rb.transform().rotation();
    if (!rb.listed_) {
        rb.listed_ = true;
        bodies_.emplace_back(&rb);
    }
    attach_children(rb);
}

void PhysicsSystem::attach_children(Rigidbody& rb) {
    // Colliders of this body's object and children that have no nearer body of their own,
    // including those that were static until now (added before the body, in file order).
    for (Collider* c : rb.game_object().get_components_in_children<Collider>(false)) {
        if (!c->registered_ || !c->is_active_and_enabled() || body_for(*c) != &rb) continue;
        if (c->body_owner_.get() == &rb && world_->collider_body(c->id_) == rb.id_) continue;
        place_collider(*c, &rb);
    }
}

void PhysicsSystem::remove_body(Rigidbody& rb) {
    // Left in the list until the next step drops it (a body out of the world has no id),
    // so a scene of many bodies goes away in time proportional to its size.
    const physics::BodyId id = rb.id_;
    rb.id_ = {};
    if (!id.valid()) return;
    std::vector<Collider*> riders;
    for (auto& r : rb.riders_) {
        if (Collider* c = r.get(); c && c->registered_ && c->body_owner_.get() == &rb)
            riders.push_back(c);
    }
    rb.riders_.clear();
    // In registration order, as everywhere the system syncs colliders.
    std::sort(riders.begin(), riders.end(),
              [](const Collider* a, const Collider* b) { return a->order_ < b->order_; });
    riders.erase(std::unique(riders.begin(), riders.end()), riders.end());
    for (Collider* c : riders) {
        if (rb.adopted_) world_->destroy_collider(c->id_);  // the body is its owner's
        c->id_ = {};
        c->body_owner_ = nullptr;
    }
    if (!rb.adopted_) world_->destroy_body(id);
    // The colliders stay in the world, on a body further up or static. The world tells of
    // the end of their old overlaps on the next step; they are alive to hear it.
    for (Collider* c : riders) {
        if (c->is_active_and_enabled()) place_collider(*c, body_for(*c));
    }
}

void PhysicsSystem::add_collider(Collider& c) {
    if (!c.registered_) {
        c.registered_ = true;
        c.system_ = this;
        c.order_ = ++next_order_;
        c.watch_transform(true);
    }
    if (c.id_.valid() && world_->has_collider(c.id_)) world_->set_collider_enabled(c.id_, true);
    sync_collider(c, true);
}

void PhysicsSystem::place_collider(Collider& c, Rigidbody* body) {
    // A new world collider. The old one's overlaps end with exits on the next step, and
    // the new one's begin with enters.
    if (c.id_.valid()) world_->destroy_collider(c.id_);
    physics::ColliderDef def;
    c.describe(def);
    def.is_trigger = c.is_trigger;
    def.pose = collider_pose(c, body);
    def.user = user_of(c);
    c.id_ = world_->create_collider(body ? body->id_ : physics::BodyId{}, def);
    if (body && c.body_owner_.get() != body) body->riders_.emplace_back(&c);
    c.body_owner_ = body;
    c.synced_.shape = def;
    c.synced_.pose = def.pose;
    c.synced_.ancestry = ancestry_of(c.game_object());
    c.synced_.version = c.transform().world_version();
    c.fields_changed_ = false;
    if (body && !c.riding_) {
        c.riding_ = true;
        riders_.emplace_back(&c);
    }
}

void PhysicsSystem::sync_collider(Collider& c, bool full) {
    Rigidbody* body = c.body_owner_.get();
    // Gone from the world under it (its body went), or its body component went.
    bool place = !c.id_.valid() || !world_->has_collider(c.id_) ||
                 (c.body_owner_.was_set() && (!body || !body_in_world(*body)));
    // Everything below depends on the watched fields and on the world poses of the
    // object and its parents (a reparent counts): with neither changed there is nothing
    // to bring over.
    const std::uint64_t version = c.transform().world_version();
    const bool moved = version != c.synced_.version;
    if (!full && !place && !moved && !c.fields_changed_) return;
    c.synced_.version = version;
    c.fields_changed_ = false;
    if (full || place || moved) {
        const std::uint64_t ancestry = ancestry_of(c.game_object());
        if (full || place || ancestry != c.synced_.ancestry) {
            c.synced_.ancestry = ancestry;
            if (Rigidbody* want = body_for(c); want != body) {
                body = want;
                place = true;
            }
        }
    }
    physics::ColliderDef shape;
    c.describe(shape);
    shape.is_trigger = c.is_trigger;
    if (place || shape.is_trigger != c.synced_.shape.is_trigger) {
        place_collider(c, body);  // a trigger and a solid are different things in the world
        return;
    }
    if (!same_shape(shape, c.synced_.shape)) {
        world_->set_collider_shape(c.id_, shape);
        c.synced_.shape = shape;
    }
    const physics::Pose pose = collider_pose(c, body);
    if (!near_pose(pose, c.synced_.pose)) {
        world_->set_collider_pose(c.id_, pose);
        c.synced_.pose = pose;
    }
}

void PhysicsSystem::set_collider_enabled(Collider& c, bool enabled) {
    // Off: the world reports the leaves on its next step, while the collider still exists.
    if (c.id_.valid()) world_->set_collider_enabled(c.id_, enabled);
}

void PhysicsSystem::remove_collider(Collider& c) {
    forget_contacts_of(c);
    // Left in the lists until the next step drops it: a scene of thousands of colliders
    // goes away in time proportional to its size.
    if (c.registered_) c.watch_transform(false);
    c.registered_ = false;
    c.system_ = nullptr;
    // A character's capsule belongs to its controller; the world ignores it here.
    if (c.id_.valid()) world_->destroy_collider(c.id_);
    c.id_ = {};
    c.body_owner_ = nullptr;
}

void PhysicsSystem::add_character(CharacterController& c) {
    c.synced_.shape = c.capsule();
    if (std::find(characters_.begin(), characters_.end(), Ref<CharacterController>(&c)) ==
        characters_.end())
        characters_.emplace_back(&c);
}

void PhysicsSystem::sync_character(CharacterController& c) {
    if (!c.body_) return;
    const physics::ColliderDef want = c.capsule();
    if (want.radius != c.synced_.shape.radius || want.height != c.synced_.shape.height) {
        world_->set_collider_shape(c.id_, want);
        c.synced_.shape = want;
    }
    // The game may have moved the object (a teleport) since the last move.
    const Vec3 expected = c.transform().position() + c.transform().rotation() * c.center.get();
    if (glm::distance(expected, c.body_->position()) > 1e-4f) c.body_->set_position(expected);
}

void PhysicsSystem::forget_contacts_of(Collider& c) {
    // A collider that goes away now tells both sides of each of its contacts that it left,
    // the same objects that heard the enter; the world's own leave for the pair is
    // dropped later (its user is gone).
    const std::uint64_t me = user_of(c);
    std::vector<Contact> mine;
    for (const Contact& p : contacts_) {
        if (p.a == me || p.b == me) mine.push_back(p);
    }
    std::erase_if(contacts_, [&](const Contact& p) { return p.a == me || p.b == me; });
    auto tell = [](Collider& side, GameObject* side_body, Collider& them, bool trigger) {
        for (auto& r : listeners(side.game_object(), side_body)) {
            Component* l = r.get();
            if (!l || l->destroy_pending()) continue;
            if (trigger)
                l->on_trigger_exit(them);
            else
                l->on_collision_exit(Collision{&them, them.body_owner_.get()});
        }
    };
    const Ref<Collider> self = &c;
    for (const Contact& p : mine) {
        const bool a_is_me = p.a == me;
        auto* other = dynamic_cast<Collider*>(component_for(a_is_me ? p.b : p.a));
        if (!other || !self) continue;
        const Ref<Collider> them = other;
        tell(*other, (a_is_me ? p.b_body : p.a_body).get(), c, p.trigger);
        if (them && self) tell(c, (a_is_me ? p.a_body : p.b_body).get(), *them, p.trigger);
    }
}

void PhysicsSystem::add_box2d(BoxCollider2D& b) {
    physics::Box2DDef def;
    def.user = user_of(b);
    b.id_ = world2d_->create_box(def);
    b.watch_transform(true);
    sync_box2d(b);
}

void PhysicsSystem::queue_sync(Collider& c) {
    if (c.queued_ || !c.registered_) return;
    c.queued_ = true;
    changed_.emplace_back(&c);
}

void PhysicsSystem::queue_sync(BoxCollider2D& b) {
    if (b.queued_) return;
    b.queued_ = true;
    changed2d_.emplace_back(&b);
}

void PhysicsSystem::sync_box2d(BoxCollider2D& b) {
    const physics::Box2DDef* have = world2d_->box(b.id_);
    if (!have) return;
    const Transform& t = b.transform();
    const Vec3 s = t.lossy_scale();
    const Vec3 center = Vec3(t.local_to_world() * Vec4(b.offset->x, b.offset->y, 0, 1));
    // Box2DDef::angle turns counter-clockwise, as a positive turn about +Z does (+X towards
    // +Y); taken from the object's own x axis, so any rotation reads the same way.
    const Vec3 x_axis = t.rotation() * Vec3(1, 0, 0);
    const float angle = std::atan2(x_axis.y, x_axis.x);
    const Vec2 half = glm::abs(Vec2(b.size->x * s.x, b.size->y * s.y)) * 0.5f;
    if (have->center == Vec2(center.x, center.y) && have->angle == angle &&
        have->half_extents == half)
        return;
    world2d_->set_box_pose(b.id_, {center.x, center.y}, angle);
    world2d_->set_box_half_extents(b.id_, half);
}

// ---------------------------------------------------------------------------
// PhysicsSystem: the step
// ---------------------------------------------------------------------------

void PhysicsSystem::push_poses() {
    std::erase_if(bodies_, [](const Ref<Rigidbody>& r) {
        if (!r) return true;
        if (r->id_.valid()) return false;
        r->listed_ = false;
        return true;
    });
    for (auto& r : bodies_) {
        Rigidbody& rb = *r;
        if (!rb.adopted_ && !(rb.motion() == rb.applied_)) {
            // The game switched is_kinematic, the mass, gravity or drag: the body follows.
            rb.applied_ = rb.motion();
            world_->set_body_motion(rb.id_, body_def(rb));
        }
        const Transform& t = rb.transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        if (near_pose(p, q, rb.synced_position_, rb.synced_rotation_)) continue;
        // The game moved the object: the body follows.
        if (rb.applied_.kinematic)
            world_->move_kinematic(rb.id_, {p, q});
        else
            world_->set_body_pose(rb.id_, {p, q});
        rb.synced_position_ = p;
        rb.synced_rotation_ = q;
    }
    sync_changed_colliders();
    std::erase_if(characters_, [](const Ref<CharacterController>& r) { return !r; });
    for (auto& r : characters_) {
        if (CharacterController* c = r.get(); c && c->is_active_and_enabled()) sync_character(*c);
    }
    std::vector<Ref<BoxCollider2D>> boxes;
    boxes.swap(changed2d_);
    for (auto& r : boxes) {
        BoxCollider2D* b = r.get();
        if (!b) continue;
        b->queued_ = false;
        if (b->is_active_and_enabled()) sync_box2d(*b);
    }
}

void PhysicsSystem::sync_changed_colliders() {
    // Colliders on bodies are looked at every step: their body may have left the world
    // under them (a vehicle's own body), and they move with it.
    std::erase_if(riders_, [](const Ref<Collider>& r) {
        Collider* c = r.get();
        if (!c) return true;
        if (c->registered_ && c->body_owner_.was_set()) return false;
        c->riding_ = false;
        return true;
    });
    batch_.clear();
    for (auto& r : riders_) {
        if (Collider* c = r.get(); c->is_active_and_enabled()) batch_.push_back(c);
    }
    // The others only when told of a change.
    for (auto& r : changed_) {
        Collider* c = r.get();
        if (!c) continue;
        c->queued_ = false;
        if (c->registered_ && !c->riding_ && c->is_active_and_enabled()) batch_.push_back(c);
    }
    changed_.clear();
    // In registration order, so that the world gets its calls in the same order as when
    // every collider was looked at.
    if (!std::is_sorted(batch_.begin(), batch_.end(),
                        [](const Collider* a, const Collider* b) { return a->order_ < b->order_; }))
        std::sort(batch_.begin(), batch_.end(),
                  [](const Collider* a, const Collider* b) { return a->order_ < b->order_; });
    for (Collider* c : batch_) sync_collider(*c, false);
}

void PhysicsSystem::pull_poses() {
    for (auto& r : bodies_) {
        Rigidbody* rb = r.get();
        if (!rb || rb->applied_.kinematic || !world_->has_body(rb->id_)) continue;
        const physics::Pose p = world_->body_pose(rb->id_);
        rb->transform().set_pose(p.position, p.rotation);
        rb->synced_position_ = p.position;
        rb->synced_rotation_ = p.rotation;
    }
}

void PhysicsSystem::step(float dt) {
    push_poses();
    world_->step(dt);
    pull_poses();
    deliver_events();
}

void PhysicsSystem::deliver_events() {
    // Copies: handlers may create or remove colliders.
    const std::vector<physics::TriggerEvent> triggers(world_->trigger_events().begin(),
                                                      world_->trigger_events().end());
    const std::vector<physics::CollisionEvent> collisions(world_->collision_events().begin(),
                                                          world_->collision_events().end());

    auto find = [&](std::uint64_t a, std::uint64_t b, bool trigger) {
        return std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& p) {
            return p.trigger == trigger && ((p.a == a && p.b == b) || (p.a == b && p.b == a));
        });
    };
    // Books the pair and says which body objects hear of it: for an exit, those that heard
    // the enter. False when the event is not to be told (an exit already told).
    auto book = [&](physics::ContactPhase phase, std::uint64_t ua, Collider& a, GameObject*& a_body,
                    std::uint64_t ub, Collider& b, GameObject*& b_body, bool trigger) {
        a_body = body_object(a, a.body_owner_.get());
        b_body = body_object(b, b.body_owner_.get());
        if (phase == physics::ContactPhase::stay) return true;
        auto it = find(ua, ub, trigger);
        if (phase == physics::ContactPhase::enter) {
            if (it == contacts_.end())
                contacts_.push_back({ua, ub, trigger, a_body, b_body});
            else
                *it = Contact{ua, ub, trigger, a_body, b_body};
            return true;
        }
        if (it == contacts_.end()) return false;
        a_body = (it->a == ua ? it->a_body : it->b_body).get();
        b_body = (it->a == ua ? it->b_body : it->a_body).get();
        contacts_.erase(it);
        return true;
    };
    // A pair whose side was freed without a word (never to be told): forget it.
    auto drop_if_freed = [&](std::uint64_t ua, std::uint64_t ub, bool trigger) {
        auto freed = [&](std::uint64_t u) {
            return !game_.objects().get(ObjectId{static_cast<std::uint32_t>(u >> 32),
                                                 static_cast<std::uint32_t>(u & 0xFFFFFFFFu)});
        };
        if (!freed(ua) && !freed(ub)) return;
        if (auto it = find(ua, ub, trigger); it != contacts_.end()) contacts_.erase(it);
    };

    for (const auto& e : triggers) {
        auto* trig = dynamic_cast<Collider*>(component_for(e.trigger_user));
        auto* other = dynamic_cast<Collider*>(component_for(e.other_user));
        if (!trig || !other) {  // one side is gone; it said goodbye already
            if (e.phase == physics::ContactPhase::exit)
                drop_if_freed(e.trigger_user, e.other_user, true);
            continue;
        }
        GameObject *trig_body = nullptr, *other_body = nullptr;
        if (!book(e.phase, e.trigger_user, *trig, trig_body, e.other_user, *other, other_body,
                  true))
            continue;
        auto tell = [&](Collider& side, GameObject* side_body, Collider& them) {
            for (auto& r : listeners(side.game_object(), side_body)) {
                Component* l = r.get();
                if (!l || l->destroy_pending()) continue;  // gone for the rest of the frame
                switch (e.phase) {
                    case physics::ContactPhase::enter:
                        l->on_trigger_enter(them);
                        break;
                    case physics::ContactPhase::stay:
                        l->on_trigger_stay(them);
                        break;
                    case physics::ContactPhase::exit:
                        l->on_trigger_exit(them);
                        break;
                }
            }
        };
        Ref<Collider> tr = trig, ot = other;
        tell(*trig, trig_body, *other);
        if (tr && ot) tell(*other, other_body, *trig);
    }

    for (const auto& e : collisions) {
        auto* a = dynamic_cast<Collider*>(component_for(e.user_a));
        auto* b = dynamic_cast<Collider*>(component_for(e.user_b));
        if (!a || !b) {
            if (e.phase == physics::ContactPhase::exit) drop_if_freed(e.user_a, e.user_b, false);
            continue;
        }
        GameObject *a_body = nullptr, *b_body = nullptr;
        if (!book(e.phase, e.user_a, *a, a_body, e.user_b, *b, b_body, false)) continue;
        auto tell = [&](Collider& side, GameObject* side_body, Collider& them, float sign) {
            Collision info{&them,           them.body_owner_.get(),     e.point,
                           e.normal * sign, e.relative_velocity * sign, e.impulse};
            for (auto& r : listeners(side.game_object(), side_body)) {
                Component* l = r.get();
                if (!l || l->destroy_pending()) continue;  // gone for the rest of the frame
                switch (e.phase) {
                    case physics::ContactPhase::enter:
                        l->on_collision_enter(info);
                        break;
                    case physics::ContactPhase::stay:
                        l->on_collision_stay(info);
                        break;
                    case physics::ContactPhase::exit:
                        l->on_collision_exit(info);
                        break;
                }
            }
        };
        Ref<Collider> ra = a, rb = b;
        tell(*a, a_body, *b, 1.0f);
        if (ra && rb) tell(*b, b_body, *a, -1.0f);
    }
}

// ---------------------------------------------------------------------------
// PhysicsSystem: queries
// ---------------------------------------------------------------------------

std::optional<RaycastHit> PhysicsSystem::raycast(const Vec3& origin, const Vec3& direction,
                                                 float max_distance, bool hit_triggers) {
    push_poses();
    physics::RayQuery query;
    query.hit_triggers = hit_triggers;
    auto hit = world_->raycast(origin, direction, max_distance, query);
    if (!hit) return std::nullopt;
    auto* c = dynamic_cast<Collider*>(component_for(hit->user));
    if (!c) return std::nullopt;
    return RaycastHit{c, hit->point, hit->normal, hit->distance};
}

std::optional<RaycastHit2D> PhysicsSystem::raycast2d(const Vec2& origin, const Vec2& direction,
                                                     float max_distance) {
    push_poses();
    auto hit = world2d_->raycast(origin, direction, max_distance);
    if (!hit) return std::nullopt;
    auto* b = dynamic_cast<BoxCollider2D*>(component_for(hit->user));
    if (!b) return std::nullopt;
    return RaycastHit2D{b, hit->point, hit->distance};
}

}  // namespace mr
