#pragma once
// Timed sequences: C++20 coroutines that a component starts and owns.
//
//   Sequence blink() {
//       while (true) {
//           co_await wait_seconds(0.5f);   // scaled time; stands still at time scale 0
//           light->set_active(!light->active_self());
//       }
//   }
//   ...  start_sequence(blink());
//
// Awaitables: wait_seconds(s), next_frame(), wait_until(condition), and another
// Sequence (runs it to its end first). A sequence runs synchronously up to its first
// wait when started. Waiting sequences resume in the order they were started.
// A sequence keeps its own timeline: after a wait of s seconds it resumes at the first
// frame at or after the due time, and the next wait counts from that due time, so
// chains of short waits do not drift with the frame rate.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace mr {

class Scheduler;

/// A coroutine started with Component::start_sequence.
class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        Scheduler* scheduler = nullptr;        ///< set when the sequence is started
        std::uint64_t order = 0;               ///< start order of the top-level sequence
        double timeline = 0;                   ///< scaled time the next wait counts from
        std::coroutine_handle<> continuation;  ///< parent awaiting this one, if any
        promise_type* top = this;              ///< the top-level sequence of a nested chain

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                auto c = h.promise().continuation;
                return c ? c : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Sequence() { reset(); }

    /// True once the coroutine has run to its end.
    bool done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }
    /// Gives up ownership of the coroutine frame.
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a sequence runs it as a nested part of the awaiting one.
    bool await_ready() const noexcept { return done(); }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        auto& child = handle_.promise();
        auto& p = parent.promise();
        child.scheduler = p.scheduler;
        child.order = p.order;
        child.timeline = p.timeline;
        child.top = p.top;
        child.continuation = parent;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

/// Suspends the sequence for `seconds` of scaled time.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

/// Suspends the sequence until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

/// Suspends the sequence until `condition` is true (tested once per frame).
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(double seconds) {
    return WaitSeconds{seconds};
}
inline NextFrame next_frame() {
    return {};
}
inline WaitUntil wait_until(std::function<bool()> condition) {
    return WaitUntil{std::move(condition)};
}

}  // namespace mr
