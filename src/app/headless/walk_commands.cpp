/*
 * Registers one command that plays through the game's own input. Its handler presses the
 * joystick's base, then alternates between aiming the finger from the driver's present position
 * and running a frame, until the door reports its sequence or a limit is passed. The driver is not
 * moved directly, and once pressed the finger is lifted again on success and on failure, except
 * when the game quits during the walk.
 */
#include "app/headless/walk_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/headless/runner.h"
#include "level/driver_door_open.h"
#include "level/joystick_new.h"
#include "platform/game.h"
#include "platform/ui.h"

namespace mr::headless {

namespace {

constexpr double kDefaultTimeout = 30.0;

std::string metres(float m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f m", static_cast<double>(m));
    return buf;
}

// Where a finger puts the knob to walk from `from` towards `to` at full pace: the knob's
// rightward travel walks along +Z, its downward travel along +X.
Vec2 finger_for(const Vec2& base_centre, float radius, const Vec3& from, const Vec3& to) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    // The longer axis lands on the base's edge: with dx 3, dz 4 and radius 50 the offset is (50,
    // 37.5). The small-distance return avoids dividing by almost zero when the driver stands on
    // the target.
    const float most = std::max(std::abs(dx), std::abs(dz));
    if (most < 1e-4f) return base_centre;
    return base_centre + Vec2(dz, dx) * (radius / most);
}

Outcome walk_driver(Runner& r, const Command& c) {
    Game& game = r.game();
    const double timeout = c.args.empty() ? kDefaultTimeout : number_arg(c.args[0]);
    auto* stick = game.find_object_of_type<game::JoystickNew>();
    auto* door = game.find_object_of_type<game::DriverDoorOpen>();
    if (!stick) return Outcome::fail("no walking joystick (JoystickNew) is shown");
    if (!door || !door->Driver) return Outcome::fail("no bus door (DriverDoorOpen) with a driver");
    if (door->door_sequence_started()) return Outcome::fail("the door sequence has already begun");
    const auto* base = stick->game_object().get_component<UiElement>();
    if (!base) return Outcome::fail("the walking joystick has no base to press");

    // A frame may destroy these objects, so after the first step only the Refs are used, and they
    // are tested again on every pass.
    Ref<game::JoystickNew> stick_ref(stick);
    Ref<game::DriverDoorOpen> door_ref(door);
    const Vec2 centre = base->screen_rect().center();
    const float radius = base->screen_rect().normalized().w * 0.5f;
    Input& input = game.input();
    input.feed_pointer_down(centre);
    r.step();

    // With the default timeout the walk gets 30 s of game time and 70 s of unscaled time.
    const double end = game.time().time() + timeout;
    // A frozen game (a pop-up left open) never reaches `end`; give up after as long again.
    const double wall_end = game.time().unscaled_time() + timeout * 2 + 10;
    // Runs a frame with the finger up, so a failed walk leaves no press behind for the next
    // command.
    auto give_up = [&](const std::string& why) {
        input.feed_pointer_up();
        r.step();
        return Outcome::fail(why);
    };
    while (true) {
        if (!door_ref || !stick_ref || !door_ref->Driver)
            return give_up("the driver scene went away before the driver reached the door");
        // Tested before the limits, so a sequence that begins in the last allowed frame still
        // counts.
        if (door_ref->door_sequence_started()) break;
        const Vec3 from = door_ref->Driver->transform().position();
        const Vec3 to = door_ref->transform().position();
        if (game.time().unscaled_time() >= wall_end)
            return give_up("the game stood still (time scale " +
                           std::to_string(game.time().time_scale()) +
                           ") before the driver reached the door");
        // The small margin lets a sum of 1/60 s frames that falls a rounding error short of the
        // limit count as reached.
        if (game.time().time() >= end - 1e-9)
            return give_up("the driver did not reach the bus door within " + number_text(timeout) +
                           " s of game time; it stands " +
                           metres(std::hypot(to.x - from.x, to.z - from.z)) + " from it");
        input.feed_pointer_move(finger_for(centre, radius, from, to));
        if (!r.step()) return Outcome::fail("the game quit before the driver reached the door");
    }
    input.feed_pointer_up();
    r.step();
    return Outcome::ok();
}

}  // namespace

void register_walk_commands(Runner& runner) {
    runner.add_command("walk-driver", shape(0, 1, {0}), walk_driver);
}

}  // namespace mr::headless
