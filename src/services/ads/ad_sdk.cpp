/*
 * Supplies the ad networks behind one interface, creating each on first use and simulating those
 * that are scripted. A scripted network queues its answers with a frame countdown, and
 * AdNetworks::tick() passes each frame on so that they arrive later, as a real network's would.
 * The exception is NoFillNow, which answers inside load() itself. Calls are recorded per network
 * and forwarded to a common hook.
 */
#include "services/ads/ad_sdk.h"

#include <algorithm>
#include <cctype>

#include "platform/game.h"
#include "services/ads/ad_demo.h"

namespace mr::game {

namespace {
const char* kind_name(AdKind k) {
    return k == AdKind::Interstitial ? "interstitial" : "rewarded";
}
}  // namespace

void ScriptedAdSdk::note(std::string call) {
    // The hook runs first because the next line moves the string away.
    if (on_call) on_call(name_, call);
    calls.push_back(std::move(call));
}

void ScriptedAdSdk::tick() {
    // Due callbacks are taken out of pending_ before any runs, since one may call load() or show()
    // and append to it. Such additions wait for a later tick.
    std::vector<std::function<void()>> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (--it->frames <= 0) {
            due.push_back(std::move(it->deliver));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& d : due) d();
}

void ScriptedAdSdk::load(AdKind kind, Loaded done) {
    const Script s = scripts_[index(kind)];
    note(std::string("load ") + kind_name(kind));
    switch (s.answer) {
        case Answer::NoFillNow:
            done(false);
            return;
        case Answer::NoFill:
            // At least one frame, so this answer never arrives inside load(); 3 frames means the
            // third tick.
            pending_.push_back({std::max(1, s.frames), [done] { done(false); }});
            return;
        case Answer::Fill:
            pending_.push_back({1, [this, kind, done] {
                                    loaded_[index(kind)] = true;
                                    done(true);
                                }});
            return;
    }
}

void ScriptedAdSdk::show(AdKind kind, Ended done) {
    note(std::string("show ") + kind_name(kind));
    loaded_[index(kind)] = false;
    // The outcome and the refill are fixed when the show starts, so changing the script before the
    // next tick doesn't affect it.
    const AdOutcome outcome = kind == AdKind::Rewarded ? outcome_ : AdOutcome::Watched;
    const bool refill = scripts_[index(kind)].answer == Answer::Fill;
    pending_.push_back({1, [this, kind, refill, done, outcome] {
                            // Set before done(), so a callback that checks for a loaded ad already
                            // finds the refill.
                            if (refill) loaded_[index(kind)] = true;
                            done(outcome);
                        }});
}

ScriptedAdSdk& AdNetworks::scripted(ADS network) {
    auto& slot = sdks[network];
    // An entry of another type also fails this cast and is replaced, which destroys it and
    // invalidates references to it.
    auto* s = dynamic_cast<ScriptedAdSdk*>(slot.get());
    if (!s) {
        auto made = std::make_unique<ScriptedAdSdk>(network_name(network));
        s = made.get();
        s->on_call = [this](const std::string& n, const std::string& c) {
            // The hook is looked up at each call, so one installed after the network was created
            // still works.
            if (on_call) on_call(n, c);
        };
        slot = std::move(made);
    }
    return *s;
}

AdSdk& AdNetworks::sdk(ADS network) {
    auto it = sdks.find(network);
    // An existing entry wins, so changing demo later affects only networks not yet created.
    if (it != sdks.end() && it->second) return *it->second;
    if (demo && game) {
        auto made = std::make_unique<DemoAdSdk>(*game, network);
        made->on_call = [this](const std::string& n, const std::string& c) {
            if (on_call) on_call(n, c);
        };
        AdSdk& demo_sdk = *made;
        sdks[network] = std::move(made);
        return demo_sdk;
    }
    return scripted(network);
}

void AdNetworks::tick() {
    for (auto& [network, sdk] : sdks) {
        if (sdk) sdk->tick();
    }
}

AdNetworks& ad_networks(Game& game) {
    AdNetworks& networks = game.shared<AdNetworks>();
    // Without the game pointer, sdk() can't build demo networks and falls back to scripted ones.
    networks.game = &game;
    return networks;
}

std::string network_name(ADS network) {
    switch (network) {
        case ADS::VIDEOADS:
            return "VIDEOADS";
        case ADS::ADMOB:
            return "ADMOB";
        case ADS::VUNGLE:
            return "VUNGLE";
        case ADS::IRONSOURCE:
            return "IRONSOURCE";
        case ADS::FACEBOOK:
            return "FACEBOOK";
        case ADS::APPLOVIN:
            return "APPLOVIN";
        default:
            return {};
    }
}

ADS network_from_name(const std::string& name) {
    std::string up = name;
    // Names match in any case, so "admob" finds ADMOB. The unsigned cast is needed because
    // toupper() is undefined for negative char values.
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (ADS a :
         {ADS::VIDEOADS, ADS::ADMOB, ADS::VUNGLE, ADS::IRONSOURCE, ADS::FACEBOOK, ADS::APPLOVIN}) {
        if (network_name(a) == up) return a;
    }
    return ADS::NONE;
}

bool requestable(ADS network) {
    // Relies on the network values lying together in the enum, from VIDEOADS to APPLOVIN.
    return network >= ADS::VIDEOADS && network <= ADS::APPLOVIN;
}

}  // namespace mr::game
