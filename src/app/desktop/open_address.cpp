#include "app/desktop/open_address.h"

#include <SDL.h>

#include "services/quillon_lib_handler.h"

namespace mr::desktop {

namespace {
constexpr std::string_view kStoreWeb = "https://play.google.com/store";

bool starts_with(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
}  // namespace

std::optional<std::string> desktop_address(std::string_view address) {
    if (starts_with(address, "https://")) {
        if (address.size() <= 8 || address.size() > 2048) return std::nullopt;
        for (char c : address) {
            if (c <= ' ' || c > '~') return std::nullopt;
        }
        return std::string(address);
    }
    constexpr std::string_view kDetails = "market://details?id=";
    constexpr std::string_view kSearch = "market://search?q=pub:";
    if (starts_with(address, kDetails)) {
        const std::string_view id = address.substr(kDetails.size());
        if (!game::is_store_identifier(id)) return std::nullopt;
        return std::string(kStoreWeb) + "/apps/details?id=" + std::string(id);
    }
    if (starts_with(address, kSearch)) {
        const std::string_view name = address.substr(kSearch.size());
        if (name.empty() || name.size() > 255) return std::nullopt;
        return std::string(kStoreWeb) + "/search?q=pub:" + game::percent_encode(name);
    }
    return std::nullopt;
}

bool open_on_desktop(std::string_view address) {
    const std::optional<std::string> page = desktop_address(address);
    if (!page) return false;
    return SDL_OpenURL(page->c_str()) == 0;
}

}  // namespace mr::desktop
