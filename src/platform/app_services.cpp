#include "platform/app_services.h"

namespace mr {

void LocalAppServices::open_url(std::string_view address) {
    // The desktop build never hands addresses to a shell: it records them, and the
    // window front end may hand them to the desktop (an opener it sets). Opening is a job
    // for the platform, not the game.
    opened_.emplace_back(address);
    const std::string opened = opened_.back();
    if (url_listener_) url_listener_(opened);
    if (url_opener_) url_opener_(opened);
}

}  // namespace mr
