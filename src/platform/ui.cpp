/*
 * Lays out interface elements in the 1280 x 800 reference space, finds what the pointer is over,
 * and turns a press and its release into clicks, list choices and component calls. Positions are
 * worked out from the transforms on each query, so nothing here needs refreshing after a move. The
 * element and texture lists come in draw order, and hit testing walks them backwards so that the
 * topmost wins. The pointer-down step stores the object and list entry it hit; the release step
 * compares them with its own hit before it acts, then both are cleared.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "platform/game.h"
#include "platform/log.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"

namespace mr {

namespace {
constexpr float kRefW = 1280.0f;
constexpr float kRefH = 800.0f;

// Adds up local positions, scales and turns (about the screen's normal, degrees
// counter-clockwise) from `o` to its canvas: a turned panel carries its children round.
void canvas_pose(const GameObject& o, Vec2& pos, Vec2& scale, float& turn) {
    pos = {0, 0};
    scale = {1, 1};
    turn = 0;
    for (const GameObject* g = &o; g; g = g->parent()) {
        // The canvas's own position, scale and turn are left out: the sums are relative to it.
        if (g->get_component<Canvas>()) break;
        const Vec3& lp = g->transform().local_position();
        const Vec3& ls = g->transform().local_scale();
        const float z = euler_from_quat(g->transform().local_rotation()).z;
        const float a = glm::radians(z), c = std::cos(a), s = std::sin(a);
        // The sum so far is in this object's space, so it is scaled, then turned, then shifted by
        // the object's own position. A child at (10, 0) under a parent at (100, 0) with scale 2
        // and a turn of 90 degrees ends at (100, 20). Another order would give another place.
        const Vec2 p = pos * Vec2(ls.x, ls.y);
        pos = Vec2(p.x * c - p.y * s, p.x * s + p.y * c) + Vec2(lp.x, lp.y);
        scale *= Vec2(ls.x, ls.y);
        turn += z;
    }
    // fmod leaves a value strictly between -360 and 360, so one correction is enough: 270 becomes
    // -90, and 540 becomes 180.
    turn = std::fmod(turn, 360.0f);
    if (turn > 180.0f) turn -= 360.0f;
    if (turn < -180.0f) turn += 360.0f;
}

// Adds the elements of `o` and its children, leaving out canvases inside (each canvas
// lists its own elements).
void collect(const GameObject& o, std::vector<UiElement*>& out) {
    if (!o.active_in_hierarchy() || o.get_component<Canvas>()) return;
    for (const auto& c : o.components()) {
        if (auto* e = dynamic_cast<UiElement*>(c.get()); e && e->enabled() && !e->destroy_pending())
            out.push_back(e);
    }
    // Children follow their parent in the list, so they draw over it and are hit before it.
    for (const GameObject* child : o.children()) collect(*child, out);
}

// A canvas shows while it and every canvas above it are enabled.
bool canvas_shown(const Canvas& c) {
    // Starts at the canvas's own object, so its own enabled flag counts too.
    for (const GameObject* g = &c.game_object(); g; g = g->parent()) {
        for (const Canvas* above : g->get_components<Canvas>())
            if (!above->enabled()) return false;
    }
    return true;
}

// A scene object catches the pointer when one of its components handles it; one that does
// not (the ground, the bus) lets a press through, so a drag over it turns the orbit view.
bool clickable(const GameObject& o) {
    if (!o.get_component<Collider>()) return false;
    for (const auto& c : o.components())
        if (c->handles_pointer() && !c->destroy_pending()) return true;
    return false;
}

// Screen textures and the scene's clickable objects hear of the pointer themselves.
bool receives_pointer(const GameObject& o) {
    return o.get_component<ScreenTexture>() || clickable(o);
}

bool is_within(const GameObject* o, const GameObject& ancestor) {
    // The object counts as within itself; a null `o` is within nothing.
    for (; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}
}  // namespace

int Label::fit_floor() const {
    const int floor = min_font_size > 0 ? min_font_size : std::max(12, font_size * 3 / 5);
    // Keeps the floor from exceeding the nominal size: size 30 gives 18, but size 10 would give 12
    // and is held at 10.
    return std::min(floor, font_size);
}

Rect UiElement::screen_rect() const {
    Vec2 pos, scale;
    float turn = 0;
    canvas_pose(game_object(), pos, scale, turn);
    const Vec2 s = size * scale;
    // `pos` is the element's centre with y up, so y is flipped and half the size taken off: a 100
    // x 40 element at (0, 0) gets x 590, y 380. A negative scale gives a negative width or height
    // around the same centre, which Rect::normalized() sorts out.
    return Rect{kRefW / 2 + pos.x - s.x / 2, kRefH / 2 - pos.y - s.y / 2, s.x, s.y};
}

float UiElement::screen_rotation() const {
    Vec2 pos, scale;
    float turn = 0;
    canvas_pose(game_object(), pos, scale, turn);
    return turn;
}

// --- Button / Dropdown ------------------------------------------------------------

void Button::click() {
    // A bound operation takes precedence: on_click runs only when `operation` is empty.
    if (!operation.empty()) {
        Component* t = target.get();
        // Without a direct target, the first component of target_object that knows the operation
        // takes the press.
        if (!t && target_object) {
            for (const auto& c : target_object->components()) {
                if (c->has_operation(operation) && !c->destroy_pending()) {
                    t = c.get();
                    break;
                }
            }
        }
        if (!t) {
            log().errorf("Button \"{}\" has no target for \"{}\"", game_object().name(), operation);
            return;
        }
        if (!t->call(operation, argument ? Value(*argument) : Value(game_object().name()))) {
            log().errorf("Button \"{}\": no operation \"{}\" on its target", game_object().name(),
                         operation);
        }
        // Each follow-up is looked up anew, on target_object when there is one, even if `target`
        // handled the first operation. A failure is logged and the remaining ones still run.
        for (const std::string& next : then) {
            Component* n = nullptr;
            if (target_object) {
                for (const auto& c : target_object->components()) {
                    if (c->has_operation(next) && !c->destroy_pending()) {
                        n = c.get();
                        break;
                    }
                }
            } else if (t->has_operation(next)) {
                n = t;
            }
            if (!n || !n->call(next)) {
                log().errorf("Button \"{}\": no operation \"{}\" on its target",
                             game_object().name(), next);
            }
        }
        return;
    }
    if (on_click) on_click();
}

void Dropdown::set_value(int v, bool notify) {
    const int count = static_cast<int>(options.size());
    // The empty list needs its own case, as std::clamp requires its lower bound not to exceed the
    // upper, here -1. With three entries, 7 becomes 2.
    v = count == 0 ? 0 : std::clamp(v, 0, count - 1);
    const bool changed = v != value_;
    value_ = v;
    // Must follow the assignment above, because shown_text() reads value_. The caption is
    // refreshed even when the value is unchanged, so it also picks up edited entries.
    if (Label* l = caption.get()) l->text = shown_text();
    if (notify && changed) {
        if (on_value_changed) on_value_changed(value_);
        if (Component* t = target.get(); t && !operation.empty()) t->call(operation, value_);
    }
}

std::string Dropdown::shown_text() const {
    if (options.empty()) return {};
    // Clamped again because `options` is public and may have shrunk since value_ was set.
    return options[static_cast<std::size_t>(
        std::clamp(value_, 0, static_cast<int>(options.size()) - 1))];
}

Rect Dropdown::option_rect(int i) const {
    // Normalized first, so that the list of a mirrored box still opens downwards. For a box at y
    // 100 with height 40, entry 0 starts at 140 and entry 1 at 180.
    Rect r = screen_rect().normalized();
    r.y += r.h * static_cast<float>(i + 1);
    return r;
}

// --- screen textures ----------------------------------------------------------------

Rect ScreenTexture::screen_rect() const {
    const Vec2 screen = game().ui().screen_size();
    // On a 640 x 400 screen both factors are 2, so an inset of x 10, y 20, 100 x 50 becomes x 20,
    // y 660, 200 x 100.
    const float sx = kRefW / screen.x, sy = kRefH / screen.y;
    // Pixel insets count from the bottom-left; reference rectangles from the top-left.
    return Rect{pixel_inset.x * sx, (screen.y - pixel_inset.y - pixel_inset.h) * sy,
                pixel_inset.w * sx, pixel_inset.h * sy};
}

// --- Ui ---------------------------------------------------------------------------------

std::vector<UiElement*> Ui::canvas_elements() const {
    std::vector<Canvas*> canvases = game_.find_objects_of_type<Canvas>();
    // The stable sort keeps canvases of equal sort_order in the order the search returned them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sort_order < b->sort_order; });
    std::vector<UiElement*> out;
    for (Canvas* c : canvases) {
        if (!canvas_shown(*c)) continue;
        // Starts at the children because collect() turns back at any object that has a canvas,
        // this one included.
        for (const GameObject* child : c->game_object().children()) collect(*child, out);
    }
    return out;
}

std::vector<ScreenTexture*> Ui::screen_textures() const {
    auto all = game_.find_objects_of_type<ScreenTexture>();
    std::erase_if(all, [](ScreenTexture* t) { return !t->enabled(); });
    std::stable_sort(all.begin(), all.end(),
                     [](ScreenTexture* a, ScreenTexture* b) { return a->depth < b->depth; });
    return all;
}

std::vector<ScreenText*> Ui::screen_texts() const {
    auto all = game_.find_objects_of_type<ScreenText>();
    std::erase_if(all, [](ScreenText* t) { return !t->enabled(); });
    std::stable_sort(all.begin(), all.end(),
                     [](ScreenText* a, ScreenText* b) { return a->depth < b->depth; });
    return all;
}

void Ui::gui_label(const Rect& r, std::string text, int font_size, Color color) {
    // Labels pile up until begin_gui_pass() clears them.
    gui_labels_.push_back(GuiLabel{r, std::move(text), font_size, color});
}

Vec2 Ui::screen_size() const {
    return {static_cast<float>(game_.screen_width()), static_cast<float>(game_.screen_height())};
}
Vec2 Ui::reference_to_screen(Vec2 ref) const {
    // Each axis scales on its own: on a 1920 x 1080 screen, (640, 400) becomes (960, 540).
    return ref * screen_size() / Vec2(kRefW, kRefH);
}
Vec2 Ui::screen_to_reference(Vec2 px) const {
    return px * Vec2(kRefW, kRefH) / screen_size();
}

std::optional<Ui::Hit> Ui::hit(Vec2 p) const {
    // Topmost first: screen textures lie over the canvases; open drop-down lists over all.
    const auto elements = canvas_elements();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        auto* d = dynamic_cast<Dropdown*>(*it);
        // Entries lie outside their box's rectangle, so they need this pass of their own; a hit
        // here is the one that carries a drop-down and an entry index.
        if (!d || !d->expanded) continue;
        for (int i = 0; i < static_cast<int>(d->options.size()); ++i) {
            if (d->option_rect(i).contains(p))
                return Hit{&d->game_object(), d->option_rect(i), d, i};
        }
    }
    const auto textures = screen_textures();
    for (auto it = textures.rbegin(); it != textures.rend(); ++it) {
        const Rect r = (*it)->screen_rect();
        if (r.contains(p)) return Hit{&(*it)->game_object(), r};
    }
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        // Labels start with raycast_target off, so a press on a button's caption reaches the
        // button behind it.
        if (!(*it)->raycast_target) continue;
        const Rect r = (*it)->screen_rect();
        // A drop-down's box is reported like any other element, with no drop-down and option -1;
        // release_on() recognises it by its component.
        if (r.contains(p)) return Hit{&(*it)->game_object(), r};
    }
    // Nothing of the interface: the scene's own objects, through the camera.
    if (game_.physics()) {
        if (Camera* cam = Camera::main(game_)) {
            const auto [origin, dir] = cam->reference_to_ray(p);
            auto hit = PhysicsSystem::of(game_).raycast(origin, dir, cam->far_clip, true);
            // The nearest collider stops the ray; it is pressed only if it is clickable.
            if (hit && clickable(hit->collider->game_object()))
                return Hit{&hit->collider->game_object(), Rect{p.x - 1, p.y - 1, 2, 2}};
        }
    }
    return std::nullopt;
}

std::optional<PointerTarget> Ui::hit_test(Vec2 p) const {
    if (auto h = hit(p)) return PointerTarget{h->object, h->rect};
    return std::nullopt;
}

std::optional<PointerTarget> Ui::find_pressable(std::string_view name) const {
    // Names are matched in draw order and the first match wins. A Button is found only if its
    // object also carries an interface element, and one that is not interactable is still
    // returned.
    for (UiElement* e : canvas_elements()) {
        const GameObject& o = e->game_object();
        if (o.name() == name && (o.get_component<Button>() || dynamic_cast<Dropdown*>(e)))
            return PointerTarget{const_cast<GameObject*>(&o), e->screen_rect()};
    }
    for (ScreenTexture* t : screen_textures()) {
        if (t->game_object().name() == name)
            return PointerTarget{&t->game_object(), t->screen_rect()};
    }
    // A clickable object of the scene: named `name`, with a collider and a component that
    // handles the pointer, in front of the camera.
    if (GameObject* o = game_.find(name); o && clickable(*o)) {
        if (Camera* cam = Camera::main(game_)) {
            if (auto at = cam->world_to_reference(o->transform().position())) {
                // An object whose position falls outside the reference screen cannot be aimed at,
                // so it is not returned.
                if (Rect{0, 0, kRefW, kRefH}.contains(*at))
                    return PointerTarget{o, Rect{at->x - 1, at->y - 1, 2, 2}};
            }
        }
    }
    return std::nullopt;
}

namespace {
// The button a press on `o` belongs to: its own or the nearest ancestor's, whether or not
// it can be pressed now (one that cannot swallows the press).
Button* button_for(GameObject* o) {
    for (; o; o = o->parent()) {
        // Tested before the button, so a press inside a nested canvas does not reach a button that
        // contains that canvas.
        if (o->get_component<Canvas>()) return nullptr;
        if (auto* b = o->get_component<Button>()) return b;
    }
    return nullptr;
}

void each_component(GameObject& o, void (Component::*fn)()) {
    // Handlers may add or destroy components, so the loop runs over a copy of references. Each is
    // checked just before its call, which also skips a component that an earlier handler disabled.
    std::vector<Ref<Component>> refs;
    for (const auto& c : o.components()) refs.emplace_back(c.get());
    for (auto& r : refs) {
        if (Component* c = r.get(); c && c->is_active_and_enabled()) (c->*fn)();
    }
}
}  // namespace

void Ui::dispatch_pointer() {
    const Input& in = game_.input();
    // Down is handled before up, so a tap that begins and ends within one frame still counts as a
    // press.
    if (in.pointer_down()) {
        pressed_.reset();
        pressed_option_ = -1;
        // The hit is taken before lists are closed; otherwise a press on an open list's entry
        // would fall through to whatever lies beneath it.
        const auto h = hit(in.pointer_position());
        close_lists(h ? h->object : nullptr);
        if (h) {
            pressed_ = h->object;
            pressed_option_ = h->option;
            // Buttons and drop-downs do nothing yet; they act on release.
            if (receives_pointer(*h->object))
                each_component(*h->object, &Component::on_pointer_down);
        }
    }
    if (in.pointer_up()) {
        release_on(hit(in.pointer_position()));
        pressed_.reset();
        pressed_option_ = -1;
    }
}

void Ui::release_on(const std::optional<Hit>& h) {
    GameObject* down = pressed_.get();
    // Null when the press hit nothing or its object has since gone.
    if (!down) return;
    // Sent wherever the release lands, so a component that reacted to the press learns that it
    // ended.
    if (receives_pointer(*down)) each_component(*down, &Component::on_pointer_up);
    // Pressing entry 1 and releasing over entry 2 selects nothing and leaves the list open.
    if (!h || h->option != pressed_option_) return;
    Button* b = button_for(down);
    if (h->object != down) {
        // Down on one part of a button (say its icon) and up on another: still a press.
        if (b && !h->dropdown && b == button_for(h->object) && b->interactable &&
            b->is_active_and_enabled())
            b->click();
        return;
    }

    if (h->dropdown) {
        Dropdown* d = h->dropdown;
        if (h->option >= 0) {
            // Closed before notifying, so handlers see the list shut. Picking the entry already
            // shown just closes it, as set_value() reports only changes.
            d->expanded = false;
            d->set_value(h->option, true);
        } else {
            d->expanded = !d->expanded;
        }
        return;
    }
    if (auto* d = down->get_component<Dropdown>()) {
        // The press kept this box's own list open, so a second tap on the box closes it here.
        d->expanded = !d->expanded;
        if (d->expanded) close_lists(down);
        return;
    }
    if (receives_pointer(*down)) {
        // Returns afterwards, so a Button on or above such an object is not clicked as well.
        each_component(*down, &Component::on_pointer_up_as_button);
        return;
    }
    if (b && b->interactable && b->is_active_and_enabled()) b->click();
}

void Ui::close_lists(const GameObject* keep) const {
    for (Dropdown* d : game_.find_objects_of_type<Dropdown>()) {
        // `keep` may be a child of the drop-down, such as its caption. When it is null, every open
        // list found is closed.
        if (d->expanded && !is_within(keep, d->game_object())) d->expanded = false;
    }
}

}  // namespace mr
