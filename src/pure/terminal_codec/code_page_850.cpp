#include "terminal_codec/code_page_850.h"

#include <string>

namespace vexmorine {
namespace {

bool contains_utf8_name(std::string_view value) {
  // Codeset names are matched loosely, as the C library does: "UTF-8",
  // "utf8", "UTF8" all name the same set.
  std::string folded;
  for (char c : value) {
    if (c == '-' || c == '_') continue;
    folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return folded.find("utf8") != std::string::npos;
}

}  // namespace

bool locale_is_utf8(std::string_view lc_all, std::string_view lc_ctype, std::string_view lang) {
  for (std::string_view value : {lc_all, lc_ctype, lang}) {
    if (!value.empty()) return contains_utf8_name(value);
  }
  return false;
}

}  // namespace vexmorine
