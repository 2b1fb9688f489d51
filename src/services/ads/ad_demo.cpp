/*
 * Simulates ad networks with a clock and a panel. DemoAdSdk keeps one slot for each ad kind:
 * start_loading sets the time the ad is due, and tick, which has to run each frame, marks it
 * loaded and answers the callers waiting. A show empties the slot, starts the next load and passes
 * the end callback to the one AdDemoPanel, built from its file on first use. The panel counts a
 * video down in update and reports the outcome in Close. Times are unscaled, so a paused game does
 * not stop them.
 */
#include "services/ads/ad_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/screen_language.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/label_text.h"
#include "platform/text_table.h"
#include "platform/ui.h"

namespace mr::game {

namespace {
constexpr const char* kPanelFile = "prefabs/ad_demo_panel.json";
constexpr std::string_view kOverlay = "AdDemoOverlay", kPanel = "AdDemo",
                           kNetworkLabel = "AdDemoNetwork", kMessage = "AdDemoMessage",
                           kSeconds = "AdDemoSeconds", kProgress = "AdDemoProgress",
                           kScreen = "AdDemoScreen";
// The "video": the game's own splash animation, run through in the video's length; an
// interstitial shows its last picture.
constexpr int kVideoFrames = 240;
// The clamp matters at the end of a video: a fully played one asks for frame 1.0 * 240 = 240, and
// the last picture is 239.
std::string video_frame(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "splash/frame_%03d.png", std::clamp(i, 0, kVideoFrames - 1));
    return name;
}

// The panel, built the first time an ad is shown; it lives on through scene switches.
AdDemoPanel* panel(Game& game) {
    if (GameObject* o = game.find_any(kOverlay)) return o->get_component<AdDemoPanel>();
    SceneFileLoader loader(game);
    GameObject* o = loader.load_file(kPanelFile) ? game.find_any(kOverlay) : nullptr;
    if (!o) {
        game.log().errorf("Ads demo: {} could not be built; the ad is not shown", kPanelFile);
        return nullptr;
    }
    // Without this the overlay would go away with the scene in which the first ad was shown.
    o->dont_destroy_on_load();
    return o->get_component<AdDemoPanel>();
}

Label* label_of(GameObject& root, std::string_view name) {
    GameObject* o = root.find_descendant(name);
    return o ? o->get_component<Label>() : nullptr;
}
}  // namespace

void enable_ads_demo(Game& game) {
    AdNetworks& networks = ad_networks(game);
    if (networks.demo) return;
    networks.demo = true;
    game.log().infof(
        "Ads demo: every ad network fills after {:.1f} s and shows the demonstration panel",
        kDemoLoadSeconds);
}

// --- DemoAdSdk -------------------------------------------------------------------------------

DemoAdSdk::DemoAdSdk(Game& game, ADS network) : game_(game), network_(network) {
    for (Slot& slot : slots_) start_loading(slot);
}

void DemoAdSdk::start_loading(Slot& slot) {
    // An ad in hand or a load under way is left alone; otherwise repeated requests would keep
    // pushing the due time back.
    if (slot.loaded || slot.due >= 0) return;
    slot.due = game_.time().unscaled_time() + kDemoLoadSeconds;
}

void DemoAdSdk::note(AdKind kind, const char* call) {
    if (on_call)
        on_call(network_name(network_),
                std::string(call) + (kind == AdKind::Rewarded ? " rewarded" : " interstitial"));
}

void DemoAdSdk::load(AdKind kind, Loaded done) {
    note(kind, "load");
    Slot& slot = slots_[index(kind)];
    if (slot.loaded) {
        // The answer comes before load returns, so a caller must be ready to hear it inside its
        // own call.
        done(true);
        return;
    }
    start_loading(slot);
    // A request made while a load is running joins it: the due time stays, and all who wait are
    // answered in the same tick.
    slot.waiting.push_back(std::move(done));
}

void DemoAdSdk::tick() {
    const double now = game_.time().unscaled_time();
    for (Slot& slot : slots_) {
        if (slot.due < 0 || slot.due > now) continue;
        slot.loaded = true;
        slot.due = -1;
        // The list is moved out before the calls, because a callback may call load again and add
        // to slot.waiting while this loop runs.
        std::vector<Loaded> waiting = std::move(slot.waiting);
        slot.waiting.clear();
        for (Loaded& done : waiting) done(true);
    }
}

void DemoAdSdk::show(AdKind kind, Ended done) {
    note(kind, "show");
    Slot& slot = slots_[index(kind)];
    // The ad is used up even if the panel refuses it below. The next load runs while this ad is
    // still on screen: shown at 10.0 s, the next is there from 11.5 s.
    slot.loaded = false;
    start_loading(slot);  // the next one
    AdDemoPanel* p = panel(game_);
    // done is passed as a copy, so it can still be called below when open returns false.
    if (p && p->open(kind, network_name(network_), done)) return;
    // Nothing to show it on: the ad ends at once, a video unwatched.
    done(kind == AdKind::Rewarded ? AdOutcome::Closed : AdOutcome::Watched);
}

// --- AdDemoPanel -----------------------------------------------------------------------------

AdDemoPanel::AdDemoPanel() {
    bind("Close", [this] { Close(); });
}

bool AdDemoPanel::shown() const {
    GameObject* p = const_cast<AdDemoPanel*>(this)->game_object().find_descendant(kPanel);
    return p && p->active_self();
}

