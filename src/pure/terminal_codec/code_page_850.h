#pragma once
// Code page 850 on a terminal: the characters of the picture
// (console/code_page_850.h), and whether the terminal takes them as UTF-8.
// Pure; the caller reads the environment.
#include <string_view>

#include "console/code_page_850.h"

namespace vexmorine {

// Whether a locale's character set is UTF-8, from the first non-empty of the
// LC_ALL, LC_CTYPE and LANG values (as the C library picks them). An unset
// locale is "C", which is not UTF-8.
bool locale_is_utf8(std::string_view lc_all, std::string_view lc_ctype, std::string_view lang);

}  // namespace vexmorine
