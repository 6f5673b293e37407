/*
 * Checks locale_is_utf8 on triples of LC_ALL, LC_CTYPE and LANG values; the cases expect the first
 * non-empty variable to decide, and "utf8", "UTF-8" and "Utf-8" codeset spellings all to count as
 * UTF-8.
 */
#include "terminal_codec/code_page_850.h"

#include <gtest/gtest.h>

namespace vexmorine {
namespace {

TEST(CodePage850, LocaleCharacterSet) {
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"", "", "", false},
      {"", "", "C", false},
      {"", "", "C.UTF-8", true},
      {"", "", "en_US.utf8", true},
      {"", "", "fr_FR.ISO-8859-1", false},
      {"", "fr_FR.UTF-8", "C", true},
      {"C", "fr_FR.UTF-8", "fr_FR.UTF-8", false},  // LC_ALL wins
      {"POSIX", "", "", false},
      {"de_DE.Utf-8", "", "", true},
  };
  // Streaming the triple into the failure message names the case that failed.
  for (const auto& c : cases) {
    EXPECT_EQ(locale_is_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << c.lc_all << " / " << c.lc_ctype << " / " << c.lang;
  }
}

}  // namespace
}  // namespace vexmorine
