#pragma once
// The running game instance: owns every subsystem of the engine and every scene object,
// and runs the frame (docs/frame_order.md). Class-wide values of game components live
// here too (shared<T>()), so two games in one process never share state.

#include <any>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/app_services.h"
#include "platform/asset_dir.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/http_client.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/media.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/scheduler.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace mr {

class ComponentTypes;

namespace detail {
template <typename T>
T* component_as(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(c);
    else
        return dynamic_cast<T*>(c);
}
}  // namespace detail

/// A physics back end stepped by the main loop (see platform/physics_system.h).
class PhysicsStepper {
public:
    virtual ~PhysicsStepper() = default;
    /// Runs one fixed step of `dt` seconds and delivers its trigger and collision events.
    virtual void step(float dt) = 0;
    /// Called before a scene's objects are destroyed.
    virtual void on_scene_unload() {}
};

/// How a game is set up.
struct GameConfig {
    /// Where the store and other files go; empty keeps the store in memory.
    std::filesystem::path data_dir;
    /// Root of the game's data files.
    std::filesystem::path asset_dir = default_asset_dir();
    std::uint64_t seed = 1;
    bool echo_log = true;
    int screen_width = 1280;
    int screen_height = 800;
    /// Overrides (tests and tools): a ready store and application services.
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<AppServices> app;
    /// The web client; null: the libcurl client, made on first use.
    std::unique_ptr<HttpClient> http;
    /// Where the online services are ("http://127.0.0.1:8080"); empty: the game's own
    /// setting (assets/services/service_settings.json), which may be none.
    std::string service_url;
};

