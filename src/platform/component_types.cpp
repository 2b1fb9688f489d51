/*
 * Builds game objects from a JSON scene in two passes. The first walks the "objects" list depth
 * first, making each object, its components and then its children, while references by name are
 * only queued. The second runs that queue once every object exists, so an entry may name one
 * listed later. Objects are recorded in scopes, one for the scene file and one per prefab
 * instance, and names are searched from the innermost scope outwards. A bad field, component or
 * reference is logged and skipped; an unopened file, invalid JSON or a missing "objects" list
 * makes the load fail.
 */
#include "platform/component_types.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/game.h"
#include "platform/json_file.h"

namespace mr {

// ---------------------------------------------------------------------------
// JSON conversions
// ---------------------------------------------------------------------------

bool detail::finite_float(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    // Checked as a double before narrowing: 1e39 is finite as a double but beyond the largest
    // float, about 3.4e38, so it is refused.
    if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(v);
    return true;
}

// n may be at most 4, the size of the buffer. Extra elements are ignored: with n = 3, [1, 2, 3, 4]
// gives 1, 2, 3.
bool detail::read_vec(const nlohmann::json& j, float* out, int n) {
    if (!j.is_array() || static_cast<int>(j.size()) < n) return false;
    // Collected here first, so a bad element halfway through leaves `out` untouched.
    float v[4];
    for (int i = 0; i < n; ++i) {
        if (!finite_float(j[static_cast<std::size_t>(i)], v[i])) return false;
    }
    std::copy(v, v + n, out);
    return true;
}

// nlohmann::json looks for a function of this name when converting to a type. It has no return
// value to report bad input with, so it throws.
void from_json(const nlohmann::json& j, Color& c) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        const std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) throw std::runtime_error("colour must be #rrggbb(aa)");
        // Reads two hex digits and scales 0 to 255 down to 0 to 1: "#ff8000" gives 1, 128 / 255 or
        // about 0.502, and 0, with alpha 1.
        auto byte = [&](std::size_t at) {
            return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
        };
        c = Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return;
    }
    if (!j.is_array() || j.size() < 3) throw std::runtime_error("colour must be [r, g, b(, a)]");
    // Numbers in a list are already on the 0 to 1 scale and are not clamped; alpha is 1 when left
    // out.
    c = Color{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
              j.size() > 3 ? j[3].get<float>() : 1.0f};
}

void from_json(const nlohmann::json& j, Rect& r) {
    // Exactly four numbers are needed; unlike for a colour or a vector, extra ones are refused.
    if (!j.is_array() || j.size() != 4) throw std::runtime_error("rectangle must be [x, y, w, h]");
    r = Rect{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

// ---------------------------------------------------------------------------
// FieldReader
// ---------------------------------------------------------------------------

void FieldReader::error(std::string_view key, std::string_view what) const {
    loader_.field_error(owner_, key, what, scope_);
}

// An absent or null key means no reference, and `set` is then not called. For a name that is not
// found, `set` is called with null after the error is logged, so it has to accept null.
void FieldReader::defer_object(std::string_view key, std::function<void(GameObject*)> set) {
    auto it = fields_.find(key);
    if (it == fields_.end() || it->is_null()) return;
    if (!it->is_string()) {
        error(key, "expected an object name");
        return;
    }
    SceneFileLoader* loader = &loader_;
    GameObject* owner = &owner_;
    // The reader is gone by the time the queue runs, so the name, key and scope are copied. Loader
    // and owner are held as plain pointers and must still exist then.
    loader_.defer([loader, owner, name = it->get<std::string>(), key = std::string(key),
                   set = std::move(set), scope = scope_] {
        GameObject* o = loader->object_named(name, scope);
        if (!o) loader->field_error(*owner, key, "no object called \"" + name + "\"", scope);
        set(o);
    });
}

void FieldReader::ref(std::string_view key, Ref<GameObject>& out) {
    // `out` is captured by reference and written later, so it must keep its address until the
    // queue has run: a component's member will do, a local variable will not.
    defer_object(key, [&out](GameObject* o) {
        // A failed lookup keeps the earlier value.
        if (o) out = o;
    });
}

void FieldReader::refs(std::string_view key, std::vector<Ref<GameObject>>& out) {
    auto it = fields_.find(key);
    if (it == fields_.end()) return;
    if (!it->is_array()) {
        error(key, "expected a list of object names");
        return;
    }
    // Sized once, before anything is queued: the functions below write out[i], so the vector must
    // not shrink until they have run. Skipped entries stay empty and the others keep their index.
    out.assign(it->size(), Ref<GameObject>());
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
            if (GameObject* o = loader->object_named(name, scope))
                out[i] = o;
            else
                loader->field_error(*owner, key, "no object called \"" + name + "\"", scope);
        });
    }
}

// ---------------------------------------------------------------------------
// ComponentTypes
// ---------------------------------------------------------------------------

