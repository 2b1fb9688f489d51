/*
 * Schedules one delayed ad request per activation and cancels it on deactivation, all through the
 * bound name "ShowAd", which has to match in each call.
 */
#include "results/adsto_show_lf_and_lc.h"

#include "platform/game.h"
#include "state/service_calls.h"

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
    call_plugin_manager(game(), "ShowInterstialAd");
}

}  // namespace mr::game
