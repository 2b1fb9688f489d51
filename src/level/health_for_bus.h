#pragma once
// The bus's damage: counts hits against "Enemy" obstacles, removes one HUD health icon
// per hit and wrecks the bus, failing the level, at the third.

#include <cstdint>

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class GameObject;
struct Collision;
}  // namespace mr

namespace mr::game {

/// Hit counter of the active bus (on the bus's body object).
class HealthForBus : public Component {
public:
    HealthForBus();

    /// Hits counted so far in this level.
    std::int32_t CountForHealth = 0;
    /// HUD icon "Health1", hidden by the third hit.
    Ref<GameObject> Health1;
    /// HUD icon "Health2", hidden by the second hit.
    Ref<GameObject> Health2;
    /// HUD icon "Health3", hidden by the first hit.
    Ref<GameObject> Health3;
    /// True while a hit may count (false for 2 s of scaled time after each counted hit).
    bool CanReduce = false;

    void start() override;
    void update() override;
    void on_collision_enter(const Collision& collision) override;
    /// Lets hits count again; called 2 s after each counted hit.
    void MAkeCanReduce();

private:
    void FindHealthIcons();
    // The failure screen is asked for once, whatever the HUD and later hits do.
    bool wrecked_ = false;
};

}  // namespace mr::game
