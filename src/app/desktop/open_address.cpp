/*
 * Turns an address from the game into an https page and hands that to SDL. desktop_address() goes
 * by the prefix and knows three forms; the rest yields nullopt, and open_on_desktop() opens
 * nothing without its result, so a new scheme has to be added there.
 */
#include "app/desktop/open_address.h"

#include <SDL.h>

#include <cctype>

#include "services/quillon_lib_handler.h"

namespace mr::desktop {

namespace {
constexpr std::string_view kStoreWeb = "https://play.google.com/store";

// substr cuts the count to what s has, so an s shorter than p compares unequal instead of
// throwing.
bool starts_with(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A query value the game has encoded already: unreserved characters and %XX only.
bool is_encoded_value(std::string_view v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        const auto c = static_cast<unsigned char>(v[i]);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') continue;
        // i + 2 < v.size() keeps both digits in range: "a%20b" passes, while a value ending in
        // "%2" is refused.
        if (c == '%' && i + 2 < v.size() && is_hex(v[i + 1]) && is_hex(v[i + 2])) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}
}  // namespace

std::optional<std::string> desktop_address(std::string_view address) {
    if (starts_with(address, "https://")) {
        if (address.size() <= 8 || address.size() > 2048) return std::nullopt;
        for (char c : address) {
            // Bytes from 0x80 up fail one of the two tests, whether char is signed or not.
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
        // The game's callers encode the publisher already; encoding it again would
        // search for "%20" where a space was meant.
        return std::string(kStoreWeb) + "/search?q=pub:" +
               (is_encoded_value(name) ? std::string(name) : game::percent_encode(name));
    }
    return std::nullopt;
}

bool open_on_desktop(std::string_view address) {
    const std::optional<std::string> page = desktop_address(address);
    if (!page) return false;
    // SDL_OpenURL returns 0 on success.
    return SDL_OpenURL(page->c_str()) == 0;
}

}  // namespace mr::desktop
