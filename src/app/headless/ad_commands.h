#pragma once
// Runner commands that script the ad networks' stand-ins:
//   ads NETWORK KIND fill|nofill|nofill-now [FRAMES]   (KIND: interstitial or rewarded)
//   ad-video watched|closed|notvalidated               (how the next videos end)
// and a "native" trace line for every request and show a stand-in receives. A run with
// --ads-demo (RunOptions::ads_demo) gets the demonstration networks (services/ads/ad_demo.h).

namespace mr::headless {

class Runner;

void register_ad_commands(Runner& runner);

}  // namespace mr::headless
