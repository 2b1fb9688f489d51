#include "platform/physics_components.h"

#include <algorithm>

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
physics::Pose pose_of(const Transform& t) {
    return physics::Pose{t.position(), t.rotation()};
}

bool near_pose(const Vec3& a, const Quat& ra, const Vec3& b, const Quat& rb) {
    return glm::distance(a, b) < 1e-5f && std::abs(glm::dot(ra, rb)) > 1.0f - 1e-7f;
}

// Components on `o` that should hear of a contact.
std::vector<Ref<Component>> listeners(GameObject& o) {
    std::vector<Ref<Component>> out;
    for (const auto& c : o.components()) {
        if (c->is_active_and_enabled()) out.emplace_back(c.get());
    }
    return out;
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
    auto& sys = PhysicsSystem::of(game());
    if (id_.valid() && sys.world().has_collider(id_))
        sys.set_collider_enabled(*this, true);
    else
        sys.add_collider(*this);
}
void Collider::on_disable() {
    PhysicsSystem::of(game()).set_collider_enabled(*this, false);
}
void Collider::on_destroy() {
    PhysicsSystem::of(game()).remove_collider(*this);
}

void BoxCollider::describe(physics::ColliderDef& d) const {
    d.shape = physics::ShapeType::box;
    d.half_extents = glm::max(glm::abs(size * transform().lossy_scale()) * 0.5f, Vec3(1e-3f));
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

void CharacterController::ensure() {
    if (body_) return;
    physics::CharacterDef def;
    def.radius = radius;
    def.height = std::max(height, 2 * radius);
    def.position = transform().position() + transform().rotation() * center;
    def.user = PhysicsSystem::user_of(*this);
    body_ = std::make_unique<physics::CharacterController>(PhysicsSystem::of(game()).world(), def);
    id_ = body_->collider();
}

void CharacterController::on_enable() {
    ensure();
    body_->set_position(transform().position() + transform().rotation() * center);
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
    const Vec3 expected = transform().position() + transform().rotation() * center;
    if (glm::distance(expected, body_->position()) > 1e-4f) body_->set_position(expected);
    const physics::CharacterMove m = body_->move(displacement);
    grounded_ = m.hit_below;
    transform().set_position(body_->position() - transform().rotation() * center);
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
    const Vec3 world_center = Vec3(t.local_to_world() * Vec4(c.center, 1.0f));
    const Quat world_rot = t.rotation();
    if (!body) return physics::Pose{world_center, world_rot};
    const Transform& bt = body->transform();
    const Quat inv = glm::inverse(bt.rotation());
    return physics::Pose{inv * (world_center - bt.position()), glm::normalize(inv * world_rot)};
}

void PhysicsSystem::add_body(Rigidbody& rb) {
    if (!rb.adopted_) {
        if (rb.id_.valid() && world_->has_body(rb.id_)) return;
        physics::BodyDef def;
        def.type = rb.is_kinematic ? physics::BodyType::kinematic : physics::BodyType::dynamic;
        def.pose = pose_of(rb.transform());
        def.mass = std::max(rb.mass, 1e-3f);
        def.center_of_mass = rb.center_of_mass;
        def.linear_damping = std::clamp(rb.drag, 0.0f, 1.0f);
        def.angular_damping = std::clamp(rb.angular_drag, 0.0f, 1.0f);
        def.gravity = rb.use_gravity;
        def.user = user_of(rb);
        rb.id_ = world_->create_body(def);
    }
    rb.synced_position_ = rb.transform().position();
    rb.synced_rotation_ = rb.transform().rotation();
    if (std::find(bodies_.begin(), bodies_.end(), Ref<Rigidbody>(&rb)) == bodies_.end())
        bodies_.emplace_back(&rb);
    attach_children(rb);
}

void PhysicsSystem::attach_children(Rigidbody& rb) {
    // Colliders of this body's object and children that have no nearer body of their own.
    for (Collider* c : rb.game_object().get_components_in_children<Collider>(false)) {
        if (dynamic_cast<CharacterController*>(c) || !c->is_active_and_enabled()) continue;
        if (c->attached_rigidbody() != &rb) continue;
        if (c->id_.valid() && world_->has_collider(c->id_)) {
            if (world_->collider_body(c->id_) == rb.id_) continue;
            forget_contacts_of(*c);
            world_->destroy_collider(c->id_);
            c->id_ = {};
        }
        add_collider(*c);
    }
}

void PhysicsSystem::remove_body(Rigidbody& rb) {
    std::erase_if(bodies_, [&](const Ref<Rigidbody>& r) { return !r || r.get() == &rb; });
    for (Collider* c : rb.game_object().get_components_in_children<Collider>(true)) {
        if (c->body_owner_.get() == &rb && c->id_.valid()) {
            forget_contacts_of(*c);
            if (rb.adopted_) world_->destroy_collider(c->id_);
            c->id_ = {};
        }
    }
    if (!rb.adopted_ && rb.id_.valid()) world_->destroy_body(rb.id_);
    rb.id_ = {};
}

void PhysicsSystem::add_collider(Collider& c) {
    if (dynamic_cast<CharacterController*>(&c)) return;  // it makes its own capsule
    Rigidbody* body = c.attached_rigidbody();
    if (body && (!body->id_.valid() || !world_->has_body(body->id_))) {
        // The body comes later (inactive, or not yet enabled): wait for it.
        if (std::find(pending_colliders_.begin(), pending_colliders_.end(), Ref<Collider>(&c)) ==
            pending_colliders_.end())
            pending_colliders_.emplace_back(&c);
        return;
    }
    physics::ColliderDef def;
    c.describe(def);
    def.is_trigger = c.is_trigger;
    def.pose = collider_pose(c, body);
    def.user = user_of(c);
    c.id_ = world_->create_collider(body ? body->id_ : physics::BodyId{}, def);
    c.body_owner_ = body;
    if (std::find(colliders_.begin(), colliders_.end(), Ref<Collider>(&c)) == colliders_.end())
        colliders_.emplace_back(&c);
}

void PhysicsSystem::set_collider_enabled(Collider& c, bool enabled) {
    if (!c.id_.valid()) return;
    if (!enabled) {
        // The world reports the leave on its next step, while the collider still exists.
        world_->set_collider_enabled(c.id_, false);
        return;
    }
    world_->set_collider_enabled(c.id_, true);
}

void PhysicsSystem::remove_collider(Collider& c) {
    forget_contacts_of(c);
    std::erase_if(colliders_, [&](const Ref<Collider>& r) { return !r || r.get() == &c; });
    std::erase_if(pending_colliders_, [&](const Ref<Collider>& r) { return !r || r.get() == &c; });
    if (c.id_.valid() && !dynamic_cast<CharacterController*>(&c)) world_->destroy_collider(c.id_);
    c.id_ = {};
}

void PhysicsSystem::forget_contacts_of(Collider& c) {
    // A collider that goes away now tells the other side of each contact that it left;
    // the world's own leave event for the pair is dropped later (its user is gone).
    const std::uint64_t me = user_of(c);
    std::vector<Pair> mine;
    for (const Pair& p : contacts_) {
        if (p.a == me || p.b == me) mine.push_back(p);
    }
    std::erase_if(contacts_, [&](const Pair& p) { return p.a == me || p.b == me; });
    for (const Pair& p : mine) {
        auto* other = dynamic_cast<Collider*>(component_for(p.a == me ? p.b : p.a));
        if (!other) continue;
        for (auto& r : listeners(other->game_object())) {
            if (Component* l = r.get()) {
                if (p.trigger)
                    l->on_trigger_exit(c);
                else
                    l->on_collision_exit(Collision{&c, c.body_owner_.get()});
            }
        }
    }
}

void PhysicsSystem::add_box2d(BoxCollider2D& b) {
    physics::Box2DDef def;
    def.user = user_of(b);
    b.id_ = world2d_->create_box(def);
    boxes2d_.emplace_back(&b);
    sync_box2d(b);
}

void PhysicsSystem::sync_box2d(BoxCollider2D& b) {
    const Transform& t = b.transform();
    const Vec3 s = t.lossy_scale();
    const Vec3 center = Vec3(t.local_to_world() * Vec4(b.offset.x, b.offset.y, 0, 1));
    const float angle = glm::radians(-t.euler_angles().z);
    world2d_->set_box_pose(b.id_, {center.x, center.y}, angle);
    if (auto* def = world2d_->box(b.id_)) {
        // Half extents follow the object's scale.
        physics::Box2DDef d = *def;
        d.half_extents = glm::abs(Vec2(b.size.x * s.x, b.size.y * s.y)) * 0.5f;
        world2d_->destroy_box(b.id_);
        b.id_ = world2d_->create_box(d);
    }
}

// ---------------------------------------------------------------------------
// PhysicsSystem: the step
// ---------------------------------------------------------------------------

void PhysicsSystem::on_scene_unload() {
    pending_colliders_.clear();
}

void PhysicsSystem::push_poses() {
    // Colliders whose body now exists.
    if (!pending_colliders_.empty()) {
        auto pending = std::move(pending_colliders_);
        pending_colliders_.clear();
        for (auto& r : pending) {
            if (Collider* c = r.get(); c && c->is_active_and_enabled()) add_collider(*c);
        }
    }
    std::erase_if(bodies_, [](const Ref<Rigidbody>& r) { return !r; });
    for (auto& r : bodies_) {
        Rigidbody& rb = *r;
        const Transform& t = rb.transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        if (near_pose(p, q, rb.synced_position_, rb.synced_rotation_)) continue;
        // The game moved the object: the body follows.
        if (rb.is_kinematic)
            world_->move_kinematic(rb.id_, {p, q});
        else
            world_->set_body_pose(rb.id_, {p, q});
        rb.synced_position_ = p;
        rb.synced_rotation_ = q;
    }
    std::erase_if(colliders_, [](const Ref<Collider>& r) { return !r; });
    for (auto& r : colliders_) {
        Collider& c = *r;
        if (c.body_owner_ || !c.id_.valid() || !world_->collider_enabled(c.id_)) continue;
        const physics::Pose want = collider_pose(c, nullptr);
        const physics::Pose have = world_->collider_world_pose(c.id_);
        if (!near_pose(want.position, want.rotation, have.position, have.rotation))
            world_->set_collider_pose(c.id_, want);
    }
    for (auto& r : boxes2d_) {
        if (BoxCollider2D* b = r.get(); b && b->is_active_and_enabled()) {
            const Vec3 p = b->transform().position();
            const auto* def = world2d_->box(b->id_);
            if (def &&
                glm::distance(def->center, Vec2(p.x + b->offset.x, p.y + b->offset.y)) > 1e-5f)
                sync_box2d(*b);
        }
    }
    std::erase_if(boxes2d_, [](const Ref<BoxCollider2D>& r) { return !r; });
}

void PhysicsSystem::pull_poses() {
    for (auto& r : bodies_) {
        Rigidbody* rb = r.get();
        if (!rb || rb->is_kinematic || !world_->has_body(rb->id_)) continue;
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

    auto targets = [&](Collider& c) {
        std::vector<Ref<Component>> out = listeners(c.game_object());
        if (Rigidbody* rb = c.body_owner_.get(); rb && &rb->game_object() != &c.game_object()) {
            for (auto& l : listeners(rb->game_object())) out.push_back(l);
        }
        return out;
    };

    for (const auto& e : triggers) {
        auto* trig = dynamic_cast<Collider*>(component_for(e.trigger_user));
        auto* other = dynamic_cast<Collider*>(component_for(e.other_user));
        if (!trig || !other) continue;  // one side is gone; it said goodbye already
        const Pair pair{e.trigger_user, e.other_user, true};
        if (e.phase == physics::ContactPhase::enter) contacts_.push_back(pair);
        if (e.phase == physics::ContactPhase::exit) std::erase(contacts_, pair);
        auto tell = [&](Collider& side, Collider& them) {
            for (auto& r : targets(side)) {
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
        tell(*trig, *other);
        if (tr && ot) tell(*other, *trig);
    }

    for (const auto& e : collisions) {
        auto* a = dynamic_cast<Collider*>(component_for(e.user_a));
        auto* b = dynamic_cast<Collider*>(component_for(e.user_b));
        if (!a || !b) continue;
        const Pair pair{e.user_a, e.user_b, false};
        if (e.phase == physics::ContactPhase::enter) contacts_.push_back(pair);
        if (e.phase == physics::ContactPhase::exit) std::erase(contacts_, pair);
        auto tell = [&](Collider& side, Collider& them, float sign) {
            Collision info{&them,           them.body_owner_.get(),     e.point,
                           e.normal * sign, e.relative_velocity * sign, e.impulse};
            for (auto& r : targets(side)) {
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
        tell(*a, *b, 1.0f);
        if (ra && rb) tell(*b, *a, -1.0f);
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
