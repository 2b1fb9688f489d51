#include "platform/app_services.h"

namespace mr {

void LocalAppServices::open_url(std::string_view address) {
    // The desktop build never hands addresses to a shell: it records them, and the
    // window front end may show them. Opening is a job for the platform, not the game.
    opened_.emplace_back(address);
    if (url_listener_) url_listener_(opened_.back());
}

}  // namespace mr
