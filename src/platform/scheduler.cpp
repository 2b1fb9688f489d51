/*
 * Runs a component's delayed calls and its coroutine sequences against scaled time. Awaiting a
 * wait object suspends the coroutine and files its handle in a timer heap, a frame list or a
 * condition list; run_sequences() later collects the entries whose wait is over and hands them to
 * resume(). The sequences_ map owns the top-level coroutines, while wait entries hold bare handles
 * that may be used only while their id is still in that map. Stopping a sequence therefore just
 * removes the id, and leftover entries are skipped when they surface. Delayed calls use a separate
 * heap, drained by run_due_calls().
 */
#include "platform/scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/component.h"
#include "platform/log.h"
#include "platform/time.h"

namespace mr {

// ---------------------------------------------------------------------------
// Awaitables and the promise: they hand the waiting coroutine to its scheduler.
// ---------------------------------------------------------------------------

void Sequence::promise_type::unhandled_exception() {
    try {
        // Rethrowing the current exception recovers its type. The coroutine then goes on to its
        // final suspend, so it counts as finished, and a parent awaiting it continues as after a
        // normal end.
        throw;
    } catch (const std::exception& e) {
        if (scheduler) scheduler->report_exception(e.what());
    } catch (...) {
        if (scheduler) scheduler->report_exception("unknown exception");
    }
}

void WaitSeconds::await_suspend(Sequence::Handle h) {
    h.promise().scheduler->wait_seconds(h, seconds);
}
void NextFrame::await_suspend(Sequence::Handle h) {
    h.promise().scheduler->wait_frame(h);
}
void WaitUntil::await_suspend(Sequence::Handle h) {
    // The first test is made in await_ready, so a condition that already holds never gets here.
    h.promise().scheduler->wait_until(h, std::move(condition));
}

// ---------------------------------------------------------------------------
// Scheduler
// ---------------------------------------------------------------------------

Scheduler::Scheduler(Time& time, ObjectTable& objects, Log& log)
    : time_(time), objects_(objects), log_(log) {}

Scheduler::~Scheduler() {
    // start() took these frames over from their Sequence objects, so nothing else destroys them.
    for (auto& [id, r] : sequences_) r.handle.destroy();
    for (auto z : zombies_) z.destroy();
}

bool Scheduler::call_later(const Call& a, const Call& b) {
    // The standard heap functions put the largest element in front, so "later" as the ordering
    // brings the earliest there. With equal due times the lower order wins: of orders 3 and 5,
    // both due at 2.0, 3 runs first.
    return a.due != b.due ? a.due > b.due : a.order > b.order;
}
bool Scheduler::timer_later(const Timer& a, const Timer& b) {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
}

// --- delayed calls -------------------------------------------------------------

void Scheduler::add_call(Component& owner, std::string_view name, double delay, double rate) {
    if (rate == 0) {
        // A repeat rate of zero would call forever within one frame.
        log_.errorf("Repeating call \"{}\" needs a rate above 0; calling it once", name);
        rate = -1;
    }
    calls_.push_back(Call{time_.time() + std::max(0.0, delay), next_call_order_++, owner.id(),
                          std::string(name), rate});
    std::push_heap(calls_.begin(), calls_.end(), call_later);
}

void Scheduler::cancel_calls(const Component& owner, std::string_view name) {
    const auto before = calls_.size();
    std::erase_if(calls_, [&](const Call& c) {
        return c.owner == owner.id() && (name.empty() || c.name == name);
    });
    // Erasing from the middle breaks the heap order, so it is rebuilt, but only if something was
    // removed.
    if (calls_.size() != before) std::make_heap(calls_.begin(), calls_.end(), call_later);
}

bool Scheduler::has_call(const Component& owner, std::string_view name) const {
    // A one-shot call is already off the heap while it runs and is not found then; a repeating one
    // has been re-armed and is.
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return c.owner == owner.id() && c.name == name; });
}

