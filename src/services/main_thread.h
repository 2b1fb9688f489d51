#pragma once
// MainThread: the service object's component that runs, on the main thread, what outside
// libraries hand over from their own threads (main_thread_queue.h). It drains the queues
// once every frame in update(), which runs whatever the time scale is: the rewarded-video
// path hands its reward over while the game stands at time scale 0.

#include <any>
#include <memory>

#include "platform/component.h"
#include "platform/object.h"
#include "services/main_thread_queue.h"

namespace mr {
class Game;
}

namespace mr::game {

class MainThread : public Component {
public:
    /// What the game shares: the queues (made with the game) and the component.
    struct Shared {
        std::shared_ptr<MainThreadQueue> queue = std::make_shared<MainThreadQueue>();
        Ref<MainThread> Instance;
    };

    MainThread();
    void awake() override;
    void update() override;

    /// The game's queues. Take this on the main thread; the pointer may then be used from
    /// any thread, and keeps the queues alive as long as it is held.
    static std::shared_ptr<MainThreadQueue> queue(Game& game);
    /// Queues `function` (main thread; other threads use queue()).
    static void Call(Game& game, MainThreadQueue::Function function);
    static void Call(Game& game, MainThreadQueue::CallWithArgument function, std::any argument);
    static MainThread* Instance(Game& game);

private:
    std::shared_ptr<MainThreadQueue> queue_;
};

}  // namespace mr::game
