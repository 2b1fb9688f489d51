#include "app/headless/play_commands.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless/drive_commands.h"
#include "app/headless/runner.h"
#include "level/bus_controller.h"
#include "level/level_rules.h"
#include "passengers/children_manager.h"
#include "passengers/drop_check.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace mr::headless {

namespace {

constexpr double kDefaultTimeout = 600.0;
// The buttons that close the level's pop-ups, in the order a player meets them.
constexpr std::array<std::string_view, 6> kCloseButtons = {"Okbtn2", "Okbtn3", "Okbtn4",
                                                           "Okbtn5", "OkBtn",  "OkBtn1"};
// Where a finger taps to close the tutorial's instruction screen (it closes on any touch).
constexpr float kScreenCentreX = 640.0f, kScreenCentreY = 400.0f;
// Longest wait for a stop's children to board, and for a school to check its delivery
// once the bus stands in it, seconds of game time.
constexpr double kBoardingWait = 40.0;
constexpr double kDeliveryWait = 15.0;
// The play's time is up within this much, seconds.
constexpr double kTimeUp = 1e-3;

// The play of one level: its clock, and the pop-ups closed as they come.
class Play {
public:
    Play(Runner& r, double timeout, float time_limit, bool tutorial)
        : r_(r),
          end_(r.game().time().time() + timeout),
          timeout_(timeout),
          time_limit_(time_limit),
          tutorial_(tutorial),
          scene_(r.game().scenes().active_scene_name()) {
        // The level asked for "LevelComplete": the scene manager names the scene in the log
        // whether it switches to it or this build has no such scene.
        const std::string asked = "\"" + std::string(game::scene_names::kLevelComplete) + "\"";
        // Every delivery check of a school is logged as "CallLevelComplete".
        watch_ = r.game().log().subscribe([asked, won = won_, n = deliveries_](const LogLine& l) {
            if (l.text.find(asked) != std::string::npos) *won = true;
            if (l.text == "CallLevelComplete") ++*n;
        });
    }

    // The level is won or failed.
    bool over() {
        const std::string& scene = game().scenes().active_scene_name();
        return *won_ || scene == game::scene_names::kLevelComplete ||
               scene == game::scene_names::kLevelFailed;
    }
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;

    Game& game() { return r_.game(); }

    // Closes what freezes the game: a pop-up's button, or the tutorial's instruction
    // screen, which a touch anywhere closes. Runs frames.
    void close_popups() {
        Game& g = game();
        if (g.time().time_scale() > 0.0f || over()) return;
        for (std::string_view name : kCloseButtons) {
            if (auto target = g.ui().find_pressable(std::string(name))) {
                g.log().infof("play-level: closes the pop-up with \"{}\"", name);
                press(target->rect.center());
                return;
            }
        }
        if (tutorial_) press({kScreenCentreX, kScreenCentreY});
    }

    // Runs frames until `done` holds; fails when the level ends first, the game quits or
    // `seconds` of game time (or the play's timeout) pass.
    template <class Done>
    bool run_until(Done done, double seconds) {
        const double until = std::min(end_, game().time().time() + seconds);
        const double wall_end = game().time().unscaled_time() + seconds * 2 + 30;
        while (!done()) {
            if (over() || game().time().time() >= until ||
                game().time().unscaled_time() >= wall_end)
                return false;
            close_popups();
            note_rest();
            if (!r_.step()) return false;
        }
        return true;
    }

    // Keeps the countdown's rest while the level runs (the next scene starts its own clock).
    void note_rest() {
        if (!*won_ && game().scenes().active_scene_name() == scene_)
            rest_ = time_limit_ - game().time().time_since_level_load();
    }
    double rest() const { return rest_; }
    int deliveries() const { return *deliveries_; }

    double left() { return end_ - game().time().time(); }
    double timeout() const { return timeout_; }

    Outcome ended_early(const std::string& doing) {
        Game& g = game();
        if (g.scenes().active_scene_name() == game::scene_names::kLevelFailed)
            return Outcome::fail(
                "play-level: the level was failed while " + doing + " (LevelFailCond " +
                std::to_string(g.prefs().get_int(game::keys::kLevelFailCond.name)) + ")");
        if (g.time().time() >= end_ - kTimeUp)
            return Outcome::fail("play-level: the level was not won within " +
                                 number_text(timeout_) + " s of game time (" + doing + ")");
        return Outcome::fail("play-level: " + doing + " did not finish");
    }

private:
    void press(Vec2 p) {
        game().input().feed_pointer_down(p);
        r_.step();
        game().input().feed_pointer_up();
        r_.step();
    }

