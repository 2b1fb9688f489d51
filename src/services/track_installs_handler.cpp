/*
 * Sends one counting request per install and reports through isInitialized when the start-up may
 * stop waiting for it. Initialize takes one of three ways: the saved key is there and update()
 * finishes a frame later, no address is available and it finishes at once, or a request goes out
 * and its callback finishes. Failure sets isInitialized as well, so a dead server doesn't leave
 * the flag false; only a success writes the key that ends the counting.
 */
#include "services/track_installs_handler.h"

#include "platform/component_types.h"
#include "platform/game.h"
#include "services/instance.h"
#include "services/service_settings.h"
#include "state/keys.h"

namespace mr::game {

std::string percent_encode_query(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned, because a negative char would give a negative index into
    // kHex. A space (0x20) becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

TrackInstallsHandler* TrackInstallsHandler::Instance(Game& game) {
    return instance_of<TrackInstallsHandler>(game);
}

void TrackInstallsHandler::load(FieldReader& r) {
    r.read("TrackServer", TrackServer);
}

void TrackInstallsHandler::awake() {
    set_instance(game(), *this);
}

void TrackInstallsHandler::Initialize() {
    if (prefs().has_key(keys::kCountIncreasedOnInstall)) {
        wait_frame_ = true;  // counted at an earlier start: one frame, then done
        // Called in frame 100, this gives 101, so an update() still to come in frame 100 doesn't
        // finish early.
        resume_frame_ = game().current_frame() + 1;
        return;
    }
    const std::string address = service_address(game(), TrackServer);
    // The key stays unset here, so the next start tries again.
    if (address.empty()) {
        log().error("Download count couldn't be increased");
        isInitialized = true;
        return;
    }
    // The address carries the game's identifier: it is not written to the log.
    Ref<TrackInstallsHandler> self(this);
    // The query begins with its own "?", so TrackServer has to be a path without one.
    game().http().get(address + "?gamesid=" + percent_encode_query(game().app().app_id()),
                      [self](const HttpResult& r) {
                          TrackInstallsHandler* h = self.get();
                          // The answer can arrive after the handler is gone; the reference then
                          // gives null and nothing is touched.
                          if (!h) return;
                          if (r.ok()) {
                              h->log().info("Download count increased Successfully");
                              // Initialize tests only that the key exists; the text stored under
                              // it isn't compared.
                              h->prefs().set_string(keys::kCountIncreasedOnInstall, "Increased");
                          } else {
                              h->log().errorf("Download count couldn't be increased ({})",
                                              r.error == HttpResult::Error::status
                                                  ? "HTTP status " + std::to_string(r.status)
                                                  : std::string("no answer"));
                          }
                          h->isInitialized = true;
                      });
}

void TrackInstallsHandler::update() {
    if (!wait_frame_ || game().current_frame() < resume_frame_) return;
    wait_frame_ = false;
    isInitialized = true;
}

}  // namespace mr::game
