#pragma once
// Delayed calls by operation name and the timed sequences of every component, on
// scaled time. Owned by the running game; components use it through their own
// invoke/start_sequence operations.
//
// Cost: a frame with nothing due looks at the head of two heaps and the (usually short)
// lists of frame and condition waits; due entries cost in proportion to their number.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"

namespace mr {

class Component;
class Log;
class Time;

class Scheduler {
public:
    Scheduler(Time& time, ObjectTable& objects, Log& log);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- delayed calls ------------------------------------------------------------
    /// Calls `name` on `owner` after `delay` s, then every `rate` s when rate > 0.
    void add_call(Component& owner, std::string_view name, double delay, double rate = -1);
    /// Cancels calls of `name` on `owner` (every call when `name` is empty).
    void cancel_calls(const Component& owner, std::string_view name = {});
    bool has_call(const Component& owner, std::string_view name) const;
    /// Runs every call that is due, earliest first.
    void run_due_calls();
    std::size_t pending_calls() const { return calls_.size(); }

    // --- sequences ------------------------------------------------------------
    /// Starts `sequence` for `owner`; it runs to its first wait now. Returns its id.
    std::uint64_t start(Component& owner, Sequence sequence);
    void stop(std::uint64_t id);
    void stop_all(const Component& owner);
    std::size_t running(const Component& owner) const;
    /// Resumes every sequence whose wait is over, in the order they were started.
    void run_sequences();
    std::size_t running_sequences() const { return sequences_.size(); }

    /// Drops calls and sequences whose component no longer exists.
    void purge_dead();

    // --- used by the awaitables -------------------------------------------------
    void wait_seconds(Sequence::Handle h, double seconds);
    void wait_frame(Sequence::Handle h);
    void wait_until(Sequence::Handle h, std::function<bool()> condition);
    void report_exception(const char* what);

private:
    struct Call {
        double due;
        std::uint64_t order;
        ObjectId owner;
        std::string name;
        double rate;
    };
    struct Timer {
        double due;
        std::uint64_t order;  // start order of the sequence
        std::uint64_t seq;
        Sequence::Handle handle;
    };
    struct FrameWait {
        std::uint64_t order;
        std::uint64_t seq;
        Sequence::Handle handle;
        std::uint64_t frame;  // frame in which the wait began
    };
    struct CondWait {
        std::uint64_t order;
        std::uint64_t seq;
        Sequence::Handle handle;
        std::function<bool()> condition;
    };
    struct Running {
        Sequence::Handle handle;  // top-level coroutine, owned here
        ObjectId owner;
    };
    struct Ready {
        std::uint64_t order;
        std::uint64_t seq;
        Sequence::Handle handle;
        double timeline;  // time the next wait counts from
    };

    void resume(const Ready& r);
    void finish_if_done(std::uint64_t seq);
    void forget(std::unordered_map<std::uint64_t, Running>::iterator it);
    static std::uint64_t owner_key(ObjectId id) {
        return (std::uint64_t{id.index} << 32) | id.generation;
    }
    static bool call_later(const Call& a, const Call& b);
    static bool timer_later(const Timer& a, const Timer& b);

    Time& time_;
    ObjectTable& objects_;
    Log& log_;
    std::vector<Call> calls_;    // min-heap by (due, order)
    std::vector<Timer> timers_;  // min-heap by (due, order)
    std::vector<FrameWait> frame_waits_;
    std::vector<CondWait> cond_waits_;
    std::unordered_map<std::uint64_t, Running> sequences_;
    std::unordered_map<std::uint64_t, std::size_t> per_owner_;  // running sequences by owner
    std::uint64_t next_call_order_ = 1;
    std::uint64_t next_seq_ = 1;
    std::unordered_set<std::uint64_t> running_now_;  // sequences inside resume()
    std::vector<Sequence::Handle> zombies_;          // stopped while running
};

}  // namespace mr