void Scheduler::run_due_calls() {
    const double now = time_.time();
    // Calls scheduled by the calls themselves wait for the next frame, even with no delay.
    const std::uint64_t first_new = next_call_order_;
    // New calls are due no earlier than now and lose ties on order, so while time() stands still
    // during the loop, a new call at the front means no older due call is left behind it.
    while (!calls_.empty() && calls_.front().due <= now && calls_.front().order < first_new) {
        std::pop_heap(calls_.begin(), calls_.end(), call_later);
        // Taken off the heap before it runs, because the operation may add or cancel calls and so
        // change calls_.
        Call call = std::move(calls_.back());
        calls_.pop_back();
        auto* owner = static_cast<Component*>(objects_.get(call.owner));
        if (!owner || owner->destroy_pending()) continue;
        if (call.rate > 0) {
            // Re-arm before calling so the operation may cancel itself.
            // It keeps its place in the order, so a repeat that fell behind catches up.
            Call next = call;
            // Counts from the old due time, not from now: with rate 0.1, due 1.0 and now 1.25, it
            // runs for 1.0, 1.1 and 1.2 in this frame and stays queued for 1.3.
            next.due += call.rate;
            calls_.push_back(std::move(next));
            std::push_heap(calls_.begin(), calls_.end(), call_later);
        }
        if (!owner->call(call.name)) {
            log_.errorf("Delayed call \"{}\" has no such operation on its component", call.name);
        }
    }
}

// --- sequences -------------------------------------------------------------------

std::uint64_t Scheduler::start(Component& owner, Sequence sequence) {
    // Ids start at 1, so 0 can mean that nothing was started.
    if (sequence.done()) return 0;
    const std::uint64_t id = next_seq_++;
    Sequence::Handle h = sequence.release();
    auto& p = h.promise();
    p.scheduler = this;
    p.order = id;
    p.top = &p;
    p.timeline = time_.time();
    // Must be registered before resume(), which looks the id up and does nothing if it is absent.
    // The sequence may finish in that first run; the returned id is then already gone, and
    // stopping it has no effect.
    sequences_.emplace(id, Running{h, owner.id()});
    ++per_owner_[owner_key(owner.id())];
    resume(Ready{id, id, h, time_.time()});
    return id;
}

void Scheduler::stop(std::uint64_t id) {
    auto it = sequences_.find(id);
    if (it == sequences_.end()) return;
    // Waits that point into this coroutine are dropped lazily: their id is gone.
    Sequence::Handle h = it->second.handle;
    // Forgotten before the frame is destroyed, so a destructor in the frame that calls stop() with
    // this id finds nothing.
    forget(it);
    if (running_now_.contains(id)) {
        // A sequence that is stopped while it runs (by itself, or by code it called) is
        // destroyed once it has suspended again.
        zombies_.push_back(h);
        return;
    }
    h.destroy();
}

// Invalidates the iterator, so callers must be done with the handle first. Counters are erased at
// zero, which keeps per_owner_ limited to owners with live sequences.
void Scheduler::forget(std::unordered_map<std::uint64_t, Running>::iterator it) {
    auto count = per_owner_.find(owner_key(it->second.owner));
    if (count != per_owner_.end() && --count->second == 0) per_owner_.erase(count);
    sequences_.erase(it);
}

void Scheduler::stop_all(const Component& owner) {
    if (running(owner) == 0) return;  // hiding a big hierarchy asks this of every component
    // Ids are gathered first because stop() erases from the map being walked.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, r] : sequences_) {
        if (r.owner == owner.id()) ids.push_back(id);
    }
    for (auto id : ids) stop(id);
}

std::size_t Scheduler::running(const Component& owner) const {
    auto it = per_owner_.find(owner_key(owner.id()));
    return it == per_owner_.end() ? 0 : it->second;
}

void Scheduler::wait_seconds(Sequence::Handle h, double seconds) {
    auto& p = h.promise();
    // Counts from the top-level timeline, which nested sequences share, so a wait after a nested
    // sequence continues from where that one left off.
    timers_.push_back(Timer{p.top->timeline + std::max(0.0, seconds), p.order, p.order, h});
    std::push_heap(timers_.begin(), timers_.end(), timer_later);
}

void Scheduler::wait_frame(Sequence::Handle h) {
    frame_waits_.push_back(FrameWait{h.promise().order, h.promise().order, h, time_.frame_index()});
}

void Scheduler::wait_until(Sequence::Handle h, std::function<bool()> condition) {
    cond_waits_.push_back(CondWait{h.promise().order, h.promise().order, h, std::move(condition)});
}

