#include "app/desktop/scene_frame.h"

#include <algorithm>

#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"
#include "platform/ui.h"

namespace mr::desktop {

namespace {
glm::vec4 rgba(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

ReferenceRect ref(const Rect& r) {
    return ReferenceRect{r.x, r.y, r.w, r.h};
}

HorizontalAlign align(TextAlign a) {
    switch (a) {
        case TextAlign::left:
            return HorizontalAlign::left;
        case TextAlign::right:
            return HorizontalAlign::right;
        case TextAlign::center:
            break;
    }
    return HorizontalAlign::center;
}

Primitive primitive(MeshKind k) {
    switch (k) {
        case MeshKind::box:
            return Primitive::box;
        case MeshKind::cylinder:
            return Primitive::cylinder;
        case MeshKind::sphere:
            return Primitive::sphere;
        case MeshKind::capsule:
            return Primitive::capsule;
        case MeshKind::plane:
            return Primitive::plane;
        case MeshKind::model:
        case MeshKind::none:
            break;
    }
    return Primitive::model;
}

std::string audio_path(const std::string& clip) {
    return "audio/" + clip + ".wav";
}
}  // namespace

glm::mat4 to_renderer(const glm::mat4& engine_world) {
    // Mirror(z) * engine_world * Mirror(x), written out: the mirrors only flip the signs of
    // the first column and of the third row (the corner where both meet keeps its sign).
    glm::mat4 m = engine_world;
    m[0] = -m[0];
    for (int c = 0; c < 4; ++c) m[c][2] = -m[c][2];
    return m;
}

FrameDescription SceneFrameBuilder::build(Game& game) {
    FrameDescription f;
    build(game, f);
    return f;
}

void SceneFrameBuilder::build(Game& game, FrameDescription& f) {
    // Everything starts afresh; only the lists' storage is kept, so a frame like the last
    // one allocates nothing.
    std::vector<MeshInstance> meshes = std::move(f.meshes);
    std::vector<UiItem> ui = std::move(f.ui);
    ui.clear();
    f = FrameDescription{};
    f.meshes = std::move(meshes);
    f.ui = std::move(ui);
    add_world(game, f);
    add_interface(game, f);
    add_sound(game, f);
}

void SceneFrameBuilder::add_world(Game& game, FrameDescription& f) {
    mr::Camera* cam = nullptr;
    for (mr::Camera* c : game.find_objects_of_type<mr::Camera>()) {
        if (c->enabled() && (!cam || c->depth > cam->depth)) cam = c;
    }
    if (!cam) {
        // No camera: an interface-only screen over a plain background.
        f.clear_colour = {0.12f, 0.14f, 0.2f, 1};
        return;
    }
    f.clear_colour = rgba(cam->background);
    const Transform& t = cam->transform();
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    f.camera.position = {p.x, p.y, -p.z};
    f.camera.rotation = glm::normalize(glm::quat(q.w, -q.x, -q.y, q.z));
    f.camera.vertical_fov_degrees = cam->field_of_view;
    f.camera.near_plane = cam->near_clip;
    f.camera.far_plane = cam->far_clip;

    if (mr::Light* light = game.find_object_of_type<mr::Light>(); light && light->enabled()) {
        const Vec3 d = light->transform().forward();
        f.lighting.sun.direction = {d.x, d.y, -d.z};
        f.lighting.sun.colour = {light->color.r, light->color.g, light->color.b};
        f.lighting.sun.intensity = light->intensity;
        f.lighting.ambient = {light->ambient.r, light->ambient.g, light->ambient.b};
    }

    // The game's registry of meshes, with each object's cached world matrix: the cost
    // follows the meshes, not the objects of the scene.
    std::size_t n = 0;
    game.for_each_of_type<MeshRenderer>([&](MeshRenderer* m) {
        if (!m->enabled() || m->mesh == MeshKind::none) return;
        if (n == f.meshes.size()) f.meshes.emplace_back();
        MeshInstance& mi = f.meshes[n++];
        mi.primitive = primitive(m->mesh);
        mi.model = m->model;
        mi.fallback_model = m->fallback_model;
        mi.world = to_renderer(m->transform().local_to_world());
        // The model's axes are the object's mirrored in X (to_renderer): a turn about Y or
        // Z changes its sense, one about X keeps it, and an offset flips its X.
        mi.node_poses.resize(m->node_poses.size());
        for (std::size_t i = 0; i < m->node_poses.size(); ++i) {
            const mr::NodePose& from = m->node_poses[i];
            NodePose& to = mi.node_poses[i];
            to.node = from.node;
            to.rotation =
                glm::quat(from.rotation.w, from.rotation.x, -from.rotation.y, -from.rotation.z);
            to.offset = {-from.offset.x, from.offset.y, from.offset.z};
        }
        std::string texture = std::move(mi.material.texture);  // keeps its storage
        mi.material = Material{};
        texture.assign(m->texture);
        mi.material.texture = std::move(texture);
        mi.material.second_texture.assign(m->second_texture);
        mi.material.base_colour = rgba(m->color);
        mi.material.paint = rgba(m->paint);
        mi.material.casts_shadow = m->cast_shadows;
    });
    f.meshes.resize(n);
}

void SceneFrameBuilder::add_interface(Game& game, FrameDescription& f) {
    const Ui& ui = game.ui();
    for (UiElement* e : ui.canvas_elements()) {
        const Rect r = e->screen_rect();
        if (auto* img = dynamic_cast<Image*>(e)) {
            UiQuad quad;
            quad.rect = ref(r);
            quad.colour = rgba(img->color);
            // A button that cannot be pressed is drawn dimmed.
            if (auto* b = img->game_object().get_component<Button>(); b && !b->interactable)
                quad.colour *= glm::vec4(0.6f, 0.6f, 0.6f, 0.7f);
            // A pedal or button held down is drawn pressed in.
            if (img->held) quad.colour *= glm::vec4(0.65f, 0.65f, 0.65f, 1.0f);
            quad.texture = img->picture;
            quad.fill = std::clamp(img->fill, 0.0f, 1.0f);
            // The engine turns counter-clockwise; the frame counts clockwise on screen.
            quad.rotation_degrees = -img->screen_rotation();
            f.ui.emplace_back(quad);
        } else if (auto* label = dynamic_cast<Label*>(e)) {
            TextItem text;
            text.text = label->text;
            text.font_size = static_cast<float>(label->font_size);
            text.rect = ref(r);
            text.align = align(label->align);
            text.colour = rgba(label->color);
            text.bold = label->bold;
            text.fit = true;
            text.min_font_size = static_cast<float>(label->fit_floor());
            text.wrap = label->wrap;
            f.ui.emplace_back(text);
        } else if (auto* d = dynamic_cast<Dropdown*>(e)) {
            UiQuad box;
            box.rect = ref(r);
            box.colour = rgba(d->color);
            f.ui.emplace_back(box);
            if (!d->caption) {
                TextItem text;
                text.text = d->shown_text();
                text.font_size = r.h * 0.6f;
                text.rect = ref(r);
                text.colour = {0.1f, 0.1f, 0.1f, 1};
                f.ui.emplace_back(text);
            }
        }
    }
    // Open drop-down lists lie over the canvases.
    for (UiElement* e : ui.canvas_elements()) {
        auto* d = dynamic_cast<Dropdown*>(e);
        if (!d || !d->expanded) continue;
        for (int i = 0; i < static_cast<int>(d->options.size()); ++i) {
            const Rect r = d->option_rect(i);
            UiQuad row;
            row.rect = ref(r);
            row.colour = i == d->value() ? glm::vec4(0.85f, 0.9f, 1, 1) : glm::vec4(1, 1, 1, 1);
            f.ui.emplace_back(row);
            TextItem text;
            text.text = d->options[static_cast<std::size_t>(i)];
            text.font_size = r.h * 0.6f;
            text.rect = ref(r);
            text.colour = {0.1f, 0.1f, 0.1f, 1};
            f.ui.emplace_back(text);
        }
    }
    // Pixel insets are window pixels already (the game sizes its GUI textures to the
    // screen itself), so they are copied as they are.
    for (mr::ScreenTexture* t : ui.screen_textures()) {
        desktop::ScreenTexture st;
        st.x = t->pixel_inset.x;
        st.y = t->pixel_inset.y;
        st.width = t->pixel_inset.w;
        st.height = t->pixel_inset.h;
        st.texture = t->picture;
        st.colour = rgba(t->color);
        f.ui.emplace_back(st);
    }
    const Vec2 screen = ui.screen_size();
    for (mr::ScreenText* t : ui.screen_texts()) {
        TextItem text;
        text.text = t->text;
        text.font_size = static_cast<float>(t->font_size);
        const Vec2 px{t->viewport_position.x * screen.x + t->pixel_offset.x,
                      (1.0f - t->viewport_position.y) * screen.y - t->pixel_offset.y};
        const Vec2 at = ui.screen_to_reference(px);
        // A legacy text has no box of its own: it is centred on its place, two font sizes
        // high for each of its lines.
        const auto lines = static_cast<float>(1 + std::count(t->text.begin(), t->text.end(), '\n'));
        text.rect = ReferenceRect{at.x - t->box_width / 2, at.y - text.font_size * lines,
                                  t->box_width, text.font_size * 2 * lines};
        // Too wide a line is drawn smaller, down to 3/5 of its size.
        text.fit = true;
        text.min_font_size = std::max(12.0f, text.font_size * 0.6f);
        text.align = align(t->align);
        text.colour = rgba(t->color);
        f.ui.emplace_back(text);
    }
    for (const GuiLabel& g : ui.gui_labels()) {
        TextItem text;
        text.text = g.text;
        text.font_size = static_cast<float>(g.font_size);
        const Vec2 a = ui.screen_to_reference({g.rect.x, g.rect.y});
        const Vec2 b = ui.screen_to_reference({g.rect.x + g.rect.w, g.rect.y + g.rect.h});
        text.rect = ReferenceRect{a.x, a.y, b.x - a.x, b.y - a.y};
        text.align = HorizontalAlign::left;
        text.colour = rgba(g.color);
        f.ui.emplace_back(text);
    }
}

void SceneFrameBuilder::add_sound(Game& game, FrameDescription& f) {
    std::unordered_map<std::uint64_t, std::uint64_t> present;  // source -> last serial heard
    for (AudioSource* s : game.find_objects_of_type<AudioSource>()) {
        const std::uint64_t source =
            (static_cast<std::uint64_t>(s->id().index) << 32) | s->id().generation;
        if (s->enabled() && !s->mute && !s->clip.empty() && s->is_playing()) {
            SoundVoice v;
            // A fresh play() is a fresh voice, so it starts from the beginning.
            v.id = source * 1315423911u + s->play_serial();
            v.clip = audio_path(s->clip);
            v.volume = s->volume;
            v.pitch = s->pitch;
            v.loop = s->loop;
            f.sound.voices.push_back(std::move(v));
        }
        const auto& shots = s->one_shots();
        auto known = one_shots_seen_.find(source);
        std::uint64_t seen = 0;
        if (known != one_shots_seen_.end()) {
            seen = known->second;
        } else {
            // A source seen for the first time: only what it started since the previous
            // build is new (nothing, on the first build, after a script ran undrawn).
            for (const auto& shot : shots) {
                if (!built_ || shot.started < last_build_time_) seen = shot.serial;
            }
        }
        for (const auto& shot : shots) {
            if (shot.serial <= seen) continue;
            seen = shot.serial;
            if (s->enabled() && !s->mute)
                f.sound.one_shots.push_back(
                    desktop::OneShot{audio_path(shot.clip), shot.volume, 1.0f});
        }
        present[source] = seen;
    }
    // Sources that are gone (or on inactive objects) are forgotten; one coming back is a
    // first sight again.
    one_shots_seen_ = std::move(present);
    built_ = true;
    last_build_time_ = game.time().unscaled_time();
}

}  // namespace mr::desktop
