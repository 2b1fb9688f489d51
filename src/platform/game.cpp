#include "platform/game.h"

#include <algorithm>

#include "platform/component_types.h"

// Section index
//   construction      subsystems, store and application services
//   objects           create, destroy, look-ups
//   frame             the main loop, in the order of docs/frame_order.md
//   lifecycle         flush points: awake, enable, disable, start
//   destruction       end-of-frame destruction and scene unloading

namespace mr {

// ---------------------------------------------------------------------------
// construction
// ---------------------------------------------------------------------------

Game::Game(GameConfig config)
    : asset_dir_(config.asset_dir),
      log_(config.echo_log),
      scheduler_(time_, objects_, log_),
      scenes_(*this),
      ui_(*this),
      tweens_(*this),
      random_(config.seed),
      audio_clips_(config.asset_dir / "audio", log_),
      component_types_(std::make_unique<ComponentTypes>()),
      screen_w_(config.screen_width),
      screen_h_(config.screen_height) {
    if (config.store) {
        store_ = std::move(config.store);
    } else if (config.data_dir.empty()) {
        store_ = make_memory_store();
    } else {
        store_ = open_store(config.data_dir, log_);
    }
    if (config.app) {
        app_ = std::move(config.app);
    } else {
        app_ = std::make_unique<LocalAppServices>(config.data_dir);
    }
    http_ = std::move(config.http);
    service_url_ = std::move(config.service_url);
    register_engine_components(*component_types_);
}

Game::~Game() {
    // Requests still running are dropped unheard: their callbacks belong to the objects.
    http_.reset();
    // Objects go first, while the subsystems they point into still exist.
    for (auto& o : objects_list_) o->dead_ = true;
    registries_.clear();
    registry_membership_.clear();
    updates_.clear();
    fixed_updates_.clear();
    late_updates_.clear();
    guis_.clear();
    objects_list_.clear();
}

HttpClient& Game::http() {
    if (!http_) http_ = make_curl_http_client();
    return *http_;
}

void Game::set_screen_size(int w, int h) {
    screen_w_ = std::max(1, w);
    screen_h_ = std::max(1, h);
}

// ---------------------------------------------------------------------------
// objects
// ---------------------------------------------------------------------------

GameObject& Game::create_object(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *owned;
    objects_.add(o);
    o.scene_generation_ = scene_generation_;
    o.creation_order_ = ++creation_counter_;
    objects_list_.push_back(std::move(owned));
    if (parent) o.set_parent(parent, false);
    return o;
}

Component& Game::register_component(GameObject& o, std::unique_ptr<Component> c,
                                    std::uint32_t callbacks) {
    Component& ref = *c;
    c->object_ = &o;
    c->callbacks_ = callbacks;
    c->creation_order_ = ++creation_counter_;
    objects_.add(*c);
    o.components_.push_back(std::move(c));
    add_to_registries(ref);
    // One added to an object that is being freed goes with it.
    if (o.dead_) doomed_ids_.push_back(ref.id());
    if (callbacks & kCallsUpdate) updates_.push_back(&ref);
    if (callbacks & kCallsFixedUpdate) fixed_updates_.push_back(&ref);
    if (callbacks & kCallsLateUpdate) late_updates_.push_back(&ref);
    if (callbacks & kCallsGui) guis_.push_back(&ref);
    queue_lifecycle(ref);
    return ref;
}

void Game::mark_destroy(GameObject& o) {
    o.destroy_pending_ = true;
    for (auto& c : o.components_) c->destroy_pending_ = true;
    for (GameObject* child : o.children_) mark_destroy(*child);
}

void Game::destroy(GameObject& o, double delay) {
    if (delay > 0) {
        delayed_destroys_.push_back({time_.time() + delay, &o});
        return;
    }
    if (o.destroy_pending_) return;
    mark_destroy(o);
    destroy_queue_.emplace_back(&o);
}

void Game::destroy(Component& c) {
    if (c.destroy_pending_) return;
    c.destroy_pending_ = true;
    component_destroy_queue_.emplace_back(&c);
}

const std::vector<Component*>& Game::make_registry(std::type_index type,
                                                   bool (*matches)(const Component*)) const {
    auto reg = std::make_unique<TypeRegistry>();
    reg->matches = matches;
    for (const auto& o : objects_list_) {
        for (const auto& c : o->components_) {
            if (!c->dead_ && matches(c.get())) reg->items.push_back(c.get());
        }
    }
    // Which registries each concrete type goes in is worked out again, with this one.
    registry_membership_.clear();
    return registries_.emplace(type, std::move(reg)).first->second->items;
}

void Game::add_to_registries(Component& c) {
    if (registries_.empty()) return;
    auto it = registry_membership_.find(std::type_index(typeid(c)));
    if (it == registry_membership_.end()) {
        std::vector<TypeRegistry*> member_of;
        for (auto& [type, reg] : registries_) {
            if (reg->matches(&c)) member_of.push_back(reg.get());
        }
        it = registry_membership_.emplace(std::type_index(typeid(c)), std::move(member_of)).first;
    }
    // Kept in creation order: by object, then by component. A component added to an older
    // object goes in before those of younger objects.
    auto before = [](const Component* a, const Component* b) {
        const std::uint64_t ao = a->object_->creation_order_, bo = b->object_->creation_order_;
        return ao != bo ? ao < bo : a->creation_order_ < b->creation_order_;
    };
    for (TypeRegistry* reg : it->second) {
        auto& items = reg->items;
        if (items.empty() || before(items.back(), &c))
            items.push_back(&c);
        else
            items.insert(std::upper_bound(items.begin(), items.end(), &c, before), &c);
    }
}

GameObject* Game::find(std::string_view name) const {
    const auto slash = name.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view head = name.substr(0, slash);
        for (const auto& o : objects_list_) {
            if (o->parent() || o->destroy_pending() || !o->active_in_hierarchy() ||
                o->name() != head)
                continue;
            GameObject* found = o->find_child(name.substr(slash + 1));
            if (found && found->active_in_hierarchy()) return found;
        }
        return nullptr;
    }
    for (const auto& o : objects_list_) {
        if (!o->destroy_pending() && o->active_in_hierarchy() && o->name() == name) return o.get();
    }
    return nullptr;
}

