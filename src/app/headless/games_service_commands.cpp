/*
 * Traces the calls that the games service port reports, keeps them in order, and lets a script
 * choose how the scripted service answers. Registration sets the cloud folder if one is given,
 * then subscribes a callback on the port. The list it fills is shared with expect-games-service,
 * which searches it and moves a mark forward. The games-service command writes its settings
 * straight into the scripted service, installing that on first use.
 */
#include "app/headless/games_service_commands.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "services/games_service.h"

namespace mr::headless {

namespace {
// Filled by the port's callback and searched by expect-games-service from `mark` on. Entries are
// not removed, so `mark` stays a valid index, at most calls.size().
struct SeenCalls {
    std::vector<game::GamesServiceCall> calls;
    std::size_t mark = 0;
};

// A scripted service already installed is reused, so settings from earlier commands last; anything
// else on the port is replaced. The reference is taken before the move, after which the port owns
// the object.
game::ScriptedGamesService& scripted(Runner& r) {
    game::GamesServicePort& port = game::games_service_port(r.game());
    if (auto* s = dynamic_cast<game::ScriptedGamesService*>(port.installed())) return *s;
    auto service = std::make_unique<game::ScriptedGamesService>();
    game::ScriptedGamesService& s = *service;
    port.install(std::move(service));
    return s;
}

std::string describe(const game::GamesServiceCall& c) {
    std::string s = c.method;
    for (const auto& a : c.args) s += " \"" + a + "\"";
    return s;
}
}  // namespace

void register_games_service_commands(Runner& runner) {
    if (!runner.options().cloud_folder.empty())
        game::set_cloud_folder(runner.game(), runner.options().cloud_folder);

    auto seen = std::make_shared<SeenCalls>();
    runner.keep(
        game::games_service_port(runner.game()).on_call([&runner, seen](game::GamesServiceCall c) {
            runner.trace_event("native", [&](std::string& s) {
                nlohmann::json args = nlohmann::json::array({c.method});
                for (const auto& a : c.args) args.push_back(a);
                // With `replace`, an argument that is not valid UTF-8 is written with replacement
                // characters; the default handler would throw.
                s += ",\"method\":\"gamesService\",\"arguments\":" +
                     args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            });
            // Moved last, because the trace lambda above reads `c` by reference.
            seen->calls.push_back(std::move(c));
        }));

    CommandShape gs = shape(2, 3, {}, true);
    gs.check = [](const std::vector<std::string>& a) -> std::string {
        const std::string& what = a[0];
        const bool ok_fail = a[1] == "ok" || a[1] == "fail";
        if (what == "auth" || what == "read") return ok_fail ? "" : what + " takes ok or fail";
        if (what == "open")
            return ok_fail && a.size() == 2 ? "" : "open takes ok or fail, nothing more";
        if (what == "network")
            return (a[1] == "on" || a[1] == "off") && a.size() == 2 ? ""
                                                                    : "network takes on or off";
        return "games-service takes auth, open, read or network";
    };
    runner.add_command("games-service", gs, [](Runner& r, const Command& cmd) {
        game::ScriptedGamesService& s = scripted(r);
        const bool ok = cmd.args[1] == "ok";
        const std::string text = cmd.args.size() > 2 ? cmd.args[2] : std::string();
        if (cmd.args[0] == "auth") {
            s.auth_ok = ok;
            if (cmd.args.size() > 2) s.auth_message = text;
        } else if (cmd.args[0] == "open") {
            s.open_ok = ok;
        } else if (cmd.args[0] == "read") {
            s.read_ok = ok;
            // Assigned even without TEXT, so a plain "read ok" empties the bytes, whereas "auth
            // ok" keeps the earlier message.
            s.read_bytes.assign(text.begin(), text.end());
        } else {
            s.network = cmd.args[1] == "on";
        }
        return Outcome::ok();
    });

    runner.add_command("expect-games-service", shape(1, 8), [seen](Runner&, const Command& cmd) {
        for (std::size_t i = seen->mark; i < seen->calls.size(); ++i) {
            const game::GamesServiceCall& c = seen->calls[i];
            // cmd.args counts CALL too: "open a" has 2 entries, so a call with no arguments (0 + 1
            // < 2) is skipped and c.args[a - 1] stays in range.
            if (c.method != cmd.args[0] || c.args.size() + 1 < cmd.args.size()) continue;
            bool same = true;
            for (std::size_t a = 1; a < cmd.args.size() && same; ++a)
                same = c.args[a - 1] == cmd.args[a];
            if (!same) continue;
            // Calls before the match are passed over as well: after open, read, commit, a match on
            // read sets the mark to 2, and open is no longer found. A failed check leaves the mark
            // alone.
            seen->mark = i + 1;
            return Outcome::ok();
        }
        std::string found;
        for (std::size_t i = seen->mark; i < seen->calls.size() && i < seen->mark + 8; ++i)
            found += (found.empty() ? "" : "; ") + describe(seen->calls[i]);
        return Outcome::fail(found.empty()
                                 ? "no games-service call since the last check"
                                 : "the games-service calls since the last check: " + found);
    });
}

}  // namespace mr::headless
