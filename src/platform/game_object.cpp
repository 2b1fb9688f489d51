/*
 * Keeps world poses, active flags and parent links consistent across a tree of scene objects.
 * Setters on a transform write only local values and mark the subtree stale; the next read of a
 * world value recomputes it, pulling the parents up to date first. Active state works the other
 * way: it is pushed down the tree at once, and the game is then told to queue the lifecycle work.
 * Reparenting touches both, so it saves the old pose and active state before it changes the links.
 */
#include "platform/game_object.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/game.h"

namespace mr {

// --- Transform ------------------------------------------------------------------

Mat4 Transform::local_matrix() const {
    // Builds translation * rotation * scale, so a point is scaled first, then rotated, then moved.
    Mat4 m = glm::translate(Mat4(1.0f), local_position_);
    m *= glm::mat4_cast(local_rotation_);
    return glm::scale(m, local_scale_);
}

void Transform::refresh() const {
    // The same products, in the same order, as a walk up the tree would make, so a cached
    // pose equals a freshly computed one bit for bit.
    const GameObject* p = owner_.parent();
    if (!p) {
        world_.matrix = local_matrix();
        world_.position = local_position_;
        world_.rotation = local_rotation_;
        world_.scale = local_scale_;
    } else {
        // Calling world() on the parent refreshes it if stale, which recurses up to the nearest
        // fresh ancestor or the root.
        const World& pw = p->transform().world();
        world_.matrix = pw.matrix * local_matrix();
        // The parent's whole matrix applies, scale included: an unrotated parent at x = 10 with
        // scale 2 puts a child at local x = 3 at world x = 16.
        world_.position = Vec3(pw.matrix * Vec4(local_position_, 1.0f));
        world_.rotation = glm::normalize(pw.rotation * local_rotation_);
        world_.scale = pw.scale * local_scale_;
    }
    stale_ = false;
}

void Transform::changed() {
    if (stale_) return;
    stale_ = true;
    // A new number is drawn only on the step from fresh to stale. world_version() refreshes before
    // it returns the number, so a later change is sure to draw another.
    version_ = owner_.game().next_transform_version();
    owner_.notify_transform_watchers();
    for (GameObject* child : owner_.children()) child->transform().changed();
}

void Transform::set_position(const Vec3& world) {
    const GameObject* p = owner_.parent();
    if (!p) {
        set_local_position(world);
        return;
    }
    // Undoes the parent's matrix: under an unrotated parent at x = 10 with scale 2, world x = 16
    // is stored as local 3.
    set_local_position(Vec3(glm::inverse(p->transform().local_to_world()) * Vec4(world, 1.0f)));
}

void Transform::set_rotation(const Quat& world) {
    const GameObject* p = owner_.parent();
    set_normalized_rotation(
        glm::normalize(p ? glm::inverse(p->transform().rotation()) * world : world));
}

void Transform::translate(const Vec3& delta, bool local) {
    // A local delta is turned by the world rotation but not scaled, so its length stays in world
    // units.
    set_position(position() + (local ? rotation() * delta : delta));
}

void Transform::rotate(const Vec3& degrees) {
    // Multiplying on the right turns about the object's own axes; on the left it would turn about
    // the parent's.
    set_normalized_rotation(glm::normalize(local_rotation_ * quat_from_euler(degrees)));
}

void Transform::look_at(const Vec3& target, const Vec3& up) {
    const Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    set_rotation(look_rotation(dir, up));
}

void Transform::set_pose(const Vec3& p, const Quat& r) {
    set_position(p);
    set_rotation(r);
}

// --- GameObject -------------------------------------------------------------------

GameObject::GameObject(Game& game, std::string name)
    : name_(std::move(name)), game_(game), transform_(*this) {}

void GameObject::notify_transform_watchers() {
    if (transform_watchers_ == 0) return;
    for (const auto& c : components_) {
        if (c->watches_transform_) c->on_transform_changed();
    }
}

GameObject::~GameObject() {
    // Components go first, while the rest of their object still exists.
    components_.clear();
}

void GameObject::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    update_active_in_hierarchy();
    game_.queue_subtree_lifecycle(*this);
}

void GameObject::update_active_in_hierarchy() {
    // Reads the parent's flag without walking further up, so a parent must be updated before its
    // children.
    active_in_hierarchy_ = active_self_ && (!parent_ || parent_->active_in_hierarchy_);
    for (GameObject* child : children_) child->update_active_in_hierarchy();
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool GameObject::is_child_of(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (o == ancestor) return true;
    }
    return false;
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
    if (parent == parent_) return;
    // is_child_of() counts the object itself, so this also rejects self-parenting. A cycle would
    // make root() loop forever.
    if (parent && parent->is_child_of(this)) {
        game_.log().errorf("\"{}\" cannot become a child of its own descendant \"{}\"", name_,
                           parent->name());
        return;
    }
    // These must be copies taken before the links change, because later reads go through the new
    // parent.
    const Vec3 world_pos = transform_.position();
    const Quat world_rot = transform_.rotation();
    const Vec3 world_scale = transform_.lossy_scale();
    const bool was_active = active_in_hierarchy_;
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (dead_ || (parent_ && parent_->dead_))
        game_.on_dying_object_changed(*this, parent_ && parent_->dead_, dead_);
    // The world pose now comes through another chain of parents.
    transform_.changed();
    if (keep_world) {
        transform_.set_position(world_pos);
        transform_.set_rotation(world_rot);
        const Vec3 ps = parent_ ? parent_->transform().lossy_scale() : Vec3(1);
        transform_.set_local_scale(world_scale / glm::max(ps, Vec3(1e-6f)));
    }
    update_active_in_hierarchy();
    if (was_active != active_in_hierarchy_) game_.queue_subtree_lifecycle(*this);
}

GameObject* GameObject::find_child(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (GameObject* child : children_) {
        if (child->destroy_pending_ || child->name_ != head) continue;
        if (slash == std::string_view::npos) return child;
        // A failed branch does not end the search: for "a/b", a second child named "a" is tried
        // when the first has no "b".
        if (GameObject* found = child->find_child(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

GameObject* GameObject::find_descendant(std::string_view name) const {
    for (GameObject* child : children_) {
        if (child->destroy_pending_) continue;
        if (child->name_ == name) return child;
        if (GameObject* found = child->find_descendant(name)) return found;
    }
    return nullptr;
}

Component& GameObject::attach(std::unique_ptr<Component> component, std::uint32_t callbacks) {
    return game_.register_component(*this, std::move(component), callbacks);
}

bool GameObject::send_message(std::string_view name, const Value& arg) {
    // Targets are gathered before any call, since an operation may change the component list or
    // destroy a later target; each Ref is checked again just before its call.
    std::vector<Ref<Component>> targets;
    for (const auto& c : components_) {
        if (!c->destroy_pending() && c->has_operation(name)) targets.emplace_back(c.get());
    }
    for (auto& r : targets) {
        if (Component* c = r.get()) c->call(name, arg);
    }
    return !targets.empty();
}

void GameObject::dont_destroy_on_load() {
    if (parent_) {
        // Only whole trees survive; take the object out of its tree as the game asked.
        set_parent(nullptr, true);
    }
    survives_ = true;
}

}  // namespace mr