GameObject* Game::find_any(std::string_view name) const {
    for (const auto& o : objects_list_) {
        if (!o->destroy_pending() && o->name() == name) return o.get();
    }
    return nullptr;
}

std::vector<GameObject*> Game::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_list_) {
        if (!o->destroy_pending() && o->active_in_hierarchy() && o->tag() == tag)
            out.push_back(o.get());
    }
    return out;
}

GameObject* Game::find_with_tag(std::string_view tag) const {
    for (const auto& o : objects_list_) {
        if (!o->destroy_pending() && o->active_in_hierarchy() && o->tag() == tag) return o.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// frame
// ---------------------------------------------------------------------------

bool Game::boot(std::string_view scene) {
    const bool ok = scene.empty() ? scenes_.load(std::size_t{0}) : scenes_.load(scene);
    if (ok) scenes_.apply_pending();
    return ok;
}

void Game::frame(double unscaled_dt) {
    // 1. Clocks and input edges.
    time_.begin_frame(unscaled_dt);
    log_.set_frame(time_.frame_count());
    input_.begin_frame();

    // 2. Start: components that became ready since the last frame.
    run_starts();
    flush();

    // 2b. Web requests that ended since the last frame: their callbacks run here.
    if (http_) http_->poll();
    flush();

    // 3. Physics steps on the fixed step: fixed_update, step, trigger/collision events.
    run_fixed_steps();

    // 4. Interface events: pointer presses reach buttons and screen textures.
    ui_.dispatch_pointer();
    flush();

    // 5. Per-frame callbacks.
    walk(updates_, &Component::update);
    flush();

    // 6. Delayed calls, then timed sequences (scaled time).
    scheduler_.run_due_calls();
    flush();
    scheduler_.run_sequences();
    flush();

    // 7. Tweens (scaled time).
    tweens_.advance(time_.delta_time());
    flush();

    // 8. Late per-frame callbacks (cameras follow what moved).
    walk(late_updates_, &Component::late_update);
    flush();

    // 9. Interface pass: immediate-mode labels are recorded afresh.
    ui_.begin_gui_pass();
    walk(guis_, &Component::on_gui);
    flush();

    // 10. Destruction requested during the frame.
    run_destroy_queue();
    flush();

    // 11. Scene switch (plain or background load that is ready and allowed).
    scenes_.apply_pending();

    time_.end_frame();
}

void Game::run_fixed_steps() {
    constexpr int kMaxStepsPerFrame = 8;  // a long frame slows the game instead of stalling it
    const float step = time_.fixed_delta_time();
    fixed_accumulator_ += time_.delta_time();
    int steps = 0;
    while (fixed_accumulator_ + 1e-9 >= step && steps < kMaxStepsPerFrame) {
        fixed_accumulator_ -= step;
        ++steps;
        time_.set_in_fixed_step(true);
        time_.advance_fixed_time();
        walk(fixed_updates_, &Component::fixed_update);
        flush();
        if (physics_) physics_->step(step);
        flush();
        time_.set_in_fixed_step(false);
    }
    if (steps == kMaxStepsPerFrame) fixed_accumulator_ = std::min(fixed_accumulator_, double{step});
}

void Game::walk(std::vector<Component*>& list, void (Component::*fn)()) {
    // Components added during the walk are appended and wait for the next frame; none
    // is removed before the end of the frame, so indices stay valid.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->started_ && c->live_ && c->enabled_ && !c->destroy_pending_ &&
            c->object_->active_in_hierarchy_) {
            (c->*fn)();
        }
    }
}