Component* ComponentTypes::create(std::string_view name, GameObject& o, FieldReader& r) const {
    // Null means an unknown type; the caller carries on with the object's next component.
    auto it = factories_.find(std::string(name));
    if (it == factories_.end()) {
        o.game().log().errorf("Unknown component type \"{}\" on \"{}\"", name, o.name());
        return nullptr;
    }
    return &it->second(o, r);
}

// ---------------------------------------------------------------------------
// SceneFileLoader
// ---------------------------------------------------------------------------

void SceneFileLoader::field_error(const GameObject& owner, std::string_view key,
                                  std::string_view what, int scope) const {
    // A field of an object that came from a prefab names the prefab file too.
    const std::string& file = scope > 0 && scope < static_cast<int>(scopes_.size())
                                  ? scopes_[static_cast<std::size_t>(scope)].file
                                  : source_;
    // Scope 0 and any index out of range use the scene file's name, so a prefab is mentioned only
    // for objects that came from one.
    if (file == source_)
        game_.log().errorf("Scene file {}: object \"{}\", field \"{}\": {}", source_, owner.name(),
                           key, what);
    else
        game_.log().errorf("Scene file {} (prefab {}): object \"{}\", field \"{}\": {}", source_,
                           file, owner.name(), key, what);
}

bool SceneFileLoader::load_file(const std::string& file) {
    std::filesystem::path path(file);
    // Only the path that is opened gets the asset folder put in front; messages and source_ keep
    // the name as the caller gave it.
    if (path.is_relative()) path = game_.asset_dir() / path;
    std::ifstream in(path);
    if (!in) {
        game_.log().errorf("Scene file {} could not be opened", file);
        return false;
    }
    std::string error;
    const std::optional<nlohmann::json> doc = parse_json(in, error);
    if (!doc) {
        game_.log().errorf("Scene file {} is not valid JSON ({}); nothing was built from it", file,
                           error);
        return false;
    }
    return load(*doc, file);
}

bool SceneFileLoader::load(const nlohmann::json& doc, std::string_view source_name) {
    source_ = std::string(source_name);
    // A document that is not an object yields end() as well, so one test covers both failures.
    const auto it = doc.is_object() ? doc.find("objects") : doc.end();
    if (it == doc.end() || !it->is_array()) {
        game_.log().errorf("Scene file {} has no \"objects\" list", source_);
        return false;
    }
    // Scope 0 stands for the scene file and must exist before the first build_object() call, which
    // indexes the list with it.
    if (scopes_.empty()) scopes_.emplace_back();
    scopes_[0].file = source_;
    for (const auto& j : *it) build_object(j, nullptr, 0, 0);
    // References are set once every object exists, in file order.
    for (auto& fn : deferred_) {
        // Caught one by one, so a failing reference neither stops the later ones nor keeps the
        // queue from being cleared.
        try {
            fn();
        } catch (const std::exception& e) {
            game_.log().errorf("Scene file {}: a reference could not be set: {}", source_,
                               e.what());
        }
    }
    deferred_.clear();
    return true;
}

GameObject* SceneFileLoader::object_named(std::string_view name, int scope) const {
    // An index out of range is treated as the scene's scope. With no scopes at all it becomes -1,
    // which skips the loop and leaves only the game-wide search.
    if (scope < 0 || scope >= static_cast<int>(scopes_.size())) scope = scopes_.empty() ? -1 : 0;
    const auto slash = name.find('/');
    // Going from the inside out lets two instances of one prefab each find their own parts, even
    // though the names are the same. Within a scope the object built first wins.
    for (int s = scope; s >= 0; s = scopes_[static_cast<std::size_t>(s)].parent) {
        const Scope& sc = scopes_[static_cast<std::size_t>(s)];
        if (slash == std::string_view::npos) {
            for (GameObject* o : sc.built)
                if (o->name() == name) return o;
            continue;
        }
        const std::string_view first = name.substr(0, slash), rest = name.substr(slash + 1);
        if (sc.root) {
            // Inside an instance a path starts at its root, named or not.
            if (GameObject* o = sc.root->find_child(name)) return o;
            // Covers a path that does name the root: with root "Car", "Car/Body/Door" is looked up
            // as "Body/Door" below it.
            if (sc.root->name() == first)
                if (GameObject* o = sc.root->find_child(rest)) return o;
            continue;
        }
        // The scene's scope has no single root, so the first part has to name a parentless object.
        // If the rest is not found below it, the next one of that name is tried.
        for (GameObject* r : sc.built) {
            if (r->parent() == nullptr && r->name() == first)
                if (GameObject* o = r->find_child(rest)) return o;
        }
    }
    // Objects that outlive scene switches (the service object) can be named too.
    return game_.find_any(name);
}

