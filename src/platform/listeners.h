#pragma once
// Any number of listeners to one kind of event, each with a subscription that ends it.
//
//   Subscription      move-only handle; destroying or reset() ends the subscription
//   Listeners<Args>   the list a source keeps and notifies
//
// Listening may change while a notification runs: a listener removed then (by itself or by
// another) is not called again, not even later in the same notification; one added then
// hears from the next event on. An event raised by a listener is delivered after the one
// being delivered has reached everybody. A subscription outliving its source ends quietly.
// Main thread only, as everything that notifies through it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace mr {

namespace detail {
/// What a Subscription reaches back to: the list's way of removing one entry.
class ListenerList {
public:
    virtual ~ListenerList() = default;
    virtual void remove(std::uint64_t id) = 0;
};
}  // namespace detail

/// A handle to one listener. Ends the subscription when destroyed or reset; moving it
/// moves the subscription. An empty handle (default or reset) does nothing.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ListenerList> list, std::uint64_t id)
        : list_(std::move(list)), id_(id) {}
    ~Subscription() { reset(); }
    Subscription(Subscription&& o) noexcept : list_(std::move(o.list_)), id_(o.id_) { o.id_ = 0; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            list_ = std::move(o.list_);
            id_ = o.id_;
            o.id_ = 0;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    /// Ends the subscription (the listener is not called again).
    void reset() {
        if (id_ == 0) return;
        if (auto list = list_.lock()) list->remove(id_);
        list_.reset();
        id_ = 0;
    }
    /// True while this handle holds a subscription (the source may be gone meanwhile).
    explicit operator bool() const { return id_ != 0; }

private:
    std::weak_ptr<detail::ListenerList> list_;
    std::uint64_t id_ = 0;
};

/// The listeners of one event with arguments `Args`.
template <typename... Args>
class Listeners {
public:
    using Listener = std::function<void(Args...)>;

    Listeners() : state_(std::make_shared<State>()) {}
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;

    /// Adds `listener`; it is called until the returned subscription ends. An empty
    /// function is not added (the subscription returned is empty).
    Subscription subscribe(Listener listener) {
        if (!listener) return {};
        const std::uint64_t id = ++state_->last_id;
        state_->entries.push_back(std::make_shared<Entry>(Entry{id, std::move(listener), true}));
        return Subscription(state_, id);
    }

    /// Calls every listener subscribed before this call and still subscribed, in the
    /// order they subscribed. An event raised by a listener meanwhile waits until this one
    /// has reached every listener, so all of them hear events in the order they happened.
    void notify(Args... args) {
        State& s = *state_;
        if (s.running) {
            s.queued.emplace_back(args...);
            return;
        }
        // Keeps the list alive should a listener destroy the source meanwhile.
        const std::shared_ptr<State> keep = state_;
        s.running = true;
        s.deliver(args...);
        while (!s.queued.empty()) {
            Event next = std::move(s.queued.front());
            s.queued.pop_front();
            std::apply([&s](const auto&... a) { s.deliver(a...); }, next);
        }
        s.running = false;
        s.compact();
    }

    /// Number of live subscriptions.
    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& e : state_->entries) n += e->live ? 1 : 0;
        return n;
    }
    bool empty() const { return size() == 0; }

private:
    struct Entry {
        std::uint64_t id;
        Listener fn;
        bool live;
    };
    using Event = std::tuple<std::decay_t<Args>...>;
    struct State : detail::ListenerList {
        std::vector<std::shared_ptr<Entry>> entries;
        std::deque<Event> queued;  // raised by listeners while a notification ran
        std::uint64_t last_id = 0;
        bool running = false;
        void deliver(const std::decay_t<Args>&... args) {
            // Only those subscribed when the event is delivered hear it.
            const std::size_t count = entries.size();
            for (std::size_t i = 0; i < count; ++i) {
                // Held here, so a listener that ends its own subscription is not
                // destroyed while it runs.
                const std::shared_ptr<Entry> e = entries[i];
                if (e->live) e->fn(args...);
            }
        }
        void remove(std::uint64_t id) override {
            for (const auto& e : entries)
                if (e->id == id) e->live = false;
            // Entries leave the list only between notifications, so the running one keeps
            // its place.
            if (!running) compact();
        }
        void compact() {
            std::erase_if(entries, [](const std::shared_ptr<Entry>& e) { return !e->live; });
        }
    };

    std::shared_ptr<State> state_;
};

}  // namespace mr
