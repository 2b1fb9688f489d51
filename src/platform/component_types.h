#pragma once
// Scene files: JSON documents that describe a scene's objects and components, the prefabs
// they instance, and the registry of component types they can name.
//
//   { "objects": [
//       { "name": "Menu", "tag": "Untagged", "active": true,
//         "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//         "components": [ { "type": "Menu", "menupanel": "Canvas/MenuPanel" } ],
//         "children": [ ... ] } ] }
//
// A component type reads its fields with a FieldReader in `load(FieldReader&)`: plain
// values at once, object and component references after every object of the file exists.
// A reference is an object name (the first object of that name) or a path "Root/Child".
// Unknown types, wrong field types, numbers that do not fit their field (not finite, not
// whole for a whole field, out of its range) and unresolved references are logged as errors
// and leave the field at its default; a component whose reading fails is left out. Either
// way the rest of the file is built.
//
// Prefabs. A prefab is a scene file whose "objects" list holds one object, the prefab's
// root. An entry with "prefab" instances it (wherever an object may stand, also among
// "children" and inside other prefabs):
//
//   { "prefab": "prefabs/bus.json", "name": "Bus3", "position": [5, 0, 7],
//     "rotation": [0, 90, 0], "active": false,
//     "overrides": { "BusController/tuning": "Flat-front bus",
//                    "Body/MeshRenderer/model": "school_bus_3",
//                    "CockpitCamPos/position": [-0.5, 0.6, 4.4],
//                    "BusController/def/mass": 9000 },
//     "remove": [ "Door2", "Body/MeshRenderer" ],
//     "add": { "Body": { "components": [ ... ], "children": [ ... ] } },
//     "components": [ ... ], "children": [ ... ] }
//
// - "name", "tag", "active", "position", "rotation" and "scale" of the entry replace the
//   root's; "components" and "children" are added to the root.
// - An override path walks child names from the root; a segment that names a component
//   type the object has (the first of that type, "Type[1]" the second) selects that
//   component, and the rest of the path is its field (deeper segments reach into a field
//   that is a JSON object). A path that ends on an object sets one of its own keys
//   ("position", "rotation", "scale", "active", "tag", "name").
// - "remove" takes paths of children and components; "add" adds components and
//   children to the object at each path ("" is the root). Removal comes first, then
//   additions, then overrides, so an override can reach what was added.
// - Nested instances are expanded before the instance's own changes, so a path may reach
//   into them. A missing or broken prefab, a prefab cycle (a prefab that instances
//   itself through others) and a path that finds nothing are logged as errors naming the
//   files; the instance (or that one change) is left out and the rest is built.
// - A reference inside a prefab finds objects of its own instance first, then those of the
//   instances around it, then the whole file: each of eight bus instances finds its own
//   "EngineSound".
// - Parsed and expanded prefabs are kept per game (PrefabCache), so a prefab used 150
//   times is read once.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/watched.h"

namespace mr {

class Component;
class Game;
class GameObject;
class SceneFileLoader;

/// Reads one component's fields from its JSON object.
class FieldReader {
public:
    FieldReader(const nlohmann::json& fields, SceneFileLoader& loader, GameObject& owner,
                int scope = 0)
        : fields_(fields), loader_(loader), owner_(owner), scope_(scope) {}

    bool has(std::string_view key) const { return fields_.contains(key); }
    const nlohmann::json& raw() const { return fields_; }
    GameObject& owner() const { return owner_; }
    /// For a reader of a nested part of the fields (one entry of a list).
    SceneFileLoader& loader() const { return loader_; }
    int scope() const { return scope_; }

    /// Reads a plain value (number, text, bool, list, [x, y(, z(, w))] vectors, colours
    /// as [r, g, b(, a)], rectangles as [x, y, w, h]); leaves `out` as it is when absent.
    template <typename T>
    void read(std::string_view key, T& out) const;
    /// The same for a watched field: the owner hears of a value that changed.
    template <typename T, typename Owner>
    void read(std::string_view key, Watched<T, Owner>& out) const {
        T value = out;
        read(key, value);
        out = value;
    }