GameObject* SceneFileLoader::build_object(const nlohmann::json& j, GameObject* parent, int depth,
                                          int scope) {
    if (!j.is_object()) {
        game_.log().errorf("Scene file {}: an object entry is not a JSON object", source_);
        return nullptr;
    }
    if (j.contains("prefab")) {
        // An instance: expanded to plain objects (marked "instance_of") and built as such.
        std::vector<std::string> chain{scopes_[static_cast<std::size_t>(scope)].file};
        bool cyclic = false;
        const auto expanded = instance(j, chain, cyclic);
        // The expanded entry takes the place of the original, hence the same parent, depth and
        // scope. If there is no expansion, only this object is left out and its siblings are still
        // built.
        return expanded ? build_object(*expanded, parent, depth, scope) : nullptr;
    }
    std::string name = "Object";
    if (auto n = j.find("name"); n != j.end()) {
        if (n->is_string())
            name = n->get<std::string>();
        else
            game_.log().errorf(
                "Scene file {}: an object's \"name\" is not a text; it is called "
                "\"Object\"",
                source_);
    }
    GameObject& o = game_.create_object(std::move(name), parent);
    if (auto f = j.find("instance_of"); f != j.end() && f->is_string()) {
        // The instance's root and everything below it belong to a new scope, whose parent link
        // lets a lookup go on outside. `scope` is this call's own copy, so siblings built by the
        // caller stay in the outer scope.
        Scope sc;
        sc.file = f->get<std::string>();
        sc.parent = scope;
        sc.root = &o;
        scopes_.push_back(std::move(sc));
        scope = static_cast<int>(scopes_.size()) - 1;
    }
    // Recorded in the enclosing scopes too, so the scene file can name objects inside an instance.
    // An object in an instance within an instance ends up in three lists.
    for (int s = scope; s >= 0; s = scopes_[static_cast<std::size_t>(s)].parent)
        scopes_[static_cast<std::size_t>(s)].built.push_back(&o);
    // A wrongly typed field is reported and skipped; the rest of the object is built.
    auto bad = [&](std::string_view key, std::string_view what) {
        field_error(o, key, what, scope);
    };
    if (auto t = j.find("tag"); t != j.end()) {
        if (t->is_string())
            o.set_tag(t->get<std::string>());
        else
            bad("tag", "expected a text");
    }
    // Shared by position, rotation and scale; read_vec() writes it only on success, so a rejected
    // field never applies leftovers from the one before.
    Vec3 v;
    if (auto p = j.find("position"); p != j.end()) {
        if (detail::read_vec(*p, &v[0], 3))
            o.transform().set_local_position(v);
        else
            bad("position", "expected [x, y, z]");
    }
    if (auto p = j.find("rotation"); p != j.end()) {
        if (detail::read_vec(*p, &v[0], 3))
            o.transform().set_local_euler_angles(v);
        else
            bad("rotation", "expected [x, y, z] in degrees");
    }
    if (auto p = j.find("scale"); p != j.end()) {
        float f = 0;
        // A single number scales evenly, so 2 becomes (2, 2, 2).
        if (detail::finite_float(*p, f))
            o.transform().set_local_scale(Vec3(f));
        else if (detail::read_vec(*p, &v[0], 3))
            o.transform().set_local_scale(v);
        else
            bad("scale", "expected a number or [x, y, z]");
    }
    // Done before the children, so a parent's components exist, and their references are queued,
    // ahead of those of its children.
    if (auto c = j.find("components"); c != j.end()) {
        if (c->is_array())
            build_components(*c, o, scope);
        else
            bad("components", "expected a list");
    }
    if (auto c = j.find("children"); c != j.end()) {
        if (!c->is_array()) {
            bad("children", "expected a list");
        } else if (depth + 1 >= kMaxDepth) {
            // Top-level objects have depth 0, so exactly kMaxDepth levels get built. The limit
            // also bounds the recursion, and this object itself is kept.
            bad("children", "objects are nested deeper than " + std::to_string(kMaxDepth) +
                                " levels; the deeper ones are left out");
        } else {
            for (const auto& cj : *c) build_object(cj, &o, depth + 1, scope);
        }
    }
    // The active flag is applied last so that children inherit it correctly.
    if (auto a = j.find("active"); a != j.end()) {
        if (a->is_boolean())
            o.set_active(a->get<bool>());
        else
            bad("active", "expected true or false");
    }
    return &o;
}

void SceneFileLoader::build_components(const nlohmann::json& list, GameObject& o, int scope) {
    // The file that is named in messages is the prefab's own for objects inside an instance.
    const std::string& file = scopes_[static_cast<std::size_t>(scope)].file;
    for (const auto& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            game_.log().errorf("Scene file {}: object \"{}\" has a component without a type", file,
                               o.name());
            continue;
        }
        const std::string type = cj["type"].get<std::string>();
        // An exception while one component is made or read is logged with its type, and the loop
        // goes on to the next.
        try {
            FieldReader reader(cj, *this, o, scope);
            Component* comp = game_.component_types().create(type, o, reader);
            // comp is null for an unknown type, which create() has already logged.
            if (auto e = cj.find("enabled"); comp && e != cj.end()) {
                if (e->is_boolean())
                    comp->set_enabled(e->get<bool>());
                else
                    field_error(o, "enabled", "expected true or false", scope);
            }
        } catch (const std::exception& e) {
            game_.log().errorf("Scene file {}: object \"{}\", component \"{}\": {}", file, o.name(),
                               type, e.what());
        }
    }
}

}  // namespace mr