void Game::set_paused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    // What is held when the game pauses is let go; the up edges come with the next frame.
    if (paused) input_.release_all();
    std::vector<Ref<Component>> all;
    for (const auto& o : objects_list_) {
        for (const auto& c : o->components_) all.emplace_back(c.get());
    }
    for (auto& r : all) {
        if (Component* c = r.get(); c && c->live_) c->on_application_pause(paused);
    }
    flush();
}

void Game::notify_quit() {
    if (quit_notified_) return;
    quit_notified_ = true;
    std::vector<Ref<Component>> all;
    for (const auto& o : objects_list_) {
        for (const auto& c : o->components_) all.emplace_back(c.get());
    }
    for (auto& r : all) {
        if (Component* c = r.get(); c && c->awoken_) c->on_application_quit();
    }
}

// ---------------------------------------------------------------------------
// lifecycle
// ---------------------------------------------------------------------------

void Game::queue_lifecycle(Component& c) {
    lifecycle_queue_.emplace_back(&c);
}

void Game::queue_subtree_lifecycle(GameObject& o) {
    for (auto& c : o.components_) lifecycle_queue_.emplace_back(c.get());
    for (GameObject* child : o.children_) queue_subtree_lifecycle(*child);
}

void Game::flush() {
    if (building_scene_) return;
    // Callbacks may queue more work; it is handled in this same flush, in order.
    for (std::size_t i = 0; i < lifecycle_queue_.size(); ++i) {
        Component* c = lifecycle_queue_[i].get();
        if (!c || c->destroy_pending_) continue;
        GameObject& o = *c->object_;
        if (o.active_in_hierarchy_ && !c->awoken_) {
            c->awoken_ = true;
            c->awake();
        }
        const bool should_live =
            c->awoken_ && c->enabled_ && o.active_in_hierarchy_ && !c->destroy_pending_;
        if (should_live && !c->live_) {
            c->live_ = true;
            c->on_enable();
            if (!c->started_) start_queue_.emplace_back(c);
        } else if (!should_live && c->live_) {
            c->live_ = false;
            c->on_disable();
        }
        // Sequences belong to active objects: hiding an object ends them, also those of
        // its disabled components.
        if (!o.active_in_hierarchy_) scheduler_.stop_all(*c);
    }
    lifecycle_queue_.clear();
}

