// Prefab instancing for scene files: an entry naming a prefab is expanded, on the JSON,
// into the prefab's objects with the entry's changes applied; SceneFileLoader then
// builds the result like any other object. The format is described in component_types.h.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/asset_path.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/json_file.h"

namespace mr {

using nlohmann::json;

// ---------------------------------------------------------------------------
// PrefabCache
// ---------------------------------------------------------------------------

const json* PrefabCache::find(const std::string& file) const {
    const auto it = roots_.find(file);
    return it == roots_.end() ? nullptr : it->second.get();
}

void PrefabCache::put(const std::string& file, json root) {
    // The tree sits on the heap behind its map entry, so pointers handed out by find stay good
    // while other files are added.
    roots_[file] = std::make_shared<const json>(std::move(root));
}

// ---------------------------------------------------------------------------
// paths inside a prefab
// ---------------------------------------------------------------------------

namespace {

constexpr int kMaxExpandDepth = 64;  // as deep as objects may nest

// A text field of a JSON object, or `fallback` when it is missing or not a text.
std::string text_of(const json& j, const char* key, std::string fallback = {}) {
    if (!j.is_object()) return fallback;
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Empty segments are dropped, so "a//b/" gives "a" and "b". An empty path gives no segments, which
// walk takes as the root itself.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) out.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

// The component of `object` named by a segment "Type" or "Type[k]"; null when none.
json* component_of(json& object, const std::string& segment) {
    std::string type = segment;
    std::size_t index = 0;
    if (const auto open = segment.find('['); open != std::string::npos && segment.back() == ']') {
        type = segment.substr(0, open);
        try {
            index = std::stoul(segment.substr(open + 1, segment.size() - open - 2));
        } catch (const std::exception&) {
            // An index that is not a number, or is too large, counts as no such component.
            return nullptr;
        }
    }
    auto it = object.find("components");
    if (it == object.end() || !it->is_array()) return nullptr;
    for (auto& c : *it) {
        // The index counts down only on components of the right type, because the && stops earlier
        // for others. "BoxCollider[1]" skips the first box and returns the second; without
        // brackets the first match is returned.
        if (c.is_object() && text_of(c, "type") == type && index-- == 0) return &c;
    }
    return nullptr;
}

// Returns the first child of that name; later children with the same name cannot be reached by a
// path. Neither can unnamed ones, since split_path yields no empty segments.
json* child_of(json& object, const std::string& name) {
    auto it = object.find("children");
    if (it == object.end() || !it->is_array()) return nullptr;
    for (auto& c : *it) {
        if (c.is_object() && text_of(c, "name") == name) return &c;
    }
    return nullptr;
}

// Where a path leads: an object, or a component of it with a field path inside it.
struct Target {
    // Set by walk to the deepest object reached, at least the root; component stays null unless
    // the path named one.
    json* object = nullptr;
    json* component = nullptr;
    std::string component_name;
    std::vector<std::string> rest;  // segments after the object or component
};

// Follows the segments down from the root and stops at a component or at the first segment it
// cannot resolve. It reports no failure itself: callers judge by component and rest.
// "Door/BoxCollider/size" gives the object Door, its box and the rest "size"; if there is no Door,
// the object is the root and the rest is all three segments.
Target walk(json& root, const std::vector<std::string>& segments) {
    Target t;
    t.object = &root;
    std::size_t i = 0;
    for (; i < segments.size(); ++i) {
        // Components are tried before children, so a component hides a child whose name equals its
        // type.
        if (json* c = component_of(*t.object, segments[i])) {
            t.component = c;
            t.component_name = segments[i];
            ++i;
            break;
        }
        json* child = child_of(*t.object, segments[i]);
        if (!child) break;
        t.object = child;
    }
    t.rest.assign(segments.begin() + static_cast<std::ptrdiff_t>(i), segments.end());
    return t;
}

// The fields an override may set directly on an object; anything else must go through a component.
bool object_key(std::string_view key) {
    return key == "position" || key == "rotation" || key == "scale" || key == "active" ||
           key == "tag" || key == "name";
}

}  // namespace

// ---------------------------------------------------------------------------
// expansion
// ---------------------------------------------------------------------------

std::string SceneFileLoader::where(const std::vector<std::string>& chain) const {
    // Joins the files being expanded, outermost first, as in "scene.json -> bus.json", so that a
    // message shows how the prefab was reached.
    std::string s;
    for (const auto& f : chain) s += (s.empty() ? "" : " -> ") + f;
    return s;
}

// Returns the fully expanded root of a prefab file, or null after logging why not. The result
// belongs to the cache or to owned_, so callers copy it before changing it. The cyclic flag is
// raised when a cycle was cut anywhere below, and is otherwise left as it was.
const json* SceneFileLoader::prefab_root(const std::string& file, std::vector<std::string>& chain,
                                         bool& cyclic) {
    PrefabCache& cache = game_.shared<PrefabCache>();
    // Only complete expansions are stored, so a cache hit needs no cycle report.
    if (const json* root = cache.find(file)) return root;
    // Prefab names come from scene data: they never reach files outside the assets.
    std::string refused;
    const std::optional<std::filesystem::path> path = asset_file(game_.asset_dir(), file, refused);
    if (!path) {
        game_.log().errorf("Scene file {}: the prefab {} is refused: {}; its instance is left out",
                           where(chain), file, refused);
        return nullptr;
    }
    std::ifstream in(*path);
    if (!in) {
        game_.log().errorf(
            "Scene file {}: the prefab {} could not be opened; its instance is left out",
            where(chain), file);
        return nullptr;
    }
    cache.count_read();
    std::string error;
    json doc = parse_json(in, error).value_or(json());
    if (!error.empty()) {
        game_.log().errorf(
            "Scene file {}: the prefab {} is not valid JSON ({}); its instance is left out",
            where(chain), file, error);
        return nullptr;
    }
    // A document that is not an object yields end() here, so one test below covers both that case
    // and a missing list.
    const auto objects = doc.is_object() ? doc.find("objects") : doc.end();
    if (objects == doc.end() || !objects->is_array() || objects->empty() ||
        !(*objects)[0].is_object()) {
        game_.log().errorf(
            "Scene file {}: the prefab {} is not a scene file with a root object; its instance "
            "is left out",
            where(chain), file);
        return nullptr;
    }
    if (objects->size() > 1)
        game_.log().errorf(
            "Scene file {}: the prefab {} has {} root objects; only the first is the prefab",
            where(chain), file, objects->size());
    json root = std::move((*objects)[0]);
    // The file joins the chain before its content is expanded, so a reference back to it from
    // inside is found as a cycle. Both ways out below take it off again.
    chain.push_back(file);
    // A separate flag, because the caller's may already be set by a sibling; using that one would
    // keep a complete prefab out of the cache.
    bool inner_cycle = false;
    if (root.contains("prefab")) {
        // A prefab may itself be an instance of another prefab, with changes.
        auto expanded = instance(root, chain, inner_cycle);
        if (!expanded) {
            chain.pop_back();
            cyclic |= inner_cycle;
            return nullptr;
        }
        root = std::move(*expanded);
    } else {
        // Needed only for a plain root: an instance comes back with its base's children and its
        // own added ones already expanded.
        expand_children(root, chain, inner_cycle, 1);
    }
    chain.pop_back();
    cyclic |= inner_cycle;
    // An expansion cut short by a cycle depends on where it was reached from: not kept.
    if (inner_cycle) {
        // With A holding B and B holding A, the B reached through A lacks its A, which would be
        // wrong for a scene that starts from B. Each tree has its own allocation, so earlier
        // pointers survive the vector growing.
        owned_.push_back(std::make_unique<json>(std::move(root)));
        return owned_.back().get();
    }
    cache.put(file, std::move(root));
    return cache.find(file);
}

// Rebuilds the children list in place, replacing each prefab entry by its expanded objects and
// descending into plain children. Depth counts nesting within one file and starts again at 1 in
// each prefab; at the limit the remaining levels are left as they are.
void SceneFileLoader::expand_children(json& object, std::vector<std::string>& chain, bool& cyclic,
                                      int depth) {
    auto it = object.find("children");
    if (it == object.end() || !it->is_array() || depth >= kMaxExpandDepth) return;
    json kept = json::array();
    for (auto& child : *it) {
        if (child.is_object() && child.contains("prefab")) {
            // An instance that fails is dropped from the list, while its siblings are still
            // expanded.
            if (auto expanded = instance(child, chain, cyclic))
                kept.push_back(std::move(*expanded));
        } else {
            if (child.is_object()) expand_children(child, chain, cyclic, depth + 1);
            kept.push_back(std::move(child));
        }
    }
    *it = std::move(kept);
}

// Turns an entry into a standalone object: it finds the prefab's root through prefab_root, copies
// it and applies the entry's changes. The entry must have a "prefab" key, which callers check
// first; a value that is not a text or is empty is reported here.
std::optional<json> SceneFileLoader::instance(const json& entry, std::vector<std::string>& chain,
                                              bool& cyclic) {
    const auto p = entry.find("prefab");
    const std::string label = text_of(entry, "name", "an instance");
    if (!p->is_string() || p->get<std::string>().empty()) {
        game_.log().errorf("Scene file {}: \"{}\" names no prefab file; it is left out",
                           where(chain), label);
        return std::nullopt;
    }
    // One spelling per file ("prefabs/./bus.json" is "prefabs/bus.json"): for the cache and
    // for finding cycles.
    const std::string file =
        std::filesystem::path(p->get<std::string>()).lexically_normal().generic_string();
    if (std::find(chain.begin(), chain.end(), file) != chain.end()) {
        game_.log().errorf("Scene file {}: prefab cycle {} -> {}; the instance \"{}\" is left out",
                           where(chain), where(chain), file, label);
        cyclic = true;
        return std::nullopt;
    }
    const json* base = prefab_root(file, chain, cyclic);
    if (!base) return std::nullopt;
    // A copy, because the base may be shared by other instances of the same file.
    json root = *base;
    // The entry's changes are written in the file around the instance: what they add is
    // expanded as part of that file.
    root["instance_of"] = file;
    apply_changes(root, entry, chain, cyclic);
    return root;
}

// The order matters: the root's own fields, then removals, then additions, then overrides. A
// component can thus be removed and another of its type added in its place, and overrides can
// reach what was just added. A faulty change is logged and skipped, and the others still apply.
void SceneFileLoader::apply_changes(json& root, const json& entry, std::vector<std::string>& chain,
                                    bool& cyclic) {
    const std::string label = text_of(entry, "name", text_of(root, "name", "Object"));
    const std::string file = text_of(root, "instance_of");
    auto bad = [&](std::string_view what) {
        game_.log().errorf("Scene file {}: instance \"{}\" of {}: {}", where(chain), label, file,
                           what);
    };
    // Values are replaced whole, not merged. Renaming the root here does not disturb the paths
    // below, since a path starts beneath the root and does not name it.
    for (const char* key : {"name", "tag", "active", "position", "rotation", "scale"}) {
        if (auto it = entry.find(key); it != entry.end()) root[key] = *it;
    }
    root["instance_of"] = file;
    // Added to the root: components and children given on the entry itself.
    auto add_to = [&](json& object, const json& what) {
        if (auto c = what.find("components"); c != what.end()) {
            if (!c->is_array()) {
                bad("\"components\" must be a list");
            } else {
                // A missing key is created as null, which the next line turns into an empty list.
                json& list = object["components"];
                if (!list.is_array()) list = json::array();
                for (const auto& x : *c) list.push_back(x);
            }
        }
        if (auto c = what.find("children"); c != what.end()) {
            if (!c->is_array()) {
                bad("\"children\" must be a list");
            } else {
                // expand_children works on an object's "children" list, so the new ones are
                // wrapped in a temporary object. Expanding them apart also avoids walking the
                // prefab's own children, which are already expanded.
                json added = {{"children", *c}};
                expand_children(added, chain, cyclic, 1);
                json& list = object["children"];
                if (!list.is_array()) list = json::array();
                for (auto& x : added["children"]) list.push_back(std::move(x));
            }
        }
    };
    if (auto r = entry.find("remove"); r != entry.end()) {
        if (!r->is_array()) bad("\"remove\" must be a list of paths");
        for (const auto& path : r->is_array() ? *r : json::array()) {
            if (!path.is_string()) {
                bad("\"remove\" holds a path that is not a text");
                continue;
            }
            auto segments = split_path(path.get<std::string>());
            if (segments.empty()) {
                bad("\"remove\" cannot remove the root");
                continue;
            }
            // The last segment names what to remove and the ones before it lead to its owner:
            // "Door/BoxCollider[1]" removes the second box of Door. Paths are applied one after
            // another, so indices shift: with three boxes, removing [0] and then [1] takes out the
            // first and the third.
            const std::string last = segments.back();
            segments.pop_back();
            Target t = walk(root, segments);
            bool removed = false;
            // The owner must be an object that was found completely; a path leading into a
            // component removes nothing.
            if (!t.component && t.rest.empty()) {
                for (const char* list : {"components", "children"}) {
                    auto it = t.object->find(list);
                    if (removed || it == t.object->end() || !it->is_array()) continue;
                    json* found = std::string_view(list) == "components"
                                      ? component_of(*t.object, last)
                                      : child_of(*t.object, last);
                    // The search gives a pointer but erase needs an iterator, so the element is
                    // found again by its address. The loop must end after the erase, which
                    // invalidates its iterators.
                    for (auto e = it->begin(); found && e != it->end(); ++e) {
                        if (&*e == found) {
                            it->erase(e);
                            removed = true;
                            break;
                        }
                    }
                }
            }
            if (!removed) bad("nothing to remove at \"" + path.get<std::string>() + "\"");
        }
    }
    if (auto a = entry.find("add"); a != entry.end()) {
        if (!a->is_object()) bad("\"add\" must map paths to {\"components\", \"children\"}");
        // A named object rather than a temporary, because items() keeps a reference to what it
        // iterates over.
        static const json none = json::object();
        for (const auto& [path, what] : (a->is_object() ? *a : none).items()) {
            Target t = walk(root, split_path(path));
            // An empty path is accepted and means the root.
            if (t.component || !t.rest.empty() || !what.is_object())
                bad("\"add\" has no object at \"" + path + "\"");
            else
                add_to(*t.object, what);
        }
    }
    add_to(root, entry);
    if (auto o = entry.find("overrides"); o != entry.end()) {
        if (!o->is_object()) bad("\"overrides\" must map paths to values");
        // Every path is found before any is applied, so renaming an object does not hide
        // it from the other paths.
        struct Change {
            json* target;
            std::string key;
            const json* value;
        };
        // Targets point into root and values into entry. Creating missing fields during the search
        // does not move existing ones, but growing or shrinking a components or children list
        // could, so those changes must be finished before this point.
        std::vector<Change> changes;
        static const json none = json::object();
        for (const auto& [path, value] : (o->is_object() ? *o : none).items()) {
            Target t = walk(root, split_path(path));
            if (t.rest.empty()) {
                bad("the override \"" + path + "\" names no field");
                continue;
            }
            if (!t.component) {
                // Exactly one segment may be left over, and it must be an object field. For
                // "Dor/position" with no child Dor two are left, and the message names "Dor".
                if (t.rest.size() == 1 && object_key(t.rest[0]))
                    changes.push_back(Change{t.object, t.rest[0], &value});
                else
                    bad("the override \"" + path + "\" finds no child or component \"" + t.rest[0] +
                        "\"");
                continue;
            }
            // Also refuses paths that go deeper below "type", as only the first segment after the
            // component is looked at.
            if (t.rest[0] == "type") {
                bad("the override \"" + path + "\" cannot change a component's type");
                continue;
            }
            // Deeper segments reach into a field that is an object (a tuning's "mass").
            json* field = t.component;
            // Stops one segment early, as the last one is the key to set. For a rest of "tuning"
            // and "mass" it steps into "tuning" and leaves "mass" as the key. Missing or null
            // fields on the way become objects, while a number, text or list ends the walk with
            // null.
            for (std::size_t i = 0; field && i + 1 < t.rest.size(); ++i) {
                json& next = (*field)[t.rest[i]];
                if (next.is_null()) next = json::object();
                field = next.is_object() ? &next : nullptr;
            }
            if (!field)
                bad("the override \"" + path + "\" goes into a field that is not an object");
            else
                changes.push_back(Change{field, t.rest.back(), &value});
        }
        // Adds the key when it is missing and otherwise replaces its whole value; a field name the
        // component did not have before is not reported here.
        for (const Change& c : changes) (*c.target)[c.key] = *c.value;
    }
}

}  // namespace mr
