// The system language as the locale names it.

#include <gtest/gtest.h>

#include "platform/app_services.h"

namespace mr {
namespace {

TEST(AppServicesTest, TheLocaleNamesTheSystemLanguage) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The cases vary what follows the language code: a territory, an encoding, a modifier after @,
    // or nothing, as in "sv". C, POSIX and an empty locale must give English, while a code with no
    // known language, xx, must give Unknown.
    for (const Case& c :
         {Case{"de_DE.UTF-8", "German"}, Case{"ar_EG", "Arabic"}, Case{"ja_JP.eucJP", "Japanese"},
          Case{"nb_NO.UTF-8", "Norwegian"}, Case{"sv", "Swedish"}, Case{"fr_CA@euro", "French"},
          Case{"C", "English"}, Case{"POSIX", "English"}, Case{"", "English"},
          Case{"C.UTF-8", "English"}, Case{"xx_YY", "Unknown"}}) {
        EXPECT_EQ(language_of_locale(c.locale), c.language) << c.locale;
    }
}

}  // namespace
}  // namespace mr
