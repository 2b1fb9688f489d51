#pragma once
// The two queues through which work from other threads (outside libraries' callbacks)
// reaches the main thread: `calls`, callbacks with one argument, and `functions`, callbacks
// without. Call() is safe from any thread; drain() runs on the main thread.
//
// An entry is taken off its queue under the queue's lock and run outside it, and one
// drain runs only what was queued before it began: an entry that queues another (or
// itself) leaves the new one for the next drain, so a drain always ends.

#include <any>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace mr::game {

class MainThreadQueue {
public:
    using Function = std::function<void()>;
    using CallWithArgument = std::function<void(const std::any&)>;
    /// Told of an entry that threw (what it said); the drain goes on with the next.
    using ErrorSink = std::function<void(const std::string&)>;

    /// Queues `function` (any thread).
    void Call(Function function);
    /// Queues `function` with its `argument` (any thread).
    void Call(CallWithArgument function, std::any argument);

    /// Runs, on the calling thread, every entry queued before this call: first the calls
    /// with an argument, then the functions, each in the order queued. Returns how many ran.
    std::size_t drain(const ErrorSink& on_error = {});
    /// Entries waiting in both queues.
    std::size_t size() const;

private:
    mutable std::mutex callsLock;
    std::deque<std::pair<CallWithArgument, std::any>> calls;
    mutable std::mutex functionsLock;
    std::deque<Function> functions;
};

}  // namespace mr::game