void Scheduler::resume(const Ready& r) {
    // An earlier sequence of the same batch may have stopped this one, leaving the handle
    // dangling, so the id is checked before the handle is touched.
    auto it = sequences_.find(r.seq);
    if (it == sequences_.end()) return;
    auto* owner = static_cast<Component*>(objects_.get(it->second.owner));
    // Like delayed calls, a sequence goes quiet once its component is being destroyed.
    if (!owner || owner->destroy_pending()) return;
    r.handle.promise().top->timeline = r.timeline;
    running_now_.insert(r.seq);
    r.handle.resume();
    running_now_.erase(r.seq);
    finish_if_done(r.seq);
    // Calls nest: if A starts B and B stops A, A is still on the stack when B suspends. Stopped
    // frames are destroyed only when the outermost resume() has returned.
    if (running_now_.empty() && !zombies_.empty()) {
        for (auto z : zombies_) z.destroy();
        zombies_.clear();
    }
}

void Scheduler::finish_if_done(std::uint64_t seq) {
    // Looked up afresh, as the code that just ran may have started or stopped sequences.
    auto it = sequences_.find(seq);
    if (it == sequences_.end()) {
        return;
    }
    // Tests the top-level handle, since the one resumed may be a nested sequence whose end leaves
    // its parent still waiting.
    if (it->second.handle.done()) {
        it->second.handle.destroy();
        forget(it);
    }
}

void Scheduler::run_sequences() {
    const double now = time_.time();
    const std::uint64_t frame = time_.frame_index();
    std::vector<Ready> ready;

    // Frame and condition waits are looked at once per frame.
    std::vector<FrameWait> frames;
    frames.swap(frame_waits_);
    for (auto& w : frames) {
        if (!sequences_.contains(w.seq)) continue;
        // A wait begun in frame 7 is kept for the rest of frame 7 and becomes ready in frame 8.
        if (w.frame < frame) {
            ready.push_back(Ready{w.order, w.seq, w.handle, now});
        } else {
            frame_waits_.push_back(w);
        }
    }
    std::vector<CondWait> conds;
    // A condition may start a sequence that adds a wait of its own; swapping keeps this loop valid
    // and leaves the new wait for the next frame.
    conds.swap(cond_waits_);
    for (auto& w : conds) {
        if (!sequences_.contains(w.seq)) continue;
        bool met = false;
        try {
            met = w.condition();
        } catch (const std::exception& e) {
            report_exception(e.what());
            // The condition is called from here and not from the coroutine, so its exception never
            // reaches the promise and the sequence has to be ended explicitly.
            stop(w.seq);
            continue;
        }
        if (met) {
            ready.push_back(Ready{w.order, w.seq, w.handle, now});
        } else {
            cond_waits_.push_back(std::move(w));
        }
    }

    // Timed waits, in rounds: a sequence whose next wait is already due (a chain of
    // waits shorter than a frame) runs again in the same frame, keeping its timeline.
    for (int round = 0; round < 10000; ++round) {
        while (!timers_.empty() && timers_.front().due <= now) {
            std::pop_heap(timers_.begin(), timers_.end(), timer_later);
            Timer t = timers_.back();
            timers_.pop_back();
            // Passes the due time on as the timeline. With now 1.05 and waits of 0.02 from 1.0,
            // the sequence resumes for 1.02 and 1.04, then waits for 1.06.
            if (sequences_.contains(t.seq)) ready.push_back(Ready{t.order, t.seq, t.handle, t.due});
        }
        if (ready.empty()) break;
        std::stable_sort(ready.begin(), ready.end(),
                         [](const Ready& a, const Ready& b) { return a.order < b.order; });
        std::vector<Ready> batch;
        batch.swap(ready);
        for (const auto& r : batch) resume(r);
    }
}

void Scheduler::purge_dead() {
    std::erase_if(calls_, [&](const Call& c) { return objects_.get(c.owner) == nullptr; });
    std::make_heap(calls_.begin(), calls_.end(), call_later);
    std::vector<std::uint64_t> dead;
    for (const auto& [id, r] : sequences_) {
        if (!objects_.get(r.owner)) dead.push_back(id);
    }
    // Stopping comes before the cleanup below, which recognises stale waits by their missing ids.
    for (auto id : dead) stop(id);
    std::erase_if(timers_, [&](const Timer& t) { return !sequences_.contains(t.seq); });
    std::make_heap(timers_.begin(), timers_.end(), timer_later);
    std::erase_if(frame_waits_, [&](const FrameWait& w) { return !sequences_.contains(w.seq); });
    std::erase_if(cond_waits_, [&](const CondWait& w) { return !sequences_.contains(w.seq); });
}

void Scheduler::report_exception(const char* what) {
    log_.errorf("A timed sequence ended with an error: {}", what);
}

}  // namespace mr
