#pragma once
// Scene objects: named, tagged, active or not, in a parent/child tree, with a transform
// and a list of components.
//
//   Transform   local and world pose of an object
//   GameObject  the object itself; components are added with add_component<T>()

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/value.h"

namespace mr {

class Component;
class Game;
class GameObject;

/// Position, rotation and scale of an object relative to its parent.
///
/// The world pose is cached: it is computed when first asked for after a change and kept
/// until the transform, an ancestor's transform or the chain of parents changes again
/// (every setter and every reparent marks the object and its descendants stale; a setter
/// that gives the value the transform already has changes nothing).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    /// Position relative to the parent, in world units.
    const Vec3& local_position() const { return local_position_; }
    void set_local_position(const Vec3& p) {
        if (p == local_position_) return;
        local_position_ = p;
        changed();
    }
    /// Rotation relative to the parent.
    const Quat& local_rotation() const { return local_rotation_; }
    void set_local_rotation(const Quat& q) { set_normalized_rotation(glm::normalize(q)); }
    /// Local rotation as Euler angles in degrees.
    Vec3 local_euler_angles() const { return euler_from_quat(local_rotation_); }
    void set_local_euler_angles(const Vec3& deg) { set_normalized_rotation(quat_from_euler(deg)); }
    /// Scale relative to the parent.
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_scale(const Vec3& s) {
        if (s == local_scale_) return;
        local_scale_ = s;
        changed();
    }

    /// World position.
    Vec3 position() const { return world().position; }
    void set_position(const Vec3& world);
    /// World rotation.
    Quat rotation() const { return world().rotation; }
    void set_rotation(const Quat& world);
    /// World rotation as Euler angles in degrees.
    Vec3 euler_angles() const { return euler_from_quat(rotation()); }
    void set_euler_angles(const Vec3& deg) { set_rotation(quat_from_euler(deg)); }
    /// Product of the scales up the tree (ignores skew).
    Vec3 lossy_scale() const { return world().scale; }

    /// Local-to-world matrix.
    const Mat4& local_to_world() const { return world().matrix; }
    /// Matrix of this transform relative to its parent.
    Mat4 local_matrix() const;

    /// A number that differs from every earlier one once this transform's world pose may
    /// have changed: its own local pose, an ancestor's, or the chain of parents. Systems
    /// that copy poses elsewhere compare it with the one they saw last.
    std::uint64_t world_version() const {
        (void)world();
        return version_;
    }

    /// The object's +Z, +X and +Y axes in world space.
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    /// Moves by `delta` in world space (or in local axes when `local` is true).
    void translate(const Vec3& delta, bool local = false);
    /// Rotates by Euler angles in degrees about the object's own axes.
    void rotate(const Vec3& degrees);
    /// Turns so that +Z points at `target`.
    void look_at(const Vec3& target, const Vec3& up = {0, 1, 0});
    /// Sets world position and rotation together.
    void set_pose(const Vec3& position, const Quat& rotation);

    GameObject& game_object() const { return owner_; }

private:
    friend class GameObject;
    struct World {
        Mat4 matrix{1.0f};
        Vec3 position{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1, 1, 1};
    };
    const World& world() const {
        if (stale_) refresh();
        return world_;
    }
    void refresh() const;
    void set_normalized_rotation(const Quat& q) {
        if (q == local_rotation_) return;
        local_rotation_ = q;
        changed();
    }
    /// Marks this transform and its descendants stale. A stale transform's descendants
    /// are all stale already (a world pose is only computed after its parent's), so the
    /// walk stops at one.
    void changed();

