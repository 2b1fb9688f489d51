#pragma once
// Scenes by name: a registry of builders with a build index, plain switches at the end
// of the frame, and background loads whose activation can be held back.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mr {

class Game;

/// Builds one scene: creates its objects and components (Game::create_object and friends).
using SceneBuilder = std::function<void(Game&)>;

/// Name -> builder, in build order (index 0 is the scene the game starts in).
class SceneRegistry {
public:
    /// Adds a scene; replaces the builder of a name already present (any letter case).
    void add(std::string name, SceneBuilder builder);
    /// Build index of `name` ignoring letter case, or nullopt.
    std::optional<std::size_t> index_of(std::string_view name) const;
    /// Registered name at `index` (as it was registered).
    const std::string& name_at(std::size_t index) const { return entries_.at(index).name; }
    const SceneBuilder& builder_at(std::size_t index) const { return entries_.at(index).builder; }
    std::size_t size() const { return entries_.size(); }
    /// Moves `name` to build index `index` (later issues put start-up scenes in front).
    void move_to(std::string_view name, std::size_t index);

private:
    struct Entry {
        std::string name;
        SceneBuilder builder;
    };
    std::vector<Entry> entries_;
};

/// A background scene load. The switch happens at the end of the first frame in which
/// the load is ready and activation is allowed.
class AsyncLoad {
public:
    /// 0..0.9 while loading, 0.9 while ready but held, 1 once switched.
    float progress() const { return progress_; }
    /// True once the new scene has replaced the old one.
    bool is_done() const { return done_; }
    /// When false the load stops at 0.9 and waits.
    bool allow_scene_activation = true;
    /// Name of the scene being loaded, as registered.
    const std::string& scene_name() const { return scene_name_; }
    /// True when a newer load or switch replaced this one before it finished.
    bool cancelled() const { return cancelled_; }

private:
    friend class SceneManager;
    std::string scene_name_;
    std::size_t index_ = 0;
    int frames_left_ = 0;
    float progress_ = 0;
    bool done_ = false;
    bool cancelled_ = false;
};

/// Loads scenes for the game; switches are applied by the main loop at the end of a frame.
class SceneManager {
public:
    explicit SceneManager(Game& game) : game_(game) {}

    SceneRegistry& registry() { return registry_; }
    const SceneRegistry& registry() const { return registry_; }

    /// Requests a switch to `name` at the end of this frame. An unknown name logs an
    /// error and returns false; the current scene goes on.
    bool load(std::string_view name);
    /// Requests a switch by build index.
    bool load(std::size_t build_index);
    /// Starts a background load of `name`; null (and an error logged) for unknown names.
    std::shared_ptr<AsyncLoad> load_async(std::string_view name);

    /// Name of the scene that is running ("" before the first one).
    const std::string& active_scene_name() const { return active_name_; }
    /// Build index of the scene that is running, or -1.
    int active_build_index() const { return active_index_; }
    /// How many frames a background load takes to become ready (at least 1).
    void set_background_load_frames(int frames) { load_frames_ = frames < 1 ? 1 : frames; }
    /// Called when a scene has been built and its objects have awoken.
    void on_scene_loaded(std::function<void(const std::string&)> fn) {
        loaded_listeners_.push_back(std::move(fn));
    }
    /// Called just before a scene is torn down.
    void on_scene_unloaded(std::function<void(const std::string&)> fn) {
        unloaded_listeners_.push_back(std::move(fn));
    }
    /// Number of scene switches done so far.
    std::uint64_t switch_count() const { return switches_; }

    // --- used by the main loop -----------------------------------------------------
    /// Advances background loads and performs a pending switch. Returns true on a switch.
    bool apply_pending();
    bool has_pending() const { return pending_.has_value() || async_ != nullptr; }

private:
    void switch_to(std::size_t index);
    void cancel_async();

    Game& game_;
    SceneRegistry registry_;
    std::optional<std::size_t> pending_;
    std::shared_ptr<AsyncLoad> async_;
    std::string active_name_;
    int active_index_ = -1;
    int load_frames_ = 1;
    std::uint64_t switches_ = 0;
    std::vector<std::function<void(const std::string&)>> loaded_listeners_;
    std::vector<std::function<void(const std::string&)>> unloaded_listeners_;
};

/// Letter-case-insensitive equality of two names.
bool iequals(std::string_view a, std::string_view b);

}  // namespace mr
