#pragma once
// The ad networks of a demonstration run (`--ads-demo`), so a person can watch the rotation
// and the reward path in the window: every network without a seam of its own fills every
// request after kDemoLoadSeconds of the player's time, and a show opens a plain
// "advertisement" panel of the game's own interface (prefabs/ad_demo_panel.json, on a
// canvas that survives scene switches, drawn and pressed like any other screen):
//
//   interstitial   the panel with the network's name and a close button ("AdDemoClose")
//   rewarded       the same with a countdown of kDemoVideoSeconds; closed after it has run
//                  out the video counts as watched, closed before as closed early
//
// The panel covers the screen and takes every press while it is up; the game's time scale is
// left to the game (the pause panel and the pop-ups manage it). Nothing is fetched and no ad
// network is reached.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "services/ads/ad_sdk.h"

namespace mr {
class Game;
class ComponentTypes;
}  // namespace mr

namespace mr::game {

/// Seconds of the player's time a demonstration network takes to fill a request.
inline constexpr double kDemoLoadSeconds = 1.5;
/// Seconds a demonstration video runs before it counts as watched.
inline constexpr double kDemoVideoSeconds = 5.0;

/// Every network without a seam of its own becomes a demonstration network (logged once).
void enable_ads_demo(Game& game);

/// A demonstration network: like a network's library it loads one ad of each kind as soon
/// as it is made and again after each show (so the networks that only answer whether they
/// are ready have ads too); each load takes kDemoLoadSeconds.
class DemoAdSdk final : public AdSdk {
public:
    DemoAdSdk(Game& game, ADS network);
    bool ready(AdKind kind) override { return slots_[index(kind)].loaded; }
    void load(AdKind kind, Loaded done) override;
    void show(AdKind kind, Ended done) override;
    void tick() override;

    /// Told of every load and show ("load interstitial", "show rewarded"), as the scripted
    /// stand-in tells its calls (the runner's "native" trace lines).
    std::function<void(const std::string& network, const std::string& call)> on_call;

private:
    static std::size_t index(AdKind k) { return static_cast<std::size_t>(k); }
    void note(AdKind kind, const char* call);
    struct Slot {
        bool loaded = false;
        double due = -1;  // unscaled game time the ad loading now is there; -1: none loading
        std::vector<Loaded> waiting;
    };
    void start_loading(Slot& slot);
    Game& game_;
    ADS network_;
    std::array<Slot, 2> slots_{};
};

/// The panel's component (on "AdDemoOverlay"): one ad at a time, the video's countdown, and
/// how the ad ended when it is closed.
class AdDemoPanel final : public Component {
public:
    AdDemoPanel();
    void update() override;

    /// Opens the panel for an ad of `network`; `done` hears how it ended once it is closed.
    /// False (and `done` not kept) while another ad is up.
    bool open(AdKind kind, const std::string& network, AdSdk::Ended done);
    /// The close button: the ad ends (a video watched once its countdown ran out).
    void Close();
    bool shown() const;
    /// Seconds the video still runs (0 for an interstitial or a video run out).
    double seconds_left() const;

private:
    void show_message(const char* key);
    void show_seconds();

    AdKind kind_ = AdKind::Interstitial;
    AdSdk::Ended done_;
    double ends_at_ = 0;  // unscaled game time the video counts as watched
    int seconds_shown_ = -1;
    bool earned_ = false;
};

void register_ad_demo_components(ComponentTypes& types);

}  // namespace mr::game