double AdDemoPanel::seconds_left() const {
    if (!shown() || kind_ != AdKind::Rewarded) return 0;
    return std::max(0.0, ends_at_ - const_cast<AdDemoPanel*>(this)->game().time().unscaled_time());
}

bool AdDemoPanel::open(AdKind kind, const std::string& network, AdSdk::Ended done) {
    // Tested before a field is written, so the ad that is up keeps its callback and countdown.
    if (shown()) {
        log().infof("Ads demo: an ad is up; the {} ad is not shown", network);
        return false;
    }
    GameObject* p = game_object().find_descendant(kPanel);
    if (!p) return false;
    kind_ = kind;
    done_ = std::move(done);
    earned_ = false;
    // No countdown value is -1, so the next show_seconds writes the label even if the last ad
    // stopped at the same number.
    seconds_shown_ = -1;
    ends_at_ = game().time().unscaled_time() + kDemoVideoSeconds;
    if (Label* l = label_of(game_object(), kNetworkLabel)) l->values["network"] = network;
    const bool video = kind == AdKind::Rewarded;
    for (std::string_view part : {kSeconds, kProgress}) {
        if (GameObject* o = game_object().find_descendant(part)) o->set_active(video);
    }
    show_message(video ? "AdDemoVideoText" : "AdDemoInterstitialText");
    if (video) {
        show_seconds();
    } else if (GameObject* o = game_object().find_descendant(kScreen)) {
        if (auto* screen = o->get_component<Image>())
            screen->picture = video_frame(kVideoFrames - 1);
    }
    if (GameObject* o = game_object().find_descendant(kScreen))
        o->transform().set_local_position({video ? -90.0f : 0.0f, 30.0f, 0.0f});
    p->set_active(true);
    log().infof("Ads demo: {} {} shown", network, video ? "rewarded video" : "interstitial");
    return true;
}

void AdDemoPanel::update() {
    if (!shown() || kind_ != AdKind::Rewarded) return;
    show_seconds();
    // earned_ makes the message change once instead of every frame. Close does not read it; it
    // goes by the time left.
    if (!earned_ && seconds_left() <= 0) {
        earned_ = true;
        show_message("AdDemoRewardEarned");
    }
}

void AdDemoPanel::show_seconds() {
    // Rounded up, so 0 appears only when the time is out. With 2.5 of 5 seconds left the label
    // shows 3, played is 0.5, the picture is frame 120 and the bar is half full.
    const int left = static_cast<int>(std::ceil(seconds_left()));
    const double played = 1.0 - seconds_left() / kDemoVideoSeconds;
    if (GameObject* o = game_object().find_descendant(kScreen)) {
        if (auto* screen = o->get_component<Image>())
            screen->picture = video_frame(static_cast<int>(played * kVideoFrames));
    }
    if (GameObject* o = game_object().find_descendant(kProgress)) {
        if (auto* bar = o->get_component<Image>())
            bar->fill =
                static_cast<float>(std::clamp(1.0 - seconds_left() / kDemoVideoSeconds, 0.0, 1.0));
    }
    // Picture and bar follow every call; the label is written only when the whole second changes.
    if (left == seconds_shown_) return;
    seconds_shown_ = left;
    if (Label* l = label_of(game_object(), kSeconds)) l->text = std::to_string(left);
}

void AdDemoPanel::show_message(const char* key) {
    Label* l = label_of(game_object(), kMessage);
    if (!l) return;
    l->key = key;
    // Languages count from 1 and the index from 0: language 3 gives 2, and no chosen language
    // gives 0. The error message adds the 1 back.
    const auto language = static_cast<std::size_t>(screen_language(game()).value_or(1) - 1);
    if (!apply_language(*l, text_table(game()), language))
        log().errorf("Ads demo: no text for {} in language {}", key, language + 1);
    // The overlay outlives scenes, so the language may have changed since the last ad; the other
    // keyed labels are set again with each message.
    for (Label* keyed : game_object().get_components_in_children<Label>(true)) {
        if (keyed != l && !keyed->key.empty()) apply_language(*keyed, text_table(game()), language);
    }
}

void AdDemoPanel::Close() {
    // A second press finds the panel hidden and stops here, so the callback runs once for each ad.
    if (!shown()) return;
    // Worked out before the panel is hidden: seconds_left returns 0 for a hidden panel, which
    // would turn every early close into a watched video.
    const AdOutcome outcome = kind_ == AdKind::Interstitial || seconds_left() <= 0
                                  ? AdOutcome::Watched
                                  : AdOutcome::Closed;
    if (GameObject* p = game_object().find_descendant(kPanel)) p->set_active(false);
    log().infof(
        "Ads demo: the {} was closed{}", kind_ == AdKind::Rewarded ? "video" : "interstitial",
        kind_ == AdKind::Rewarded ? (outcome == AdOutcome::Watched ? " after its end" : " early")
                                  : "");
    // done_ is emptied before the call, so a callback that opens the next ad does not have its new
    // done_ wiped afterwards.
    AdSdk::Ended done = std::move(done_);
    done_ = nullptr;
    if (done) done(outcome);
}

void register_ad_demo_components(ComponentTypes& types) {
    types.add<AdDemoPanel>("AdDemoPanel");
}

}  // namespace mr::game