void Game::run_starts() {
    std::vector<Ref<Component>> batch;
    batch.swap(start_queue_);
    for (auto& r : batch) {
        Component* c = r.get();
        if (!c || c->started_ || c->destroy_pending_) continue;
        // One that was disabled again before its first frame is queued anew when enabled.
        if (c->live_ && c->enabled_ && c->object_->active_in_hierarchy_) {
            c->started_ = true;
            c->start();
        }
    }
}

// ---------------------------------------------------------------------------
// destruction
// ---------------------------------------------------------------------------

void Game::notify_destroy(Component& c) {
    if (c.destroy_notified_) return;
    c.destroy_notified_ = true;
    if (c.live_) {
        c.live_ = false;
        c.on_disable();
    }
    if (c.awoken_) c.on_destroy();
}

void Game::notify_destroy(GameObject& o) {
    // Index walk: a callback may add components to its own, dying object.
    for (std::size_t i = 0; i < o.components_.size(); ++i) notify_destroy(*o.components_[i]);
}

void Game::mark_doomed(GameObject& o, std::vector<GameObject*>& doomed) {
    if (o.dead_) return;
    o.dead_ = true;  // "collected"; nothing is freed before the whole batch is told
    o.destroy_pending_ = true;
    // What freeing needs is taken now, while the object is at hand: the ids to release
    // and, for an object whose parent lives on, the parent's list to take it out of.
    doomed_ids_.push_back(o.id());
    for (auto& c : o.components_) {
        c->destroy_pending_ = true;
        doomed_ids_.push_back(c->id());
    }
    if (o.parent_ && !o.parent_->dead_) detach_.push_back(&o);
    doomed.push_back(&o);
}

void Game::on_dying_object_changed(GameObject& o, bool gained_child, bool moved) {
    // A dying object that a callback moves must leave its new parent's list too; one that
    // a callback gives a child takes the child with it.
    if (moved) detach_.push_back(&o);
    if (gained_child) dying_gained_children_ = true;
}

void Game::notify_doomed(std::vector<GameObject*>& doomed) {
    for (std::size_t done = 0;;) {
        for (; done < doomed.size(); ++done) notify_destroy(*doomed[done]);
        // Children made under (or moved to) dying objects by the callbacks go with them.
        // Those the objects had already were collected with them.
        if (!dying_gained_children_) return;
        dying_gained_children_ = false;
        const std::size_t before = doomed.size();
        for (std::size_t i = 0; i < before; ++i) {
            for (GameObject* child : doomed[i]->children_) mark_doomed(*child, doomed);
        }
        if (doomed.size() == before) return;
    }
}

void Game::free_doomed(const std::vector<GameObject*>& doomed) {
    if (!doomed.empty()) compact_lists();
    // Detach, then free: references read as missing before any destructor runs. Each
    // surviving parent's list is filtered once, however many children it loses.
    std::vector<GameObject*> parents;
    for (GameObject* o : detach_) {
        GameObject* p = o->parent_;
        if (!p || p->dead_ || p->losing_children_) continue;
        p->losing_children_ = true;
        parents.push_back(p);
    }
    for (GameObject* p : parents) {
        std::erase_if(p->children_, [](const GameObject* c) { return c->dead_; });
        p->losing_children_ = false;
    }
    detach_.clear();
    for (ObjectId id : doomed_ids_) objects_.release(id);
    doomed_ids_.clear();
    scheduler_.purge_dead();
    std::erase_if(objects_list_, [](const auto& o) { return o->dead_; });
}