    GameObject& owner_;
    Vec3 local_position_{0, 0, 0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
    mutable World world_;
    mutable bool stale_ = true;
    std::uint64_t version_ = 0;
};

/// A scene object. Created through Game::create_object; destroyed at the end of a frame.
class GameObject final : public Object {
public:
    GameObject(Game& game, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    /// The object's own active flag.
    bool active_self() const { return active_self_; }
    /// Active and every ancestor active: only such objects take part in the frame.
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    /// Shows or hides the object. The flag changes at once; the resulting enable and
    /// disable callbacks are delivered at the next flush point of the frame.
    void set_active(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    GameObject* parent() const { return parent_; }
    using ChildList = std::vector<GameObject*, detail::PoolAllocator<GameObject*>>;
    using ComponentList =
        std::vector<std::unique_ptr<Component>, detail::PoolAllocator<std::unique_ptr<Component>>>;
    const ChildList& children() const { return children_; }
    /// The topmost ancestor (the object itself when it has no parent).
    GameObject* root();
    /// Moves the object under `parent` (null: to the top level). With `keep_world` the
    /// world pose stays as it was; otherwise the local pose is kept.
    void set_parent(GameObject* parent, bool keep_world = true);
    /// The direct child called `name`, or a descendant by path "a/b/c"; null if none.
    GameObject* find_child(std::string_view path) const;
    /// Depth-first search of the descendants (active or not) for `name`.
    GameObject* find_descendant(std::string_view name) const;
    /// True when `ancestor` is this object or one of its ancestors.
    bool is_child_of(const GameObject* ancestor) const;

    /// Creates a component of type T on this object (see Component for the lifecycle).
    template <typename T, typename... Args>
    T& add_component(Args&&... args);
    /// The first component of type T on this object, or null.
    template <typename T>
    T* get_component() const;
    /// All components of type T on this object.
    template <typename T>
    std::vector<T*> get_components() const;
    /// The first T on this object or its descendants (depth first); inactive descendants
    /// are skipped unless `include_inactive`.
    template <typename T>
    T* get_component_in_children(bool include_inactive = false) const;
    /// Every T on this object and its descendants.
    template <typename T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    /// The first T on this object or its ancestors.
    template <typename T>
    T* get_component_in_parent() const;
    const ComponentList& components() const { return components_; }

    /// Calls the operation `name` on every component of this object that has one.
    /// Returns true when at least one component handled it.
    bool send_message(std::string_view name, const Value& arg = {});

    /// Keeps this object (and its children) alive across scene switches.
    void dont_destroy_on_load();
    bool survives_scene_switch() const { return survives_; }
    /// True once Destroy has been requested (it goes away at the end of the frame).
    bool destroy_pending() const { return destroy_pending_; }

    Game& game() const { return game_; }

    /// Creation order among the game's objects (later objects have larger numbers).
    std::uint64_t creation_order() const { return creation_order_; }

private:
    friend class Game;
    friend class Transform;
    friend class Component;
    Component& attach(std::unique_ptr<Component> component, std::uint32_t callbacks);
    void update_active_in_hierarchy();
    void notify_transform_watchers();

    // What the frame's walks and a scene's teardown read comes first, in the object's
    // first cache line; names and the transform after.
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool survives_ = false;
    bool destroy_pending_ = false;
    bool dead_ = false;             // collected for freeing: being torn down now
    bool losing_children_ = false;  // while its list of children is being filtered
    ComponentList components_;
    GameObject* parent_ = nullptr;
    ChildList children_;
    std::string name_;
    std::string tag_ = "Untagged";
    Game& game_;
    std::uint32_t scene_generation_ = 0;    // which loaded scene owns this object
    std::uint32_t transform_watchers_ = 0;  // components that hear of transform changes
    std::uint64_t creation_order_ = 0;
    Transform transform_;
};

}  // namespace mr

#include "platform/component.h"

namespace mr {

template <typename T, typename... Args>
T& GameObject::add_component(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from mr::Component");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    return static_cast<T&>(attach(std::move(c), callback_mask<T>()));
}

template <typename T>
T* GameObject::get_component() const {
    for (const auto& c : components_) {
        if (c->destroy_pending()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->destroy_pending()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <typename T>
T* GameObject::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (auto* t = get_component<T>()) return t;
    for (GameObject* child : children_) {
        if (auto* t = child->get_component_in_children<T>(include_inactive)) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    if (!include_inactive && !active_in_hierarchy_) return out;
    for (T* t : get_components<T>()) out.push_back(t);
    for (GameObject* child : children_) {
        for (T* t : child->get_components_in_children<T>(include_inactive)) out.push_back(t);
    }
    return out;
}

template <typename T>
T* GameObject::get_component_in_parent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (auto* t = o->get_component<T>()) return t;
    }
    return nullptr;
}

/// Shows or hides the object `o` refers to; nothing when it is gone.
inline void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->set_active(on);
}

/// True when `o` still exists and is active in its hierarchy.
inline bool showing(const Ref<GameObject>& o) {
    const GameObject* g = o.get();
    return g && g->active_in_hierarchy();
}

}  // namespace mr