    /// Reads a reference to an object, resolved once the whole file is built.
    void ref(std::string_view key, Ref<GameObject>& out);
    /// Reads a reference to the first component of type C on the named object.
    template <typename C>
    void ref(std::string_view key, Ref<C>& out);
    /// Reads a list of object references.
    void refs(std::string_view key, std::vector<Ref<GameObject>>& out);
    /// Reads a list of component references.
    template <typename C>
    void refs(std::string_view key, std::vector<Ref<C>>& out);

    /// Reports a field error with the owner's name.
    void error(std::string_view key, std::string_view what) const;

private:
    void defer_object(std::string_view key, std::function<void(GameObject*)> set);
    const nlohmann::json& fields_;
    SceneFileLoader& loader_;
    GameObject& owner_;
    int scope_;
};

/// Component type names a scene file may use. Every type, the engine's and the game's,
/// reads its fields in `void load(FieldReader&)` (a type without fields has none).
/// Engine types are registered in register_engine_components(), the game's in
/// register_game() and its per-role registrations.
class ComponentTypes {
public:
    /// Registers type T under `name`; T::load(FieldReader&) is called when T has one.
    template <typename T>
    void add(std::string name);
    /// Creates the component `name` on `o`; null (and logged) for unknown names.
    Component* create(std::string_view name, GameObject& o, FieldReader& r) const;

private:
    using Factory = Component& (*)(GameObject&, FieldReader&);
    std::unordered_map<std::string, Factory> factories_;
};

/// Prefab documents of one game, read and expanded once (Game::shared<PrefabCache>()).
class PrefabCache {
public:
    /// The expanded root object of `file` (nested prefabs already instanced), or null.
    const nlohmann::json* find(const std::string& file) const;
    void put(const std::string& file, nlohmann::json root);
    /// Number of prefab files read so far (tests, benchmarks).
    int files_read() const { return files_read_; }
    void count_read() { ++files_read_; }
    void clear() { roots_.clear(); }

private:
    std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> roots_;
    int files_read_ = 0;
};

/// Builds a scene's objects from a scene file; errors are logged, never thrown.
class SceneFileLoader {
public:
    explicit SceneFileLoader(Game& game) : game_(game) {}
    /// Loads `file` (relative to the asset folder unless absolute). False when the file
    /// is missing or not valid JSON (nothing is built then).
    bool load_file(const std::string& file);
    /// Builds objects from an already parsed document.
    bool load(const nlohmann::json& doc, std::string_view source_name);
    /// Objects of the loaded file by name, first of each name; with `scope`, the objects
    /// of that prefab instance first, then those of the instances around it.
    GameObject* object_named(std::string_view name_or_path, int scope = 0) const;
    Game& game() { return game_; }
    std::string_view source() const { return source_; }

    // used by FieldReader
    void defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }
    void field_error(const GameObject& owner, std::string_view key, std::string_view what,
                     int scope = 0) const;

private:
    static constexpr int kMaxDepth = 64;  // nesting of "children" a scene file may use
    // One prefab instance being built (scope 0 is the file itself).
    struct Scope {
        std::string file;
        int parent = -1;
        GameObject* root = nullptr;
        std::vector<GameObject*> built;
    };
    GameObject* build_object(const nlohmann::json& j, GameObject* parent, int depth, int scope);
    void build_components(const nlohmann::json& list, GameObject& o, int scope);
    // Prefab expansion (scene_prefabs.cpp): the entry with its prefab instanced, or null
    // when it cannot be; `chain` holds the files being expanded, outermost first.
    std::optional<nlohmann::json> instance(const nlohmann::json& entry,
                                           std::vector<std::string>& chain, bool& cyclic);
    const nlohmann::json* prefab_root(const std::string& file, std::vector<std::string>& chain,
                                      bool& cyclic);
    void expand_children(nlohmann::json& object, std::vector<std::string>& chain, bool& cyclic,
                         int depth);
    void apply_changes(nlohmann::json& root, const nlohmann::json& entry,
                       std::vector<std::string>& chain, bool& cyclic);
    std::string where(const std::vector<std::string>& chain) const;
    Game& game_;
    std::string source_;
    std::vector<Scope> scopes_;
    std::vector<std::function<void()>> deferred_;
    std::vector<std::unique_ptr<nlohmann::json>> owned_;  // expansions cut by a cycle
};

