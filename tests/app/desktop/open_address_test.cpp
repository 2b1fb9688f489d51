// Which addresses the window hands to the desktop (nothing is opened here).

#include "app/desktop/open_address.h"

#include <gtest/gtest.h>

namespace mr::desktop {
namespace {

// Each row gives an address and the page desktop_address must return for it. In a market search
// the query is percent-encoded, so & becomes %26 and = becomes %3D. An escape such as %20 is kept
// as it stands, but the % in 100%Fun has no two hex digits after it and becomes %25. An & after a
// details id, a space, a line break or an empty id refuses the address.
TEST(OpenAddress, HttpsPagesAndTheStoresAddressesOnly) {
    const struct {
        const char* address;
        const char* page;  // nullptr: recorded only
    } cases[] = {
        {"https://www.example.org/page?x=1", "https://www.example.org/page?x=1"},
        {"market://details?id=com.morningroute.game",
         "https://play.google.com/store/apps/details?id=com.morningroute.game"},
        {"market://search?q=pub:Quillon Games",
         "https://play.google.com/store/search?q=pub:Quillon%20Games"},
        {"market://search?q=pub:a&b=c", "https://play.google.com/store/search?q=pub:a%26b%3Dc"},
        // Encoded already by the game (the menu, MoreGames): kept, not encoded twice.
        {"market://search?q=pub:Quillon%20Games",
         "https://play.google.com/store/search?q=pub:Quillon%20Games"},
        {"market://search?q=pub:100%Fun", "https://play.google.com/store/search?q=pub:100%25Fun"},
        {"http://www.example.org/", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://", nullptr},
        {"https://example.org/a b", nullptr},
        {"https://example.org/\n--help", nullptr},
        {"market://details?id=com.x&referrer=y", nullptr},
        {"market://details?id=", nullptr},
        {"market://search?q=pub:", nullptr},
        {"mailto:someone@example.org", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto page = desktop_address(c.address);
        if (c.page) {
            // The assertion ends the test before an empty result could be dereferenced below; the
            // trace above names the row that failed.
            ASSERT_TRUE(page);
            EXPECT_EQ(*page, c.page);
        } else {
            EXPECT_FALSE(page);
        }
    }
}

}  // namespace
}  // namespace mr::desktop
