#pragma once
// Components: the behaviour attached to scene objects, called by the engine at fixed
// moments of the frame (docs/frame_order.md).
//
// Lifecycle: awake (created) -> on_enable -> start (before its first frame, once, only
// while enabled and active) -> every frame: fixed_update (per physics step), update,
// late_update, on_gui -> on_disable -> on_destroy. A component created during a frame
// gets awake/on_enable at the next flush point and starts on the next frame.
// Components of inactive objects, and disabled ones, get no frame callbacks.
//
// Operations by name: `bind("LoadLevel", [this] { LoadLevel(); })` makes the operation
// reachable by delayed calls (`invoke("LoadLevel", 10)`), by-name messages
// (GameObject::send_message) and button presses.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/value.h"

namespace mr {

class Game;
class GameObject;
class Transform;
class Log;
class KeyValueStore;
class Collider;
struct Collision;

/// Which callbacks a component type overrides (so the frame walks only those).
enum CallbackBits : std::uint32_t {
    kCallsUpdate = 1u << 0,
    kCallsFixedUpdate = 1u << 1,
    kCallsLateUpdate = 1u << 2,
    kCallsGui = 1u << 3,
    /// Handles the pointer on its object (down, up, up as a button press).
    kCallsPointer = 1u << 4,
};

/// Base class of every component.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& game_object() const { return *object_; }
    Transform& transform() const;
    Game& game() const;
    Log& log() const;
    /// The persistent key-value store.
    KeyValueStore& prefs() const;

    /// The component's own enabled flag.
    bool enabled() const { return enabled_; }
    /// Enables or disables the component; callbacks follow at the next flush point.
    void set_enabled(bool enabled);
    /// Enabled and on an active object.
    bool is_active_and_enabled() const;
    /// True once Destroy has been requested.
    bool destroy_pending() const { return destroy_pending_; }

    // --- lifecycle callbacks ---------------------------------------------------
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void late_update() {}
    virtual void on_gui() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    /// Application paused (true) or resumed (false).
    virtual void on_application_pause(bool /*paused*/) {}
    virtual void on_application_quit() {}

    // --- physics callbacks (delivered after each physics step) -------------------
    virtual void on_trigger_enter(Collider& /*other*/) {}
    virtual void on_trigger_stay(Collider& /*other*/) {}
    virtual void on_trigger_exit(Collider& /*other*/) {}
    virtual void on_collision_enter(const Collision& /*collision*/) {}
    virtual void on_collision_stay(const Collision& /*collision*/) {}
    virtual void on_collision_exit(const Collision& /*collision*/) {}

    // --- pointer on this object (screen textures, clickable 3D objects) ----------
    virtual void on_pointer_down() {}
    virtual void on_pointer_up() {}
    /// Pointer released over the same object it went down on.
    virtual void on_pointer_up_as_button() {}
    /// True when the component's type handles the pointer (overrides one of the three
    /// above): only such objects of the scene catch a press.
    bool handles_pointer() const { return (callbacks_ & kCallsPointer) != 0; }

    // --- transform changes (for systems that copy poses elsewhere) ---------------
    /// Called when the world pose of this component's object may have changed (its own
    /// transform, an ancestor's, or a reparent), for components that asked with
    /// watch_transform(true). Called at most once until the new pose is read; it should
    /// only take note (the transform is in the middle of a change).
    virtual void on_transform_changed() {}
    /// Asks for (or stops) on_transform_changed calls.
    void watch_transform(bool watch);

    // --- operations by name ----------------------------------------------------
    /// Makes `fn` callable by name.
    void bind(std::string name, std::function<void(const Value&)> fn);
    void bind(std::string name, std::function<void()> fn);
    /// Calls the operation `name`; false when this component has none.
    bool call(std::string_view name, const Value& arg = {});
    bool has_operation(std::string_view name) const;

    // --- delayed calls (scaled time) --------------------------------------------
    /// Calls operation `name` after `delay` seconds.
    void invoke(std::string_view name, double delay);
    /// Calls operation `name` after `delay` seconds, then every `rate` seconds.
    void invoke_repeating(std::string_view name, double delay, double rate);
    /// Cancels every pending call of `name` on this component.
    void cancel_invoke(std::string_view name);
    /// Cancels every pending call on this component.
    void cancel_invoke();
    /// True when a call of `name` is pending on this component.
    bool is_invoking(std::string_view name) const;

    // --- timed sequences -------------------------------------------------------
    /// Starts `sequence`; it runs up to its first wait at once. Returns its id.
    std::uint64_t start_sequence(Sequence sequence);
    /// Stops one sequence of this component.
    void stop_sequence(std::uint64_t id);
    /// Stops every sequence of this component.
    void stop_all_sequences();
    /// Number of this component's sequences still running.
    std::size_t running_sequences() const;

private:
    friend class GameObject;
    friend class Game;
    // Kept small (one cache line for the engine's part), since a scene's teardown reads
    // every component.
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // receives frame callbacks (enable delivered, active)
    bool destroy_pending_ = false;
    bool destroy_notified_ = false;  // disable/destroy callbacks delivered
    bool dead_ = false;
    bool watches_transform_ = false;
    std::uint32_t callbacks_ = 0;
    std::uint64_t creation_order_ = 0;
    // Operations by name, made on the first bind (most components have none).
    std::unique_ptr<std::unordered_map<std::string, std::function<void(const Value&)>>> operations_;
};

/// The callbacks type T overrides, found at compile time.
template <typename T>
constexpr std::uint32_t callback_mask() {
    std::uint32_t m = 0;
    if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= kCallsUpdate;
    if (!std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>) m |= kCallsFixedUpdate;
    if (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>) m |= kCallsLateUpdate;
    if (!std::is_same_v<decltype(&T::on_gui), void (Component::*)()>) m |= kCallsGui;
    if (!std::is_same_v<decltype(&T::on_pointer_down), void (Component::*)()> ||
        !std::is_same_v<decltype(&T::on_pointer_up), void (Component::*)()> ||
        !std::is_same_v<decltype(&T::on_pointer_up_as_button), void (Component::*)()>)
        m |= kCallsPointer;
    return m;
}

}  // namespace mr
