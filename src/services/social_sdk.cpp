#include "services/social_sdk.h"

#include "platform/game.h"

namespace mr::game {

namespace {
std::size_t index(SocialNetwork n) {
    return static_cast<std::size_t>(n);
}
}  // namespace

const char* social_network_name(SocialNetwork network) {
    return network == SocialNetwork::Facebook ? "facebook" : "twitter";
}

void DesktopSocialSdk::login(SocialNetwork, LoginDone done) {
    SocialLogin result;
    result.error = kNotAvailable;
    done(std::move(result));
}

void DesktopSocialSdk::share_link(const std::string&, ShareDone done) {
    done(false, kNotAvailable);
}

void ScriptedSocialSdk::script_login(SocialNetwork network, SocialLogin answer) {
    answers_[index(network)] = std::move(answer);
}

bool ScriptedSocialSdk::logged_in(SocialNetwork network) {
    return logged_in_[index(network)];
}

void ScriptedSocialSdk::login(SocialNetwork network, LoginDone done) {
    note(std::string("login ") + social_network_name(network));
    SocialLogin answer = answers_[index(network)];
    // A login that was never scripted has ok false and no error text; this gives the failure a
    // reason.
    if (!answer.ok && answer.error.empty()) answer.error = "login refused";
    // Stored before the callback runs, so logged_in already agrees with the answer there. A
    // refused login also clears an earlier successful one.
    logged_in_[index(network)] = answer.ok;
    done(std::move(answer));
}

void ScriptedSocialSdk::logout(SocialNetwork network) {
    note(std::string("logout ") + social_network_name(network));
    logged_in_[index(network)] = false;
}

void ScriptedSocialSdk::use_web_share_dialog() {
    note("web share dialog");
}

void ScriptedSocialSdk::share_link(const std::string& link, ShareDone done) {
    note("share " + link);
    done(share_ok, share_ok ? "shared" : "share refused");
}

bool ScriptedSocialSdk::start_push(const PushStart& settings) {
    note(push_available ? "push start" : "push unavailable");
    if (!push_available) return false;
    push_starts.push_back(settings);
    return true;
}

void ScriptedSocialSdk::note(std::string call) {
    calls.push_back(std::move(call));
    if (on_call) on_call(calls.back());
}

SocialSdk& social_sdk(Game& game) {
    SocialServices& s = game.shared<SocialServices>();
    if (!s.sdk) s.sdk = std::make_unique<DesktopSocialSdk>();
    return *s.sdk;
}

ScriptedSocialSdk& scripted_social_sdk(Game& game) {
    SocialServices& s = game.shared<SocialServices>();
    if (auto* scripted = dynamic_cast<ScriptedSocialSdk*>(s.sdk.get())) return *scripted;
    auto sdk = std::make_unique<ScriptedSocialSdk>();
    ScriptedSocialSdk& out = *sdk;
    // The listener is looked up at each call, so one set after this point is heard too.
    out.on_call = [&game](const std::string& call) {
        if (auto& listener = game.shared<SocialServices>().on_call) listener(call);
    };
    // This destroys any sdk held before, so references obtained earlier from social_sdk must not
    // be used afterwards.
    s.sdk = std::move(sdk);
    return out;
}

}  // namespace mr::game
