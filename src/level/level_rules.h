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
    /// A level that plays as the number in "SelectedLevel" (the test level): when it
    /// wakes, its number, countdown and deliveries come from that level of the level plan
    /// (level_plan.h). A number the plan does not have is logged and the scene's rules stay.
    bool plays_selected_level = false;

    /// Scene fields: "level", "time_limit" (not negative), "deliveries" (at least 1),
    /// "plays_selected_level".
    void load(FieldReader& r);
    void awake() override;
    /// The running level's rules, or null.
    static LevelRules* find(Game& game);
};

}  // namespace mr::game
