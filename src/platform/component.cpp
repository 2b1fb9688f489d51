/*
 * Implements the component calls that reach outside the component, mostly by forwarding them to
 * the game its object belongs to: enable changes go to the lifecycle queue, delayed calls and
 * sequences to the scheduler. The way there is object_, which starts null and is not checked, so
 * these calls need a component that is already attached. Operations bound by name stay in the
 * component itself, in a map that call() searches.
 */
#include "platform/component.h"

#include "platform/game.h"

namespace mr {

Component::~Component() = default;

Transform& Component::transform() const {
    return object_->transform();
}
Game& Component::game() const {
    return object_->game();
}
Log& Component::log() const {
    return game().log();
}
KeyValueStore& Component::prefs() const {
    return game().prefs();
}

void Component::set_enabled(bool enabled) {
    // Setting the same value again must not queue the component a second time.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    game().queue_lifecycle(*this);
}

void Component::watch_transform(bool watch) {
    // The object's watcher count may change only when the flag does; otherwise asking twice would
    // count this component twice, and one stop would not undo it.
    if (watches_transform_ == watch) return;
    watches_transform_ = watch;
    if (watch)
        ++object_->transform_watchers_;
    else
        --object_->transform_watchers_;
}

bool Component::is_active_and_enabled() const {
    return enabled_ && !destroy_pending_ && object_->active_in_hierarchy();
}

// Binding a name again replaces its earlier function.
void Component::bind(std::string name, std::function<void(const Value&)> fn) {
    if (!operations_) operations_ = std::make_unique<decltype(operations_)::element_type>();
    (*operations_)[std::move(name)] = std::move(fn);
}

void Component::bind(std::string name, std::function<void()> fn) {
    // Wrapped so that both kinds share one map; the argument passed to call() is dropped.
    bind(std::move(name),
         std::function<void(const Value&)>([f = std::move(fn)](const Value&) { f(); }));
}

bool Component::call(std::string_view name, const Value& arg) {
    if (!operations_) return false;
    // The map is keyed by std::string without a transparent hash, so a string_view has to be
    // copied for the lookup.
    auto it = operations_->find(std::string(name));
    if (it == operations_->end()) return false;
    // Copy: the operation may rebind itself.
    auto fn = it->second;
    fn(arg);
    return true;
}

bool Component::has_operation(std::string_view name) const {
    return operations_ && operations_->contains(std::string(name));
}

void Component::invoke(std::string_view name, double delay) {
    game().scheduler().add_call(*this, name, delay);
}

void Component::invoke_repeating(std::string_view name, double delay, double rate) {
    game().scheduler().add_call(*this, name, delay, rate);
}

void Component::cancel_invoke(std::string_view name) {
    game().scheduler().cancel_calls(*this, name);
}
void Component::cancel_invoke() {
    game().scheduler().cancel_calls(*this);
}
bool Component::is_invoking(std::string_view name) const {
    return game().scheduler().has_call(*this, name);
}

// Depends on the object being active, not on this component being enabled. A refused start returns
// 0 in place of an id.
std::uint64_t Component::start_sequence(Sequence sequence) {
    if (!game_object().active_in_hierarchy()) {
        // It would end at once: hiding an object ends its sequences.
        game().log().errorf("A timed sequence cannot start on \"{}\": the object is inactive",
                            game_object().name());
        return 0;
    }
    return game().scheduler().start(*this, std::move(sequence));
}
void Component::stop_sequence(std::uint64_t id) {
    game().scheduler().stop(id);
}
void Component::stop_all_sequences() {
    game().scheduler().stop_all(*this);
}
std::size_t Component::running_sequences() const {
    return game().scheduler().running(*this);
}

}  // namespace mr
