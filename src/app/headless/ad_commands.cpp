#include "app/headless/ad_commands.h"

#include <string>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "services/ads/ad_demo.h"
#include "services/ads/ad_sdk.h"

namespace mr::headless {

namespace {
// Networks that ad-video walks through; one left out here would keep its earlier video outcome.
constexpr game::ADS kNetworks[] = {game::ADS::VIDEOADS,   game::ADS::ADMOB,    game::ADS::VUNGLE,
                                   game::ADS::IRONSOURCE, game::ADS::FACEBOOK, game::ADS::APPLOVIN};
}  // namespace

void register_ad_commands(Runner& runner) {
    if (runner.options().ads_demo) {
        game::enable_ads_demo(runner.game());
        if (runner.options().service_url.empty())
            runner.game().log().info(
                "Ads demo: without --service-url the game starts offline and shows no ads "
                "(bash scripts/run.sh --online --ads-demo)");
    }
    // The callback holds the runner by reference, so the runner must outlive the calls. The text
    // begins with a comma because it continues an object already begun, and dump() does the
    // quoting.
    game::ad_networks(runner.game()).on_call = [&runner](const std::string& network,
                                                         const std::string& call) {
        runner.trace_event("native", [&](std::string& s) {
            s +=
                ",\"method\":\"ad\",\"arguments\":" + nlohmann::json::array({network, call}).dump();
        });
    };

    CommandShape ads = shape(3, 4);
    ads.check = [](const std::vector<std::string>& a) -> std::string {
        if (game::network_from_name(a[0]) == game::ADS::NONE)
            return "ads takes a network: VIDEOADS, ADMOB, VUNGLE, IRONSOURCE, FACEBOOK, APPLOVIN";
        if (a[1] != "interstitial" && a[1] != "rewarded")
            return "ads takes interstitial or rewarded";
        if (a[2] != "fill" && a[2] != "nofill" && a[2] != "nofill-now")
            return "ads takes fill, nofill or nofill-now";
        // An empty word needs its own test, since find_first_not_of finds nothing wrong in it.
        // Digits only means 30 passes while -5 and 1.5 are refused.
        if (a.size() == 4 &&
            (a[3].empty() || a[3].find_first_not_of("0123456789") != std::string::npos))
            return "ads takes a number of frames";
        return "";
    };
    runner.add_command("ads", ads, [](Runner& r, const Command& cmd) {
        using Answer = game::ScriptedAdSdk::Answer;
        game::ScriptedAdSdk::Script script;
        // After the check, the last branch can only be nofill-now.
        script.answer = cmd.args[2] == "fill"     ? Answer::Fill
                        : cmd.args[2] == "nofill" ? Answer::NoFill
                                                  : Answer::NoFillNow;
        // Without a fourth word, frames keeps the default of Script.
        if (cmd.args.size() == 4) script.frames = std::stoi(cmd.args[3]);
        const auto kind =
            cmd.args[1] == "rewarded" ? game::AdKind::Rewarded : game::AdKind::Interstitial;
        game::ad_networks(r.game())
            .scripted(game::network_from_name(cmd.args[0]))
            .set_script(kind, script);
        return Outcome::ok();
    });

    CommandShape video = shape(1, 1);
    video.check = [](const std::vector<std::string>& a) -> std::string {
        return a[0] == "watched" || a[0] == "closed" || a[0] == "notvalidated"
                   ? ""
                   : "ad-video takes watched, closed or notvalidated";
    };
    runner.add_command("ad-video", video, [](Runner& r, const Command& cmd) {
        const game::AdOutcome outcome = cmd.args[0] == "watched"  ? game::AdOutcome::Watched
                                        : cmd.args[0] == "closed" ? game::AdOutcome::Closed
                                                                  : game::AdOutcome::NotValidated;
        for (game::ADS n : kNetworks)
            game::ad_networks(r.game()).scripted(n).set_video_outcome(outcome);
        return Outcome::ok();
    });
}

}  // namespace mr::headless
