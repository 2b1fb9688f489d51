#pragma once
// The numbers of a level that are not objects: which level it is, its countdown and how
// many deliveries win it. On the level's "GameManager" object; the countdown and the
// drop-off zones read them.

#include "platform/component.h"

namespace mr {
class FieldReader;
class Game;
}  // namespace mr

namespace mr::game {

class LevelRules : public Component {
public:
    /// The level's number ("SelectedLevel" of the level scenes; 0 for test scenes).
    int level = 0;
    /// Seconds on the countdown; 0 runs no countdown.
    float time_limit = 0.0f;
    /// Deliveries that win the level.
    int deliveries = 1;

    /// Scene fields: "level", "time_limit" (not negative), "deliveries" (at least 1).
    void load(FieldReader& r);
    /// The running level's rules, or null.
    static LevelRules* find(Game& game);
};

}  // namespace mr::game
