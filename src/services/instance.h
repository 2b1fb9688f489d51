#pragma once
// The class-wide `Instance` of a service component: set when the component is created,
// kept per running game, read as null once the component is gone. Callers test it and
// skip their call when it is null.

#include "platform/game.h"
#include "platform/object.h"

namespace mr::game {

template <typename T>
struct InstanceSlot {
    Ref<T> instance;
};

/// The live instance of T in `game`, or null.
template <typename T>
T* instance_of(Game& game) {
    return game.shared<InstanceSlot<T>>().instance.get();
}

/// Makes `component` the instance of its type.
template <typename T>
void set_instance(Game& game, T& component) {
    game.shared<InstanceSlot<T>>().instance = Ref<T>(component);
}

}  // namespace mr::game