class Game {
public:
    explicit Game(GameConfig config = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // --- subsystems ---------------------------------------------------------------
    Log& log() { return log_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    ObjectTable& objects() { return objects_; }
    Scheduler& scheduler() { return scheduler_; }
    SceneManager& scenes() { return scenes_; }
    const SceneManager& scenes() const { return scenes_; }
    KeyValueStore& prefs() { return *store_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    Ui& ui() { return ui_; }
    const Ui& ui() const { return ui_; }
    Tweens& tweens() { return tweens_; }
    AppServices& app() { return *app_; }
    /// Web requests; their results are delivered once per frame (docs/frame_order.md).
    HttpClient& http();
    /// True once a web client is in place (http() was asked, or one was given).
    bool has_http() const { return http_ != nullptr; }
    /// The services address given when the game was set up ("" when none).
    const std::string& service_url() const { return service_url_; }
    Random& random() { return random_; }
    AudioClips& audio_clips() { return audio_clips_; }
    /// Starts and stops of clips, for whoever listens (the headless trace).
    SoundEvents& sound_events() { return sound_events_; }
    ComponentTypes& component_types() { return *component_types_; }
    const std::filesystem::path& asset_dir() const { return asset_dir_; }
    int screen_width() const { return screen_w_; }
    int screen_height() const { return screen_h_; }
    void set_screen_size(int w, int h);
    /// The physics back end, or null when none is installed.
    PhysicsStepper* physics() { return physics_.get(); }
    void set_physics(std::unique_ptr<PhysicsStepper> physics) { physics_ = std::move(physics); }

    /// A class-wide value of type T for this game (created on first use).
    template <typename T>
    T& shared() {
        auto it = shared_.find(std::type_index(typeid(T)));
        if (it == shared_.end())
            it = shared_.emplace(std::type_index(typeid(T)), std::make_shared<T>()).first;
        return *std::static_pointer_cast<T>(it->second);
    }

    // --- objects -------------------------------------------------------------------
    /// Creates an object in the running scene (under `parent` when given).
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    /// Destroys `o` and its children at the end of the frame (after `delay` s of
    /// scaled time when delay > 0).
    void destroy(GameObject& o, double delay = 0);
    /// Destroys one component at the end of the frame.
    void destroy(Component& c);
    /// The first active object named `name`, or a path "root/child/..."; null if none.
    GameObject* find(std::string_view name) const;
    /// The first object named `name`, active or not.
    GameObject* find_any(std::string_view name) const;
    /// Active objects with tag `tag`, in creation order.
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    GameObject* find_with_tag(std::string_view tag) const;
    /// Every T on active objects (or on all objects), in creation order (of the objects,
    /// then of the components on each). Answered from a registry of the type's components
    /// that the game keeps from the first such question on, so the cost grows with the
    /// number of T, not with the number of objects.
    template <typename T>
    std::vector<T*> find_objects_of_type(bool include_inactive = false) const;
    template <typename T>
    T* find_object_of_type(bool include_inactive = false) const;
    /// Calls fn(T*) for the same components as find_objects_of_type, without copying the
    /// list. For walks that only read (drawing): fn must not add or remove components.
    template <typename T, typename Fn>
    void for_each_of_type(Fn&& fn, bool include_inactive = false) const {
        for (Component* c : registry<T>()) {
            if (listed(c, include_inactive)) fn(detail::component_as<T>(c));
        }
    }
    const std::vector<std::unique_ptr<GameObject>>& all_objects() const { return objects_list_; }

    // --- running -------------------------------------------------------------------
    /// Loads the first scene now: `scene`, or build index 0. False when unknown.
    bool boot(std::string_view scene = {});
    /// Runs one frame that lasted `unscaled_dt` seconds.
    void frame(double unscaled_dt);
    /// Tells every component that the application was paused (true) or resumed.
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    /// Tells every component that the application is quitting; once only.
    void notify_quit();
    /// True once the application services were asked to quit.
    bool quit_requested() const { return app_->quit_requested(); }

    // --- engine internals --------------------------------------------------------
    /// Delivers queued lifecycle callbacks (awake, enable, disable). Flush point.
    void flush();
    void unload_scene_objects();
    void build_scene(const SceneBuilder& builder, const std::string& name);
    void queue_lifecycle(Component& c);
    void queue_subtree_lifecycle(GameObject& o);
    Component& register_component(GameObject& o, std::unique_ptr<Component> c,
                                  std::uint32_t callbacks);
    std::uint64_t current_frame() const { return time_.frame_count(); }
    /// A fresh number for a transform whose world pose changed (see Transform).
    std::uint64_t next_transform_version() { return ++transform_version_; }
    /// A callback moved an object that is being freed (`moved`), or gave one a child.
    void on_dying_object_changed(GameObject& o, bool gained_child, bool moved);

private:
    void run_starts();
    void run_fixed_steps();
    void walk(std::vector<Component*>& list, void (Component::*fn)());
    void destroy_now(GameObject& o);
    void run_destroy_queue();
    void notify_destroy(Component& c);
    void notify_destroy(GameObject& o);
    void mark_doomed(GameObject& o, std::vector<GameObject*>& doomed);
    void mark_doomed_subtree(GameObject& o, std::vector<GameObject*>& doomed);
    void notify_doomed(std::vector<GameObject*>& doomed);
    void free_doomed(const std::vector<GameObject*>& doomed);
    void compact_lists();
    void mark_destroy(GameObject& o);

    // Per-type registries: every component that is a T, in creation order.
    struct TypeRegistry {
        bool (*matches)(const Component*) = nullptr;
        std::vector<Component*> items;
    };
    template <typename T>
    const std::vector<Component*>& registry() const;
    const std::vector<Component*>& make_registry(std::type_index type,
                                                 bool (*matches)(const Component*)) const;
    void add_to_registries(Component& c);
    static bool listed(const Component* c, bool include_inactive) {
        return !c->destroy_pending_ && !c->object_->destroy_pending_ &&
               (include_inactive || c->object_->active_in_hierarchy_);
    }

    std::filesystem::path asset_dir_;
    Log log_;
    ObjectTable objects_;
    Time time_;
    Scheduler scheduler_;
    SceneManager scenes_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<AppServices> app_;
    std::unique_ptr<HttpClient> http_;
    std::string service_url_;
    Input input_;
    Ui ui_;
    Tweens tweens_;
    Random random_;
    AudioClips audio_clips_;
    SoundEvents sound_events_;
    std::unique_ptr<ComponentTypes> component_types_;
    std::unique_ptr<PhysicsStepper> physics_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> shared_;

    std::vector<std::unique_ptr<GameObject>> objects_list_;
    mutable std::unordered_map<std::type_index, std::unique_ptr<TypeRegistry>> registries_;
    // Concrete component type -> the registries its components go in.
    mutable std::unordered_map<std::type_index, std::vector<TypeRegistry*>> registry_membership_;
    std::uint64_t transform_version_ = 0;
    // Collected while objects are marked for freeing (see mark_doomed).
    std::vector<ObjectId> doomed_ids_;
    std::vector<GameObject*> detach_;
    bool dying_gained_children_ = false;
    std::uint64_t creation_counter_ = 0;
    std::vector<Component*> updates_, fixed_updates_, late_updates_, guis_;
    std::vector<Ref<Component>> lifecycle_queue_;
    std::vector<Ref<Component>> start_queue_;
    std::vector<Ref<GameObject>> destroy_queue_;
    std::vector<Ref<Component>> component_destroy_queue_;
    struct DelayedDestroy {
        double due;
        Ref<GameObject> object;
    };
    std::vector<DelayedDestroy> delayed_destroys_;
    double fixed_accumulator_ = 0;
    int screen_w_ = 1280, screen_h_ = 800;
    std::uint32_t scene_generation_ = 1;
    bool building_scene_ = false;
    bool paused_ = false;
    bool quit_notified_ = false;
    bool lists_dirty_ = false;
};

template <typename T>
const std::vector<Component*>& Game::registry() const {
    auto it = registries_.find(std::type_index(typeid(T)));
    if (it != registries_.end()) return it->second->items;
    return make_registry(std::type_index(typeid(T)),
                         [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
}

template <typename T>
std::vector<T*> Game::find_objects_of_type(bool include_inactive) const {
    std::vector<T*> out;
    for (Component* c : registry<T>()) {
        if (listed(c, include_inactive)) out.push_back(detail::component_as<T>(c));
    }
    return out;
}

template <typename T>
T* Game::find_object_of_type(bool include_inactive) const {
    for (Component* c : registry<T>()) {
        if (listed(c, include_inactive)) return detail::component_as<T>(c);
    }
    return nullptr;
}

}  // namespace mr
