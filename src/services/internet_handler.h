#pragma once
// InternetHandler: the connectivity probe of the start-up. One GET of the probe page on
// the services host, bounded by `timeOut` seconds counted frame by frame on unscaled
// time; the request itself carries the same time-out, so a server that never answers
// ends the probe in a window as in a headless run. The callback hears exactly once:
// connected only when the page came back without an error within the bound.

#include <functional>
#include <string>

#include "platform/component.h"
#include "platform/http_client.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

class InternetHandler final : public Component {
public:
    static InternetHandler* Instance(Game& game);

    /// Seconds the probe may take (scene-set; 10 when the scene sets nothing).
    float timeOut = 10;
    /// Seconds waited so far (never reset).
    float timer = 0;
    /// The probe ran out of time.
    bool failed = false;
    /// Path of the probe page on the services host (scene-set).
    std::string probePath = "/probe";

    void load(FieldReader& r);
    void awake() override;
    void update() override;

    /// Probes; `callback(connected)` runs once, from a later frame (at once when there is
    /// no services host, or a probe is already running: then it is not connected).
    void CheckInternetConnection(std::function<void(bool)> callback);

private:
    void report(bool connected);
    std::function<void(bool)> callback_;
    HttpRequestId request_ = 0;
    bool probing_ = false;
};

}  // namespace mr::game