/// Registers the engine's own component types (Canvas, Label, Image, Button, ...).
void register_engine_components(ComponentTypes& types);

// --- JSON conversions of engine types ------------------------------------------------
void from_json(const nlohmann::json& j, Color& c);
void from_json(const nlohmann::json& j, Rect& r);

// --- template definitions ----------------------------------------------------------

namespace detail {
template <typename T>
concept HasLoad = requires(T& t, FieldReader& r) {
    t.load(r);
};
/// A JSON number that fits a float (finite); false for anything else.
bool finite_float(const nlohmann::json& j, float& out);
/// The first n numbers of a list, each a finite float; `out` is untouched on failure.
bool read_vec(const nlohmann::json& j, float* out, int n);
}  // namespace detail

template <typename T>
void FieldReader::read(std::string_view key, T& out) const {
    auto it = fields_.find(key);
    if (it == fields_.end()) return;
    try {
        if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                      std::is_same_v<T, Vec4>) {
            T v = out;
            if (!detail::read_vec(*it, &v[0], static_cast<int>(T::length()))) {
                error(key, "expected a list of numbers");
                return;
            }
            out = v;
        } else if constexpr (std::is_floating_point_v<T>) {
            float v = 0;
            if (!detail::finite_float(*it, v)) {
                error(key, "expected a finite number");
                return;
            }
            out = static_cast<T>(v);
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            // Whole numbers only, within the field's range: a float never wraps round.
            const double v = it->is_number() ? it->template get<double>() : NAN;
            if (!std::isfinite(v) || v != std::floor(v) ||
                v < static_cast<double>(std::numeric_limits<T>::lowest()) ||
                v > static_cast<double>(std::numeric_limits<T>::max())) {
                error(key, "expected a whole number from " +
                               std::to_string(std::numeric_limits<T>::lowest()) + " to " +
                               std::to_string(std::numeric_limits<T>::max()));
                return;
            }
            out = static_cast<T>(v);
        } else {
            out = it->template get<T>();
        }
    } catch (const std::exception& e) {
        error(key, e.what());
    }
}

template <typename C>
void FieldReader::ref(std::string_view key, Ref<C>& out) {
    SceneFileLoader* loader = &loader_;
    GameObject* owner = &owner_;
    defer_object(key, [loader, owner, &out, key = std::string(key), scope = scope_](GameObject* o) {
        if (!o) return;
        if (C* c = o->template get_component<C>())
            out = c;
        else
            loader->field_error(*owner, key, "the object has no component of the expected type",
                                scope);
    });
}

template <typename C>
void FieldReader::refs(std::string_view key, std::vector<Ref<C>>& out) {
    auto it = fields_.find(key);
    if (it == fields_.end()) return;
    if (!it->is_array()) {
        error(key, "expected a list of object names");
        return;
    }
    out.assign(it->size(), Ref<C>());
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& item = (*it)[i];
        if (item.is_null()) continue;
        if (!item.is_string()) {
            error(key, "expected object names");
            continue;
        }
        SceneFileLoader* loader = &loader_;
        GameObject* owner = &owner_;
        loader_.defer([loader, owner, &out, i, name = item.get<std::string>(),
                       key = std::string(key), scope = scope_] {
            GameObject* o = loader->object_named(name, scope);
            if (!o) {
                loader->field_error(*owner, key, "no object called \"" + name + "\"", scope);
                return;
            }
            if (C* c = o->template get_component<C>())
                out[i] = c;
            else
                loader->field_error(
                    *owner, key, "\"" + name + "\" has no component of the expected type", scope);
        });
    }
}

template <typename T>
void ComponentTypes::add(std::string name) {
    factories_[std::move(name)] = +[](GameObject& o, FieldReader& r) -> Component& {
        T& t = o.template add_component<T>();
        if constexpr (detail::HasLoad<T>) t.load(r);
        return t;
    };
}

}  // namespace mr
