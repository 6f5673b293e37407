#pragma once
// Which capture source `--listen [SOURCE]` means, among those the audio
// library lists (audio_device.h). Pure: names in, a choice out.
//
//   ""        the monitor of the default output (what the computer plays)
//             when there is one, else the default capture device;
//   "N"       the N-th source of the list, from 1, as --list-sources
//             numbers them;
//   a name    the source of that name, else the one source whose name holds
//             it, ignoring case ("null" finds "Monitor of Null Output").
#include <string>
#include <vector>

namespace vexmorine {

struct SourceChoice {
  // The name to open; "" for the default capture device.
  std::string name;
  // How the source is called in messages: its name quoted and made visible
  // (text/visible_text.h), as in every message and in the list below.
  std::string shown;
};

// false, with a one-line reason in `error`, when `wanted` names no source
// or several, or when there is no source at all.
bool choose_capture_source(const std::vector<std::string>& names, const std::string& default_monitor,
                           const std::string& wanted, SourceChoice& choice, std::string& error);

// The list as --list-sources prints it: one line per source, numbered from
// 1, the default marked.
std::string source_list_text(const std::vector<std::string>& names, const std::string& default_monitor);

}  // namespace vexmorine
