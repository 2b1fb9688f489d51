/*
 * Turns two object names into screen points and plays a press, a straight glide and a release
 * between them, running a frame after each input so the game sees them one at a time. The whole
 * drag takes 14 frames: one for the press, 12 for the moves, one for the release.
 */
#include "app/headless/drag_commands.h"

#include <optional>
#include <string>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/render_components.h"
#include "platform/ui.h"

namespace mr::headless {

namespace {

constexpr int kDragSteps = 12;

// Where the object `name` is on the reference screen: an interface object's rectangle
// centre, else its position seen by the camera that draws.
std::optional<Vec2> on_screen(Game& game, const std::string& name, std::string& why) {
    if (auto target = game.ui().find_pressable(name)) return target->rect.center();
    GameObject* o = game.find(name);
    if (!o) {
        why = "no active object \"" + name + "\"";
        return std::nullopt;
    }
    Camera* camera = Camera::main(game);
    if (!camera) {
        why = "no camera draws the scene";
        return std::nullopt;
    }
    auto p = camera->world_to_reference(o->transform().position());
    if (!p || p->x < 0 || p->y < 0 || p->x > 1280 || p->y > 800) {
        why = "\"" + name + "\" is not on the screen";
        return std::nullopt;
    }
    return p;
}

Outcome drag(Runner& r, const Command& c) {
    std::string why;
    // Both ends are found before the press, so a failure leaves the pointer untouched; the target
    // is not followed if it moves later.
    const auto from = on_screen(r.game(), c.args[0], why);
    if (!from) return Outcome::fail(why);
    const auto to = on_screen(r.game(), c.args[1], why);
    if (!to) return Outcome::fail(why);
    Input& input = r.game().input();
    input.feed_pointer_down(*from);
    r.step();
    for (int i = 1; i <= kDragSteps; ++i) {
        // Step 3 gives 0.25, so from x 100 to 500 the pointer is at 200; step 12 gives exactly 1.
        const float t = static_cast<float>(i) / kDragSteps;
        input.feed_pointer_move(*from + (*to - *from) * t);
        r.step();
    }
    input.feed_pointer_up();
    r.step();
    return Outcome::ok();
}

}  // namespace

void register_drag_commands(Runner& runner) {
    runner.add_command("drag", CommandShape{2, 2, {}, false, {}}, drag);
}

}  // namespace mr::headless
