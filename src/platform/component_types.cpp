#include "platform/component_types.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/game.h"
#include "platform/label_text.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"

namespace mr {

// ---------------------------------------------------------------------------
// JSON conversions
// ---------------------------------------------------------------------------

bool detail::finite_float(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(v);
    return true;
}

bool detail::read_vec(const nlohmann::json& j, float* out, int n) {
    if (!j.is_array() || static_cast<int>(j.size()) < n) return false;
    float v[4];
    for (int i = 0; i < n; ++i) {
        if (!finite_float(j[static_cast<std::size_t>(i)], v[i])) return false;
    }
    std::copy(v, v + n, out);
    return true;
}

void from_json(const nlohmann::json& j, Color& c) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        const std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) throw std::runtime_error("colour must be #rrggbb(aa)");
        auto byte = [&](std::size_t at) {
            return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
        };
        c = Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return;
    }
    if (!j.is_array() || j.size() < 3) throw std::runtime_error("colour must be [r, g, b(, a)]");
    c = Color{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
              j.size() > 3 ? j[3].get<float>() : 1.0f};
}

void from_json(const nlohmann::json& j, Rect& r) {
    if (!j.is_array() || j.size() != 4) throw std::runtime_error("rectangle must be [x, y, w, h]");
    r = Rect{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

// ---------------------------------------------------------------------------
// FieldReader
// ---------------------------------------------------------------------------

void FieldReader::error(std::string_view key, std::string_view what) const {
    loader_.field_error(owner_, key, what);
}

void FieldReader::defer_object(std::string_view key, std::function<void(GameObject*)> set) {
    auto it = fields_.find(key);
    if (it == fields_.end() || it->is_null()) return;
    if (!it->is_string()) {
        error(key, "expected an object name");
        return;
    }
    SceneFileLoader* loader = &loader_;
    GameObject* owner = &owner_;
    loader_.defer([loader, owner, name = it->get<std::string>(), key = std::string(key),
                   set = std::move(set)] {
        GameObject* o = loader->object_named(name);
        if (!o) loader->field_error(*owner, key, "no object called \"" + name + "\"");
        set(o);
    });
}

void FieldReader::ref(std::string_view key, Ref<GameObject>& out) {
    defer_object(key, [&out](GameObject* o) {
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
        loader_.defer(
            [loader, owner, &out, i, name = item.get<std::string>(), key = std::string(key)] {
                if (GameObject* o = loader->object_named(name))
                    out[i] = o;
                else
                    loader->field_error(*owner, key, "no object called \"" + name + "\"");
            });
    }
}

// ---------------------------------------------------------------------------
// ComponentTypes
// ---------------------------------------------------------------------------

Component* ComponentTypes::create(std::string_view name, GameObject& o, FieldReader& r) const {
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
                                  std::string_view what) const {
    game_.log().errorf("Scene file {}: object \"{}\", field \"{}\": {}", source_, owner.name(), key,
                       what);
}

bool SceneFileLoader::load_file(const std::string& file) {
    std::filesystem::path path(file);
    if (path.is_relative()) path = game_.asset_dir() / path;
    std::ifstream in(path);
    if (!in) {
        game_.log().errorf("Scene file {} could not be opened", file);
        return false;
    }
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false, true);
    if (doc.is_discarded()) {
        game_.log().errorf("Scene file {} is not valid JSON; nothing was built from it", file);
        return false;
    }
    return load(doc, file);
}

bool SceneFileLoader::load(const nlohmann::json& doc, std::string_view source_name) {
    source_ = std::string(source_name);
    const auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) {
        game_.log().errorf("Scene file {} has no \"objects\" list", source_);
        return false;
    }
    for (const auto& j : *it) {
        if (GameObject* o = build_object(j, nullptr, 0)) roots_.push_back(o);
    }
    // References are set once every object exists, in file order.
    for (auto& fn : deferred_) {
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

GameObject* SceneFileLoader::object_named(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) {
        const auto slash = name.find('/');
        for (GameObject* r : roots_) {
            if (r->name() == name.substr(0, slash)) {
                if (GameObject* o = r->find_child(name.substr(slash + 1))) return o;
            }
        }
        return nullptr;
    }
    for (GameObject* o : built_) {
        if (o->name() == name) return o;
    }
    // Objects that outlive scene switches (the service object) can be named too.
    return game_.find_any(name);
}

GameObject* SceneFileLoader::build_object(const nlohmann::json& j, GameObject* parent, int depth) {
    if (!j.is_object()) {
        game_.log().errorf("Scene file {}: an object entry is not a JSON object", source_);
        return nullptr;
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
    built_.push_back(&o);
    // A wrongly typed field is reported and skipped; the rest of the object is built.
    auto bad = [&](std::string_view key, std::string_view what) { field_error(o, key, what); };
    if (auto t = j.find("tag"); t != j.end()) {
        if (t->is_string())
            o.set_tag(t->get<std::string>());
        else
            bad("tag", "expected a text");
    }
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
        if (detail::finite_float(*p, f))
            o.transform().set_local_scale(Vec3(f));
        else if (detail::read_vec(*p, &v[0], 3))
            o.transform().set_local_scale(v);
        else
            bad("scale", "expected a number or [x, y, z]");
    }
    if (auto c = j.find("components"); c != j.end()) {
        if (!c->is_array()) bad("components", "expected a list");
        for (const auto& cj : c->is_array() ? *c : nlohmann::json::array()) {
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                game_.log().errorf("Scene file {}: object \"{}\" has a component without a type",
                                   source_, o.name());
                continue;
            }
            const std::string type = cj["type"].get<std::string>();
            try {
                FieldReader reader(cj, *this, o);
                Component* comp = game_.component_types().create(type, o, reader);
                if (auto e = cj.find("enabled"); comp && e != cj.end()) {
                    if (e->is_boolean())
                        comp->set_enabled(e->get<bool>());
                    else
                        bad("enabled", "expected true or false");
                }
            } catch (const std::exception& e) {
                game_.log().errorf("Scene file {}: object \"{}\", component \"{}\": {}", source_,
                                   o.name(), type, e.what());
            }
        }
    }
    if (auto c = j.find("children"); c != j.end()) {
        if (!c->is_array()) {
            bad("children", "expected a list");
        } else if (depth + 1 >= kMaxDepth) {
            bad("children", "objects are nested deeper than " + std::to_string(kMaxDepth) +
                                " levels; the deeper ones are left out");
        } else {
            for (const auto& cj : *c) build_object(cj, &o, depth + 1);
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

// ---------------------------------------------------------------------------
// engine component types
// ---------------------------------------------------------------------------

namespace {
TextAlign read_align(const FieldReader& r, TextAlign fallback) {
    std::string a;
    r.read("align", a);
    if (a == "left") return TextAlign::left;
    if (a == "right") return TextAlign::right;
    if (a == "center") return TextAlign::center;
    return fallback;
}

void read_element(FieldReader& r, UiElement& e) {
    r.read("size", e.size);
    r.read("color", e.color);
    r.read("raycast_target", e.raycast_target);
}

MeshKind read_mesh(const FieldReader& r) {
    std::string m = "box";
    r.read("mesh", m);
    if (m == "box") return MeshKind::box;
    if (m == "cylinder") return MeshKind::cylinder;
    if (m == "sphere") return MeshKind::sphere;
    if (m == "capsule") return MeshKind::capsule;
    if (m == "plane") return MeshKind::plane;
    if (m == "model") return MeshKind::model;
    if (m == "none") return MeshKind::none;
    r.error("mesh", "unknown mesh kind \"" + m + "\"");
    return MeshKind::box;
}
}  // namespace

void register_engine_components(ComponentTypes& types) {
    types.add("Canvas", [](GameObject& o, FieldReader& r) -> Component& {
        auto& c = o.add_component<Canvas>();
        r.read("sort_order", c.sort_order);
        return c;
    });
    types.add("Label", [](GameObject& o, FieldReader& r) -> Component& {
        auto& l = o.add_component<Label>();
        read_element(r, l);
        r.read("text", l.text);
        r.read("font_size", l.font_size);
        r.read("bold", l.bold);
        l.align = read_align(r, l.align);
        read_label_text(r, l);
        return l;
    });
    types.add("Image", [](GameObject& o, FieldReader& r) -> Component& {
        auto& i = o.add_component<Image>();
        read_element(r, i);
        r.read("picture", i.picture);
        r.read("fill", i.fill);
        return i;
    });
    types.add("Button", [](GameObject& o, FieldReader& r) -> Component& {
        auto& b = o.add_component<Button>();
        r.read("interactable", b.interactable);
        r.read("operation", b.operation);
        if (r.has("argument")) {
            std::string a;
            r.read("argument", a);
            b.argument = a;
        }
        // The handler is an operation of a component on the "target" object, found
        // when the button is pressed.
        r.ref("target", b.target_object);
        return b;
    });
    types.add("Dropdown", [](GameObject& o, FieldReader& r) -> Component& {
        auto& d = o.add_component<Dropdown>();
        read_element(r, d);
        r.read("options", d.options);
        r.read("operation", d.operation);
        r.ref("caption", d.caption);
        return d;
    });
    types.add("ScreenTexture", [](GameObject& o, FieldReader& r) -> Component& {
        auto& t = o.add_component<ScreenTexture>();
        r.read("picture", t.picture);
        r.read("pixel_inset", t.pixel_inset);
        r.read("color", t.color);
        r.read("depth", t.depth);
        return t;
    });
    types.add("ScreenText", [](GameObject& o, FieldReader& r) -> Component& {
        auto& t = o.add_component<ScreenText>();
        r.read("text", t.text);
        r.read("viewport_position", t.viewport_position);
        r.read("pixel_offset", t.pixel_offset);
        r.read("font_size", t.font_size);
        r.read("color", t.color);
        r.read("depth", t.depth);
        t.align = read_align(r, t.align);
        return t;
    });
    types.add("AudioSource", [](GameObject& o, FieldReader& r) -> Component& {
        auto& a = o.add_component<AudioSource>();
        r.read("clip", a.clip);
        r.read("loop", a.loop);
        r.read("volume", a.volume);
        r.read("pitch", a.pitch);
        r.read("play_on_awake", a.play_on_awake);
        return a;
    });
    types.add("Animator", [](GameObject& o, FieldReader& r) -> Component& {
        auto& a = o.add_component<Animator>();
        r.read("controller", a.controller);
        r.read("speed", a.speed);
        return a;
    });
    types.add("MeshRenderer", [](GameObject& o, FieldReader& r) -> Component& {
        auto& m = o.add_component<MeshRenderer>();
        m.mesh = read_mesh(r);
        r.read("model", m.model);
        r.read("color", m.color);
        r.read("texture", m.texture);
        r.read("cast_shadows", m.cast_shadows);
        return m;
    });
    types.add("Camera", [](GameObject& o, FieldReader& r) -> Component& {
        auto& c = o.add_component<Camera>();
        r.read("field_of_view", c.field_of_view);
        r.read("near_clip", c.near_clip);
        r.read("far_clip", c.far_clip);
        r.read("depth", c.depth);
        r.read("background", c.background);
        return c;
    });
    auto collider_fields = [](FieldReader& r, Collider& c) {
        r.read("is_trigger", c.is_trigger);
        r.read("center", c.center);
    };
    types.add("BoxCollider", [collider_fields](GameObject& o, FieldReader& r) -> Component& {
        auto& c = o.add_component<BoxCollider>();
        collider_fields(r, c);
        r.read("size", c.size);
        return c;
    });
    types.add("SphereCollider", [collider_fields](GameObject& o, FieldReader& r) -> Component& {
        auto& c = o.add_component<SphereCollider>();
        collider_fields(r, c);
        r.read("radius", c.radius);
        return c;
    });
    types.add("CapsuleCollider", [collider_fields](GameObject& o, FieldReader& r) -> Component& {
        auto& c = o.add_component<CapsuleCollider>();
        collider_fields(r, c);
        r.read("radius", c.radius);
        r.read("height", c.height);
        return c;
    });
    types.add("Rigidbody", [](GameObject& o, FieldReader& r) -> Component& {
        auto& b = o.add_component<Rigidbody>();
        r.read("mass", b.mass);
        r.read("is_kinematic", b.is_kinematic);
        r.read("use_gravity", b.use_gravity);
        r.read("drag", b.drag);
        r.read("angular_drag", b.angular_drag);
        r.read("center_of_mass", b.center_of_mass);
        return b;
    });
    types.add("CharacterController", [](GameObject& o, FieldReader& r) -> Component& {
        auto& c = o.add_component<CharacterController>();
        r.read("radius", c.radius);
        r.read("height", c.height);
        r.read("center", c.center);
        return c;
    });
    types.add("BoxCollider2D", [](GameObject& o, FieldReader& r) -> Component& {
        auto& b = o.add_component<BoxCollider2D>();
        r.read("size", b.size);
        r.read("offset", b.offset);
        return b;
    });
    types.add("Light", [](GameObject& o, FieldReader& r) -> Component& {
        auto& l = o.add_component<Light>();
        r.read("color", l.color);
        r.read("intensity", l.intensity);
        r.read("ambient", l.ambient);
        return l;
    });
}

}  // namespace mr
