#pragma once
// Which addresses the window hands to the desktop: https pages as they are, and the store's
// addresses as the store's web pages. Everything else (other schemes, malformed addresses)
// is only recorded, never opened.

#include <optional>
#include <string>
#include <string_view>

namespace mr::desktop {

/// The https address the desktop may open for `address`, or nullopt.
///   https://...                     itself (printable ASCII without spaces only)
///   market://details?id=ID          https://play.google.com/store/apps/details?id=ID
///   market://search?q=pub:NAME      https://play.google.com/store/search?q=pub:NAME
/// ID must be a store identifier; NAME is percent-encoded.
std::optional<std::string> desktop_address(std::string_view address);

/// Opens `address` through the desktop when desktop_address allows it; false otherwise.
bool open_on_desktop(std::string_view address);

}  // namespace mr::desktop
