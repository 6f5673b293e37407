/*
 * Works out which capture source a `--listen` argument names, and builds the text `--list-sources`
 * prints. choose_capture_source tries each reading of the argument in turn: empty means the
 * default monitor or device, a short run of digits is a position in the list, then an exact name,
 * then the one name that holds it regardless of case. Each name that reaches a message or the list
 * goes through visible_text, and both functions number from 1 in the same order, so a number taken
 * from the list picks that line's source.
 */
#include "music/capture_source.h"

#include <algorithm>
#include <cctype>

#include "text/visible_text.h"

namespace vexmorine {
namespace {

// Lowers byte by byte; the cast to unsigned char keeps bytes above 127 from reaching tolower as
// negative values.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A source's name comes from the sound server, which has it from whoever
// made the source: made visible before it reaches a terminal.
std::string shown_source(const std::string& name) {
  std::string shown = "\"";
  shown += visible_text(name, visible_name_limit);
  shown += '"';
  return shown;
}

}  // namespace

bool choose_capture_source(const std::vector<std::string>& names, const std::string& default_monitor,
                           const std::string& wanted, SourceChoice& choice, std::string& error) {
  if (names.empty()) {
    error = "the sound server offers no capture source";
    return false;
  }
  if (wanted.empty()) {
    choice = default_monitor.empty() ? SourceChoice{"", "the default capture device"}
                                     : SourceChoice{default_monitor, shown_source(default_monitor)};
    return true;
  }
  // Four digits at most keeps stoul far from overflow, and `wanted` is not empty here; "0" fails
  // the range check, and "02" means the second source.
  if (wanted.size() <= 4 && wanted.find_first_not_of("0123456789") == std::string::npos) {
    const std::size_t number = std::stoul(wanted);
    if (number < 1 || number > names.size()) {
      error = "there is no source number " + wanted + " (the sources are numbered 1 to " +
              std::to_string(names.size()) + "; see --list-sources)";
      return false;
    }
    choice = {names[number - 1], shown_source(names[number - 1])};
    return true;
  }
  for (const std::string& name : names) {
    if (name == wanted) {
      choice = {name, shown_source(name)};
      return true;
    }
  }
  // Every source whose lowered name holds the lowered `wanted` is collected: "null" finds "Monitor
  // of Null Output", and two such names make the choice fail rather than guess.
  std::vector<std::string> holding;
  for (const std::string& name : names) {
    if (lower(name).find(lower(wanted)) != std::string::npos) holding.push_back(name);
  }
  if (holding.size() == 1) {
    choice = {holding.front(), shown_source(holding.front())};
    return true;
  }
  error = (holding.empty() ? "no source is called " : "several sources are called ") + shown_source(wanted) +
          " (see --list-sources)";
  return false;
}

std::string source_list_text(const std::vector<std::string>& names, const std::string& default_monitor) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += std::to_string(i + 1) + "  " + visible_text(names[i], visible_name_limit);
    // The default is marked by an exact name match only.
    if (names[i] == default_monitor) text += "  (default: what the default output plays)";
    text += '\n';
  }
  return text;
}

}  // namespace vexmorine
