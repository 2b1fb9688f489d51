// Script commands that look into the running game: operations by name, the camera, where
// objects stand and face, interface elements, sound, the log, the time scale and the
// calendar clock (README "Headless runner").

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/headless/runner.h"
#include "level/camera_manager.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/render_components.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace mr::headless {

namespace {

// The active object `name`, or the reason there is none (a misspelt name and a hidden
// object read differently).
GameObject* active_object(Runner& r, const std::string& name, std::string& why) {
    // find gives only a usable, active object; find_any is asked just to word the failure. `why`
    // is written only when null is returned.
    if (GameObject* o = r.game().find(name)) return o;
    why = r.game().find_any(name) ? "\"" + name + "\" exists but is inactive"
                                  : "no object \"" + name + "\"";
    return nullptr;
}

// The argument of a by-name call, as a scene binding would pass it: a whole number, a
// decimal number or a text.
Value call_argument(const std::string& arg) {
    // Whole numbers are tested first, so "3" is passed as an int, "3.5" as a float and "left" as
    // text.
    if (is_integer(arg)) return static_cast<int>(std::strtol(arg.c_str(), nullptr, 10));
    if (is_number(arg)) return static_cast<float>(number_arg(arg));
    return arg;
}

// Where an interface object stands: the centre of its rectangle in reference-screen
// coordinates (1280 x 800, top-left origin).
std::optional<Vec2> interface_position(Game& game, GameObject& o) {
    // The first component found decides, in the order UiElement, ScreenTexture, ScreenText.
    // Rectangles are normalized before the centre is taken.
    if (auto* e = o.get_component<UiElement>()) return e->screen_rect().normalized().center();
    if (auto* t = o.get_component<ScreenTexture>()) return t->screen_rect().normalized().center();
    if (auto* t = o.get_component<ScreenText>()) {
        const Vec2 screen = game.ui().screen_size();
        // The viewport's y runs upward and the screen's downward, so both y and its offset are
        // flipped: on a screen 800 high, y 0.25 with offset 10 gives 0.75 * 800 - 10 = 590.
        const Vec2 px{t->viewport_position.x * screen.x + t->pixel_offset.x,
                      (1.0f - t->viewport_position.y) * screen.y - t->pixel_offset.y};
        return game.ui().screen_to_reference(px);
    }
    // No value means the object has none of the three interface components; the caller reports
    // that as its own failure.
    return std::nullopt;
}

// Degrees from a to b the short way round, 0 to 180.
double angle_between(double a, double b) {
    // The difference is cut to under one turn, then folded: 350 and 10 differ by 340, which
    // becomes 20.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// A button can be pressed: its object active, the button enabled and interactable.
bool pressable(const Button& b) {
    return b.is_active_and_enabled() && b.interactable;
}

// One playing source is enough, so an object with several is silent only when none of them plays.
bool any_playing(const GameObject& o) {
    for (AudioSource* a : o.get_components<AudioSource>()) {
        if (a->is_playing()) return true;
    }
    return false;
}

// A command's check returns an empty text to accept the arguments, or the reason to refuse them.
// Zero is accepted, since it is the scale that freezes the game.
std::string non_negative_number(const std::vector<std::string>& args) {
    return number_arg(args[0]) < 0 ? "needs a number of 0 or more, got \"" + args[0] + "\"" : "";
}

// set-date dereferences the result of parse_utc_date without testing it again, so this check must
// stay attached to that command.
std::string utc_date(const std::vector<std::string>& args) {
    return parse_utc_date(args[0])
               ? ""
               : "needs a UTC date YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, got \"" + args[0] + "\"";
}

}  // namespace

// Stores the number of lines logged so far, so a later contains_since from this mark looks only at
// lines added afterwards.
void Runner::mark_log() {
    log_mark_ = game_->log().lines().size();
}

// Registers each command as a lambda that gets the runner when it runs. Being written inside a
// member function, the lambdas may reach the private log mark, which until-log and expect-no-log
// share. Commands that look an object up by name fail with a reason instead of passing on a
// missing one.
void Runner::install_inspection_commands() {
    // --- operations by name --------------------------------------------------------
    add_command("call", shape(2, 3), [](Runner& r, const Command& c) {
        std::string why;
        GameObject* o = active_object(r, c.args[0], why);
        if (!o) return Outcome::fail(why);
        // Without a third argument the operation gets an empty Value, which is not the same as an
        // empty text.
        const Value arg = c.args.size() > 2 ? call_argument(c.args[2]) : Value{};
        // As a message does: every component of the object with the operation runs it.
        if (o->send_message(c.args[1], arg)) return Outcome::ok();
        return Outcome::fail("\"" + c.args[0] + "\" has no operation \"" + c.args[1] + "\"");
    });
    // --- cameras -------------------------------------------------------------------
    add_command("expect-view", shape(1, 1, {0}, false, {0}), [](Runner& r, const Command& c) {
        auto* manager = game::CameraManager::find(r.game());
        if (!manager) return Outcome::fail("the scene has no camera manager");
        // The argument is compared with the view actually shown; the camera mode is added to the
        // failure message only, as a hint to why another view is up.
        const int want = static_cast<int>(number_arg(c.args[0]));
        if (manager->shownView() == want) return Outcome::ok();
        return Outcome::fail("the view shown is " + std::to_string(manager->shownView()) +
                             " (camera mode " + std::to_string(manager->cameraMode) + ")");
    });
    add_command("expect-camera", shape(1, 1), [](Runner& r, const Command& c) {
        Camera* camera = Camera::main(r.game());
        if (!camera) return Outcome::fail("no camera draws");
        if (camera->game_object().name() == c.args[0]) return Outcome::ok();
        return Outcome::fail("the camera that draws is \"" + camera->game_object().name() + "\"");
    });
    // --- where objects are ---------------------------------------------------------------
    add_command("expect-distance", shape(4, 4, {2, 3}), [](Runner& r, const Command& c) {
        std::string why;
        GameObject* a = active_object(r, c.args[0], why);
        // The second object is looked up only when the first was found, so `why` keeps the reason
        // for the first missing one.
        GameObject* b = a ? active_object(r, c.args[1], why) : nullptr;
        if (!a || !b) return Outcome::fail(why);
        const Vec3 pa = a->transform().position(), pb = b->transform().position();
        // Height is left out: points (0, 5, 0) and (3, 0, 4) are 5 m apart here. Both limits in
        // the next test are inclusive.
        const double d = std::hypot(pa.x - pb.x, pa.z - pb.z);
        if (d >= number_arg(c.args[2]) && d <= number_arg(c.args[3])) return Outcome::ok();
        return Outcome::fail("they are " + number_text(d) + " m apart on the ground");
    });
    add_command("expect-position", shape(3, 4, {1, 2, 3}), [](Runner& r, const Command& c) {
        std::string why;
        GameObject* o = active_object(r, c.args[0], why);
        if (!o) return Outcome::fail(why);
        const auto at = interface_position(r.game(), *o);
        if (!at) return Outcome::fail("\"" + c.args[0] + "\" is not an interface object");
        // The tolerance is in reference-screen units and defaults to 1. It is the radius of a
        // circle, not a limit per axis: 0.8 off in both x and y is about 1.13 and fails.
        const double tolerance = c.args.size() > 3 ? number_arg(c.args[3]) : 1.0;
        if (std::hypot(at->x - number_arg(c.args[1]), at->y - number_arg(c.args[2])) <= tolerance)
            return Outcome::ok();
        return Outcome::fail("its centre is at " + number_text(at->x) + " " + number_text(at->y));
    });
    add_command("expect-heading", shape(3, 3, {1, 2}), [](Runner& r, const Command& c) {
        std::string why;
        GameObject* o = active_object(r, c.args[0], why);
        if (!o) return Outcome::fail(why);
        // Only the turn about the vertical axis counts. Going through angle_between lets a yaw of
        // 359 match a wanted 1 with tolerance 2.
        const double yaw = o->transform().euler_angles().y;
        if (angle_between(yaw, number_arg(c.args[1])) <= number_arg(c.args[2]))
            return Outcome::ok();
        return Outcome::fail("it faces " + number_text(yaw) + " degrees");
    });
    // --- interface elements ----------------------------------------------------------------
    add_command("expect-font-size", shape(2, 2, {1}, false, {1}), [](Runner& r, const Command& c) {
        std::string why;
        GameObject* o = active_object(r, c.args[0], why);
        if (!o) return Outcome::fail(why);
        int size = 0;
        // A Label takes precedence when the object also has a ScreenText. Having neither is a
        // failure, so a wanted size of 0 can't pass by default.
        if (auto* l = o->get_component<Label>())
            size = l->font_size;
        else if (auto* t = o->get_component<ScreenText>())
            size = t->font_size;
        else
            return Outcome::fail("\"" + c.args[0] + "\" has no label");
        if (size == static_cast<int>(number_arg(c.args[1]))) return Outcome::ok();
        return Outcome::fail("the font size is " + std::to_string(size));
    });
    // Both commands come from one body; `want` is captured by value because the loop variable is
    // gone when the command runs.
    for (const bool want : {true, false}) {
        add_command(want ? "expect-interactable" : "expect-not-interactable", shape(1, 1),
                    [want](Runner& r, const Command& c) {
                        // A misspelt name or an object without a button never passes.
                        GameObject* o = r.game().find_any(c.args[0]);
                        if (!o) return Outcome::fail("no object \"" + c.args[0] + "\"");
                        auto* b = o->get_component<Button>();
                        if (!b) return Outcome::fail("\"" + c.args[0] + "\" has no button");
                        // The object is looked up even when inactive, so a hidden button counts as
                        // one that can't be pressed and satisfies expect-not-interactable.
                        if (pressable(*b) == want) return Outcome::ok();
                        if (want)
                            return Outcome::fail(!b->interactable ? "it is not interactable"
                                                                  : "it is hidden or disabled");
                        return Outcome::fail("it can be pressed");
                    });
    }
    add_command("expect-picture", shape(2, 2), [](Runner& r, const Command& c) {
        std::string why;
        GameObject* o = active_object(r, c.args[0], why);
        if (!o) return Outcome::fail(why);
        std::string picture;
        // An Image takes precedence over a ScreenTexture. The picture name must match exactly,
        // including its case and any folder part.
        if (auto* i = o->get_component<Image>())
            picture = i->picture;
        else if (auto* t = o->get_component<ScreenTexture>())
            picture = t->picture;
        else
            return Outcome::fail("\"" + c.args[0] + "\" has no picture");
        if (picture == c.args[1]) return Outcome::ok();
        return Outcome::fail("the picture is \"" + picture + "\"");
    });
    add_command("expect-fill", shape(2, 2, {1}), [](Runner& r, const Command& c) {
        std::string why;
        GameObject* o = active_object(r, c.args[0], why);
        if (!o) return Outcome::fail(why);
        auto* i = o->get_component<Image>();
        if (!i) return Outcome::fail("\"" + c.args[0] + "\" has no image");
        // The fill is a computed fraction, so it is compared within 0.001: 0.3334 passes for
        // 0.333, while 0.335 does not.
        if (std::abs(i->fill - number_arg(c.args[1])) <= 1e-3) return Outcome::ok();
        return Outcome::fail("the fill is " + number_text(i->fill));
    });
    // --- sound -------------------------------------------------------------------------------
    for (const bool want : {true, false}) {
        add_command(want ? "expect-playing" : "expect-not-playing", shape(1, 1),
                    [want](Runner& r, const Command& c) {
                        GameObject* o = r.game().find_any(c.args[0]);
                        if (!o) return Outcome::fail("no object \"" + c.args[0] + "\"");
                        // Without this test an object that has no source would count as silent and
                        // expect-not-playing would pass on it.
                        if (o->get_components<AudioSource>().empty())
                            return Outcome::fail("\"" + c.args[0] + "\" has no audio source");
                        if (any_playing(*o) == want) return Outcome::ok();
                        return Outcome::fail(want ? "it is silent" : "it is playing");
                    });
    }
    // --- the log ------------------------------------------------------------------------------
    add_command("until-log", shape(1, 2, {1}), [](Runner& r, const Command& c) {
        const double timeout = c.args.size() > 1 ? number_arg(c.args[1]) : 60.0;
        // The limit runs on the unscaled clock, so a game frozen by a time scale of 0 can still
        // time out.
        const double end = r.game().time().unscaled_time() + timeout;
        // The log is searched before the time is tested, so a line already logged since the mark
        // passes without running a frame, even with a timeout of 0.
        while (!r.game().log().contains_since(r.log_mark_, c.args[0])) {
            // The small margin keeps rounding in the summed frame times from adding one more frame
            // at the limit.
            if (r.game().time().unscaled_time() >= end - 1e-9)
                return Outcome::fail("no log line containing \"" + c.args[0] + "\" within " +
                                     number_text(timeout) + " s");
            if (!r.step())
                return Outcome::fail("the game quit before a log line containing \"" + c.args[0] +
                                     "\"");
        }
        // The mark goes to the end of the log, not just past the matching line: a second line
        // logged in the same frame is not seen by the next until-log. A timeout leaves the mark
        // where it was.
        r.mark_log();
        return Outcome::ok();
    });
    add_command("expect-no-log", shape(1, 1, {}, true), [](Runner& r, const Command& c) {
        std::size_t at = 0;
        const bool found = r.game().log().contains_since(r.log_mark_, c.args[0], &at);
        // Moved whether or not the text was found, so the next log command starts fresh after a
        // failure too. `at` remains usable, as it indexes the whole log and not the part after the
        // mark.
        r.mark_log();
        if (!found) return Outcome::ok();
        return Outcome::fail("logged: \"" + r.game().log().lines()[at].text + "\"");
    });
    // --- time ------------------------------------------------------------------------------
    CommandShape scale = shape(1, 1, {0});
    // The check is set before add_command is given the shape.
    scale.check = non_negative_number;
    add_command("set-time-scale", scale, [](Runner& r, const Command& c) {
        r.game().time().set_time_scale(static_cast<float>(number_arg(c.args[0])));
        return Outcome::ok();
    });
    CommandShape date = shape(1, 1);
    date.check = utc_date;
    add_command("set-date", date, [](Runner& r, const Command& c) {
        // The dereference relies on utc_date having accepted the argument.
        r.game().time().set_utc_seconds(static_cast<double>(*parse_utc_date(c.args[0])));
        return Outcome::ok();
    });
    add_command("expect-date", shape(1, 1), [](Runner& r, const Command& c) {
        // The calendar clock, to the second: "YYYY-MM-DD" compares the day only.
        const std::string now = r.game().time().utc_text();
        // Compares only as many characters as the argument has, so a bare day matches at any hour.
        // An empty argument would match every time and is refused.
        if (now.compare(0, c.args[0].size(), c.args[0]) == 0 && !c.args[0].empty())
            return Outcome::ok();
        return Outcome::fail("the game's clock reads " + now);
    });
}

}  // namespace mr::headless
