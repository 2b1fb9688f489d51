#include "app/headless/social_commands.h"

#include <string>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "services/social_sdk.h"

namespace mr::headless {

namespace {
// Yields a quoted JSON string. Bytes that are not valid UTF-8 become the replacement character; by
// default dump would throw on them.
std::string json_text(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void trace_call(Runner& runner, const std::string& call) {
    runner.trace_event("native", [&](std::string& s) {
        s += ",\"method\":\"social\",\"arguments\":[" + json_text(call) + "]";
    });
}
}  // namespace

// The listeners capture the runner by reference, so they must not be called once it is gone.
void register_social_commands(Runner& runner) {
    runner.game().shared<game::SocialServices>().on_call = [&runner](const std::string& call) {
        trace_call(runner, call);
    };
    runner.app_services()->set_clipboard_listener([&runner](const std::string& text) {
        runner.trace_event("clipboard",
                           [&](std::string& s) { s += ",\"text\":" + json_text(text); });
    });

    CommandShape social = shape(2, 3);
    social.check = [](const std::vector<std::string>& a) -> std::string {
        if (a[0] != "facebook" && a[0] != "twitter") return "social takes facebook or twitter";
        // The shape admits two or three words; tying the third to ok is what lets the handler read
        // args[2].
        if (a[1] == "ok") return a.size() == 3 ? "" : "social ... ok takes the player's name";
        if (a[1] == "fail") return a.size() == 2 ? "" : "social ... fail takes nothing more";
        return "social takes ok NAME or fail";
    };
    runner.add_command("social", social, [](Runner& r, const Command& cmd) {
        game::SocialLogin answer;
        answer.ok = cmd.args[1] == "ok";
        if (answer.ok) answer.name = cmd.args[2];
        const auto network = cmd.args[0] == "facebook" ? game::SocialNetwork::Facebook
                                                       : game::SocialNetwork::Twitter;
        game::scripted_social_sdk(r.game()).script_login(network, answer);
        return Outcome::ok();
    });

    CommandShape push = shape(1, 1);
    push.check = [](const std::vector<std::string>& a) -> std::string {
        return a[0] == "available" ? "" : "push takes available";
    };
    runner.add_command("push", push, [](Runner& r, const Command&) {
        game::scripted_social_sdk(r.game()).push_available = true;
        return Outcome::ok();
    });
}

}  // namespace mr::headless