void Game::run_destroy_queue() {
    const double now = time_.time();
    if (!delayed_destroys_.empty()) {
        std::vector<DelayedDestroy> later;
        for (auto& d : delayed_destroys_) {
            if (!d.object) continue;
            if (d.due <= now)
                destroy(*d.object);
            else
                later.push_back(d);
        }
        delayed_destroys_.swap(later);
    }
    if (destroy_queue_.empty() && component_destroy_queue_.empty()) return;

    // Components first (their objects live on), then whole objects.
    std::vector<Ref<Component>> comps;
    comps.swap(component_destroy_queue_);
    std::vector<Component*> doomed_components;
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || c->object_->destroy_pending_) continue;
        notify_destroy(*c);
        doomed_components.push_back(c);
    }
    // A component whose on_destroy destroyed its own object goes with the object.
    std::erase_if(doomed_components, [](Component* c) { return c->object_->destroy_pending_; });

    std::vector<Ref<GameObject>> objs;
    objs.swap(destroy_queue_);
    std::vector<GameObject*> doomed;
    for (auto& r : objs) {
        if (GameObject* o = r.get()) mark_doomed_subtree(*o, doomed);
    }
    notify_doomed(doomed);

    for (Component* c : doomed_components) c->dead_ = true;
    if (!doomed_components.empty()) compact_lists();
    for (Component* c : doomed_components) {
        objects_.remove(*c);
        auto& list = c->object_->components_;
        auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; });
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
    }
    free_doomed(doomed);
}

void Game::mark_doomed_subtree(GameObject& o, std::vector<GameObject*>& doomed) {
    // A collected object's children were collected with it (or join it through
    // notify_doomed), so the walk ends there.
    if (o.dead_) return;
    mark_doomed(o, doomed);
    for (GameObject* child : o.children_) mark_doomed_subtree(*child, doomed);
}

void Game::compact_lists() {
    auto dead = [](Component* c) { return c->dead_ || c->object_->dead_; };
    std::erase_if(updates_, dead);
    std::erase_if(fixed_updates_, dead);
    std::erase_if(late_updates_, dead);
    std::erase_if(guis_, dead);
    for (auto& [type, reg] : registries_) std::erase_if(reg->items, dead);
}

void Game::unload_scene_objects() {
    if (physics_) physics_->on_scene_unload();
    // Requests still queued for the scene's objects read as missing once they are freed;
    // those of surviving objects (a start, a delayed destroy) carry on in the next scene.
    std::vector<GameObject*> doomed;
    doomed.reserve(objects_list_.size());
    doomed_ids_.reserve(doomed_ids_.size() + 3 * objects_list_.size());
    for (std::size_t scanned = 0;;) {
        // Every object once, in creation order; after that only those that the
        // callbacks created (with whatever they were given as children).
        const std::size_t before = doomed.size();
        const std::size_t end = objects_list_.size();
        for (std::size_t i = scanned; i < end; ++i) {
            GameObject* o = objects_list_[i].get();
            if (o->dead_) continue;
            GameObject* root = o->parent_ ? o->root() : o;
            if (root->survives_) continue;
            if (scanned == 0)
                mark_doomed(*o, doomed);
            else
                mark_doomed_subtree(*o, doomed);
        }
        scanned = end;
        if (doomed.size() == before) break;
        // Objects the callbacks create belong to the scene being left as well.
        notify_doomed(doomed);
    }
    free_doomed(doomed);
}

void Game::build_scene(const SceneBuilder& builder, const std::string& name) {
    ++scene_generation_;
    fixed_accumulator_ = 0;
    building_scene_ = true;
    try {
        builder(*this);
    } catch (const std::exception& e) {
        log_.errorf("Scene \"{}\" could not be built completely: {}", name, e.what());
    }
    building_scene_ = false;
    time_.mark_level_loaded();
    flush();
}

}  // namespace mr
