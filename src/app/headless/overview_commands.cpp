/*
 * Turns on a flag kept with the game, which overview_wanted reads back.
 */
#include "app/headless/overview_commands.h"

#include "app/headless/runner.h"
#include "platform/game.h"
#include "platform/log.h"

namespace mr::headless {

bool overview_wanted(Game& game) {
    return game.shared<OverviewView>().on;
}

void register_overview_commands(Runner& runner) {
    runner.add_command(
        "overview-shot", CommandShape{0, 0, {}, false, {}}, [](Runner& r, const Command&) {
            // Nothing here turns the flag off again, so it holds for the frames drawn afterwards.
            r.game().shared<OverviewView>().on = true;
            r.game().log().info("overview-shot: the drawn frames show the level from above");
            return Outcome::ok();
        });
}

}  // namespace mr::headless
