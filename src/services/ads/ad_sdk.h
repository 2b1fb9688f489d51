#pragma once
// The seam between the rotation and one ad network: ask for an ad, ask whether one is
// ready, show it. A network answers on whatever thread it likes; the handler that owns the
// seam hands every answer to MainThread before it touches the rotation's state.
//
// No ad network is built into this game: the scripted stand-in below answers for all six.
// On the desktop it answers "no fill" at once, so the rotation falls through to the house
// ad; tests and headless scripts tell it what to answer per network and kind.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/server_data.h"

namespace mr {
class Game;
}

namespace mr::game {

enum class AdKind : std::uint8_t { Interstitial = 0, Rewarded = 1 };
/// How a shown ad ended. Interstitials always end `Watched`.
enum class AdOutcome : std::uint8_t { Watched, Closed, NotValidated };

class AdSdk {
public:
    using Loaded = std::function<void(bool filled)>;
    using Ended = std::function<void(AdOutcome)>;
    virtual ~AdSdk() = default;
    virtual bool ready(AdKind kind) = 0;
    /// Loads one ad; `done` once, from any thread, possibly before load() returns.
    virtual void load(AdKind kind, Loaded done) = 0;
    /// Shows the ready ad; `done` once, from any thread, when it is closed.
    virtual void show(AdKind kind, Ended done) = 0;
    /// Once per frame on the main thread (stand-ins deliver their answers here).
    virtual void tick() {}
};

/// The stand-in network: per kind, fill (an ad is there, and loads take one frame), no fill
/// after N frames, or no fill at once; a rewarded video ends as scripted (watched unless told
/// otherwise).
class ScriptedAdSdk final : public AdSdk {
public:
    enum class Answer : std::uint8_t { Fill, NoFill, NoFillNow };
    struct Script {
        Answer answer = Answer::NoFillNow;
        int frames = 1;  // for NoFill
    };

    explicit ScriptedAdSdk(std::string name) : name_(std::move(name)) {}

    /// `Fill`: the network has an ad at once, and again after each show.
    void set_script(AdKind kind, Script script) {
        scripts_[index(kind)] = script;
        loaded_[index(kind)] = script.answer == Answer::Fill;
    }
    void set_video_outcome(AdOutcome outcome) { outcome_ = outcome; }
    /// Advances pending answers by one frame; answers that are due are delivered.
    void tick() override;

    bool ready(AdKind kind) override { return loaded_[index(kind)]; }
    void load(AdKind kind, Loaded done) override;
    void show(AdKind kind, Ended done) override;

    /// What the stand-in did, in order ("load interstitial", "show rewarded", ...).
    std::vector<std::string> calls;
    /// Called with every line of `calls` as it is added (the runner's trace).
    std::function<void(const std::string& network, const std::string& call)> on_call;

private:
    static std::size_t index(AdKind k) { return static_cast<std::size_t>(k); }
    void note(std::string call);
    struct Pending {
        int frames;
        std::function<void()> deliver;
    };
    std::string name_;
    std::array<Script, 2> scripts_{};
    std::array<bool, 2> loaded_{};
    AdOutcome outcome_ = AdOutcome::Watched;
    std::vector<Pending> pending_;
};

/// The game's ad networks: one seam per network (scripted stand-ins unless a test puts its
/// own), and whether the desktop demonstration fills (--ads-demo, ad_demo.h).
struct AdNetworks {
    std::map<ADS, std::unique_ptr<AdSdk>> sdks;
    /// The scripted stand-in of `network`, made on first use (in place of any other seam).
    ScriptedAdSdk& scripted(ADS network);
    /// The seam of `network`: what was put there, else a stand-in made on first use (the
    /// demonstration network in a demonstration run, the scripted one otherwise).
    AdSdk& sdk(ADS network);
    /// Ticks every seam.
    void tick();
    /// A demonstration run (enable_ads_demo): stand-ins made from now on fill and show.
    bool demo = false;
    Game* game = nullptr;
    std::function<void(const std::string&, const std::string&)> on_call;
};

AdNetworks& ad_networks(Game& game);

/// "VIDEOADS" ... "APPLOVIN"; empty for values that name no network.
std::string network_name(ADS network);
/// The network of a name as above (case-insensitive); NONE when it names none.
ADS network_from_name(const std::string& name);
/// True for the six networks a request can be handed to.
bool requestable(ADS network);

}  // namespace mr::game
