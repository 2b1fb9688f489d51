/*
 * Passes callbacks from several threads to the one that drains, through two deques with a mutex
 * each. A drain notes both lengths first, then pops and runs that many entries; no lock is held
 * while a callback runs, so a callback may use Call() without a deadlock.
 */
#include "services/main_thread_queue.h"

#include <exception>

namespace mr::game {

void MainThreadQueue::Call(Function function) {
    std::lock_guard lock(functionsLock);
    functions.push_back(std::move(function));
}

void MainThreadQueue::Call(CallWithArgument function, std::any argument) {
    std::lock_guard lock(callsLock);
    calls.emplace_back(std::move(function), std::move(argument));
}

namespace {
// Keeps an entry's exception from ending the drain. The sink is called outside the try block, so
// what the sink throws does leave drain().
template <typename Fn>
void run_guarded(Fn&& fn, const MainThreadQueue::ErrorSink& on_error) {
    try {
        fn();
    } catch (const std::exception& e) {
        if (on_error) on_error(e.what());
    } catch (...) {
        if (on_error) on_error("an unknown exception");
    }
}
}  // namespace

std::size_t MainThreadQueue::drain(const ErrorSink& on_error) {
    // How many entries each queue held when the drain began; later ones wait.
    std::size_t call_count = 0, function_count = 0;
    {
        std::lock_guard lock(callsLock);
        call_count = calls.size();
    }
    {
        std::lock_guard lock(functionsLock);
        function_count = functions.size();
    }
    for (std::size_t i = 0; i < call_count; ++i) {
        std::pair<CallWithArgument, std::any> entry;
        {
            std::lock_guard lock(callsLock);
            // front() relies on drains that neither overlap nor nest: other threads only append,
            // so the counted entries are still there.
            entry = std::move(calls.front());
            calls.pop_front();
        }
        if (entry.first) run_guarded([&] { entry.first(entry.second); }, on_error);
    }
    for (std::size_t i = 0; i < function_count; ++i) {
        Function entry;
        {
            std::lock_guard lock(functionsLock);
            entry = std::move(functions.front());
            functions.pop_front();
        }
        if (entry) run_guarded(entry, on_error);
    }
    // Empty functions are skipped above but are part of this count.
    return call_count + function_count;
}

std::size_t MainThreadQueue::size() const {
    std::size_t n = 0;
    {
        std::lock_guard lock(callsLock);
        n += calls.size();
    }
    std::lock_guard lock(functionsLock);
    return n + functions.size();
}

}  // namespace mr::game
