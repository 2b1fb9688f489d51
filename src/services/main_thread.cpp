/*
 * Ties the game's shared call queue to the frame loop. The queue belongs to the game's shared
 * state and not to the component, so calls made before awake() are kept and run at a later
 * update(), which itself needs awake() to have fetched the queue.
 */
#include "services/main_thread.h"

#include "platform/game.h"

namespace mr::game {

MainThread::MainThread() = default;

void MainThread::awake() {
    Shared& shared = game().shared<Shared>();
    shared.Instance = Ref<MainThread>(this);
    queue_ = shared.queue;
}

void MainThread::update() {
    queue_->drain([this](const std::string& what) {
        log().errorf("MainThread: a queued call failed: {}", what);
    });
}

std::shared_ptr<MainThreadQueue> MainThread::queue(Game& game) {
    return game.shared<Shared>().queue;
}

void MainThread::Call(Game& game, MainThreadQueue::Function function) {
    queue(game)->Call(std::move(function));
}

void MainThread::Call(Game& game, MainThreadQueue::CallWithArgument function, std::any argument) {
    queue(game)->Call(std::move(function), std::move(argument));
}

MainThread* MainThread::Instance(Game& game) {
    return game.shared<Shared>().Instance.get();
}

}  // namespace mr::game
