#include "results/adsto_show_lf_and_lc.h"

#include "platform/game.h"
#include "results/service_object.h"

namespace mr::game {

AdstoShowLFandLC::AdstoShowLFandLC() {
    bind("ShowAd", [this] { ShowAd(); });
}

void AdstoShowLFandLC::on_enable() {
    invoke("ShowAd", kDelay);
}

void AdstoShowLFandLC::on_disable() {
    cancel_invoke("ShowAd");
}

void AdstoShowLFandLC::ShowAd() {
    call_service_object(game(), "ShowInterstialAd", {}, "the interstitial");
}

}  // namespace mr::game
