/*
 * Sends one HTTP GET to the probe page and tells the caller whether it succeeded in time.
 * CheckInternetConnection() starts it; then the answer and the clock in update() compete.
 * Whichever comes first ends in report(), which clears probing_ so that the other finds nothing
 * left to do.
 */
#include "services/internet_handler.h"

#include "platform/component_types.h"
#include "platform/game.h"
#include "services/instance.h"
#include "services/service_settings.h"

namespace mr::game {

InternetHandler* InternetHandler::Instance(Game& game) {
    return instance_of<InternetHandler>(game);
}

void InternetHandler::load(FieldReader& r) {
    r.read("timeOut", timeOut);
    r.read("probePath", probePath);
}

void InternetHandler::awake() {
    set_instance(game(), *this);
}

void InternetHandler::CheckInternetConnection(std::function<void(bool)> callback) {
    if (probing_) {
        log().error("InternetHandler: a probe is already running; this one counts as offline");
        if (callback) callback(false);
        return;
    }
    const std::string address = service_address(game(), probePath);
    if (address.empty()) {
        log().info("InternetHandler: no online services are set; starting offline");
        if (callback) callback(false);
        return;
    }
    callback_ = std::move(callback);
    // Set before the request goes out, because an answer is dropped while this is false.
    probing_ = true;
    HttpRequest request{address};
    request.timeout = timeOut;
    Ref<InternetHandler> self(this);
    request_ = game().http().get(std::move(request), [self](const HttpResult& r) {
        InternetHandler* h = self.get();
        if (!h || !h->probing_) return;
        h->request_ = 0;
        if (!r.ok()) h->log().infof("InternetHandler: the probe failed ({})", r.message);
        h->report(r.ok() && !h->failed);
    });
}

void InternetHandler::update() {
    if (!probing_) return;
    // The test precedes the addition: with a bound of 10, the probe is given up in the frame after
    // timer has passed 10.
    if (timer <= timeOut) {
        timer += static_cast<float>(game().time().unscaled_delta_time());
        return;
    }
    failed = true;
    // A probe slower than the bound is offline even if it answers later.
    if (request_ != 0) game().http().cancel(request_);
    request_ = 0;
    log().infof("InternetHandler: no answer within {} s; starting offline", timeOut);
    report(false);
}

void InternetHandler::report(bool connected) {
    // State is cleared and the callback moved out before it runs, so a callback that starts
    // another probe is not refused and its new callback is not wiped.
    probing_ = false;
    auto callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) callback(connected);
}

}  // namespace mr::game