    Runner& r_;
    double end_;
    double timeout_;
    double time_limit_;
    bool tutorial_;
    std::string scene_;
    double rest_ = 0;
    std::shared_ptr<bool> won_ = std::make_shared<bool>(false);
    std::shared_ptr<int> deliveries_ = std::make_shared<int>(0);
    Subscription watch_;
};

std::vector<std::string> sorted_names(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

Outcome play_level(Runner& r, const Command& c) {
    Game& game = r.game();
    const double timeout = c.args.empty() ? kDefaultTimeout : number_arg(c.args[0]);
    // The level builds its objects in the frame it is loaded: give it one.
    r.step();

    std::vector<std::string> stops, schools;
    for (game::ChildrenManager* m : game.find_objects_of_type<game::ChildrenManager>())
        stops.push_back(m->game_object().name());
    for (game::DropCheck* d : game.find_objects_of_type<game::DropCheck>()) {
        const GameObject& zone = d->game_object();
        schools.push_back(zone.parent() ? zone.parent()->name() : zone.name());
    }
    stops = sorted_names(std::move(stops));
    schools = sorted_names(std::move(schools));
    const game::LevelRules* rules = game::LevelRules::find(game);
    const bool tutorial = !game.find_objects_of_type<game::ChildrenManager1>().empty();
    Play play(r, timeout, rules ? rules->time_limit : 0.0f, tutorial);
    const int needed = tutorial ? 0 : (rules ? std::max(1, rules->deliveries) : 1);
    if (stops.empty()) return Outcome::fail("play-level: the level has no stop to drive to");
    if (static_cast<int>(schools.size()) < needed)
        return Outcome::fail("play-level: the level needs " + std::to_string(needed) +
                             " deliveries but has " + std::to_string(schools.size()) + " schools");
    game.log().infof("play-level: {} stops, then {} of {} schools", stops.size(), needed,
                     schools.size());

    DriveOptions to_stop;
    to_stop.each_frame = [&play](Runner&) {
        play.close_popups();
        play.note_rest();
    };
    for (const std::string& stop : stops) {
        // The objective pop-up freezes the level at its start: closed before driving.
        play.close_popups();
        if (play.over()) return play.ended_early("driving to \"" + stop + "\"");
        Outcome o = drive_bus_to(r, stop, play.left(), to_stop);
        if (o.kind != Outcome::Kind::ok) {
            if (play.over() || play.left() <= kTimeUp)
                return play.ended_early("driving to \"" + stop + "\"");
            return Outcome::fail("play-level: " + o.message);
        }
        // The game holds the bus while the children board; it gives it back when the
        // first of them is seated.
        auto given_back = [&game] {
            const game::BusController* bus = game::BusController::active(game);
            return bus && bus->busmove;
        };
        if (!play.run_until(given_back, kBoardingWait)) {
            if (tutorial && play.over()) return Outcome::ok();
            return play.ended_early("waiting for the children at \"" + stop + "\"");
        }
        game.log().infof("play-level: boarded at \"{}\"", stop);
    }
    if (tutorial) {
        // The tutorial ends on its own once the next child is seated.
        if (!play.run_until([&play] { return play.over(); }, play.left()) && !play.over())
            return play.ended_early("finishing the tutorial");
    }

    DriveOptions to_school = to_stop;
    to_school.front_on_target = true;
    for (int i = 0; i < needed && !play.over(); ++i) {
        const std::string& school = schools[static_cast<std::size_t>(i)];
        const int before = play.deliveries();
        Outcome o = drive_bus_to(r, school, play.left(), to_school);
        if (o.kind != Outcome::Kind::ok) {
            if (play.over()) break;
            if (play.left() <= kTimeUp) return play.ended_early("driving to \"" + school + "\"");
            return Outcome::fail("play-level: " + o.message);
        }
        // The front holds in the zone until the delivery is checked: the school counts it
        // 1.5 s after the front came in (perhaps while the bus still brakes inside) and
        // checks it 3.5 s or 7 s later, giving the bus back when more are needed.
        auto delivered = [&play, before] { return play.deliveries() > before; };
        if (!play.run_until(delivered, kDeliveryWait)) {
            if (play.over()) break;
            return play.ended_early("holding the front in \"" + school + "\"");
        }
        game.log().infof("play-level: delivered at \"{}\"", school);
    }
    if (!play.run_until([&play] { return play.over(); }, std::max(0.0, play.left())))
        return play.ended_early("waiting for the level to be won");
    if (game.scenes().active_scene_name() == game::scene_names::kLevelFailed)
        return play.ended_early("playing the level");
    game.log().infof("play-level: won with {:.1f} s of the time limit left", play.rest());
    return Outcome::ok();
}

}  // namespace

void register_play_commands(Runner& runner) {
    runner.add_command("play-level", shape(0, 1, {0}), play_level);
}

}  // namespace mr::headless
