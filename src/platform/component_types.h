#pragma once
// Scene files: JSON documents that describe a scene's objects and components, and the
// registry of component types they can name.
//
//   { "objects": [
//       { "name": "Menu", "tag": "Untagged", "active": true,
//         "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//         "components": [ { "type": "Menu", "menupanel": "Canvas/MenuPanel" } ],
//         "children": [ ... ] } ] }
//
// A component type reads its fields with a FieldReader: plain values at once, object
// and component references after every object of the file exists. A reference is an
// object name (the first object of that name in the file) or a path "Root/Child".
// Unknown types, wrong field types, numbers that do not fit their field (not finite, not
// whole for a whole field, out of its range) and unresolved references are logged as errors
// and leave the field at its default; a component whose reading fails is left out. Either
// way the rest of the file is built.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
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
    FieldReader(const nlohmann::json& fields, SceneFileLoader& loader, GameObject& owner)
        : fields_(fields), loader_(loader), owner_(owner) {}

    bool has(std::string_view key) const { return fields_.contains(key); }
    const nlohmann::json& raw() const { return fields_; }
    GameObject& owner() const { return owner_; }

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
};

/// Component type names a scene file may use, with how each reads its fields.
class ComponentTypes {
public:
    using Factory = std::function<Component&(GameObject&, FieldReader&)>;

    /// Registers type T under `name`; T::load(FieldReader&) is called when T has one.
    template <typename T>
    void add(std::string name);
    /// Registers a type with its own factory.
    void add(std::string name, Factory factory) {
        factories_[std::move(name)] = std::move(factory);
    }
    bool contains(std::string_view name) const { return factories_.contains(std::string(name)); }
    /// Creates the component `name` on `o`; null (and logged) for unknown names.
    Component* create(std::string_view name, GameObject& o, FieldReader& r) const;

private:
    std::unordered_map<std::string, Factory> factories_;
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
    /// Objects of the loaded file by name, first of each name.
    GameObject* object_named(std::string_view name_or_path) const;
    Game& game() { return game_; }
    std::string_view source() const { return source_; }

    // used by FieldReader
    void defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }
    void field_error(const GameObject& owner, std::string_view key, std::string_view what) const;

private:
    static constexpr int kMaxDepth = 64;  // nesting of "children" a scene file may use
    GameObject* build_object(const nlohmann::json& j, GameObject* parent, int depth);
    Game& game_;
    std::string source_;
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> built_;
    std::vector<std::function<void()>> deferred_;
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
    defer_object(key, [loader, owner, &out, key = std::string(key)](GameObject* o) {
        if (!o) return;
        if (C* c = o->template get_component<C>())
            out = c;
        else
            loader->field_error(*owner, key, "the object has no component of the expected type");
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
        loader_.defer(
            [loader, owner, &out, i, name = item.get<std::string>(), key = std::string(key)] {
                GameObject* o = loader->object_named(name);
                if (!o) {
                    loader->field_error(*owner, key, "no object called \"" + name + "\"");
                    return;
                }
                if (C* c = o->template get_component<C>())
                    out[i] = c;
                else
                    loader->field_error(*owner, key,
                                        "\"" + name + "\" has no component of the expected type");
            });
    }
}

template <typename T>
void ComponentTypes::add(std::string name) {
    factories_[std::move(name)] = [](GameObject& o, FieldReader& r) -> Component& {
        T& t = o.template add_component<T>();
        if constexpr (detail::HasLoad<T>) t.load(r);
        return t;
    };
}

}  // namespace mr
