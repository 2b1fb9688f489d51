#pragma once
// AdstoShowLFandLC: on the pages of the result screens ("LevelComplete", "LevelFailed"),
// the one way they ask for an interstitial. Each time its object becomes active, ShowAd()
// runs 0.2 s later in scaled time (so not while the game stands at time scale 0); a page
// hidden before then asks for nothing. ShowAd() asks the service object for an
// interstitial; whether one shows (the interval between ads, no ads in the first levels)
// is the ad layer's rule.

#include "platform/component.h"

namespace mr::game {

class AdstoShowLFandLC final : public Component {
public:
    /// Seconds of scaled time from the page showing to the interstitial.
    static constexpr double kDelay = 0.2;

    AdstoShowLFandLC();
    void on_enable() override;
    void on_disable() override;
    void ShowAd();
};

}  // namespace mr::game
