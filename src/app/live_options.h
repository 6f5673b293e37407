#pragma once
// The command line of the live show (`vexmorine` without a command), read
// through the show's option table into LiveShowOptions or into what to do
// instead: the help, the version, the list of sound sources, or a one-line
// usage error. Every option, its value and its limits are in the table
// (live_option_table, app/option_table.h), which the help is written from;
// --help, --version and --list-sources act at once, whatever follows them.
// Values are checked here, before anything is opened.
//
// Pure code: no I/O; the caller prints the help and the messages.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/option_table.h"
#include "terminal_show/live_show.h"

namespace vexmorine {

// The whole help of `vexmorine --help`: the live show's forms and the render
// command's (render_forms), then the show, its keys and its options. The
// render command's options are told once, by `vexmorine render --help`.
std::string live_usage();

struct LiveRequest {
  enum class Action { show, help, version, list_sources, usage_error };
  Action action = Action::show;
  LiveShowOptions options;
  std::string message;                // for usage_error: what is wrong, without the pointer to --help
  std::optional<std::string> config;  // --config FILE: the settings file to read instead of the usual one
  bool no_config = false;             // --no-config: no settings file is read
  // Music named by the settings file: "FILE:LINE" of each of
  // options.music_paths, in their order, so that one that is missing is
  // told where it was named.
  std::vector<std::string> music_named_at;
};

// A request that ends in the one-line usage error `message`.
LiveRequest usage_error_request(std::string message);

// A settings file (app/config_file.h) as read: its name as the messages show
// it, and its text.
struct ConfigText {
  std::string path;
  std::string text;
  std::string home;  // what "~/" stands for in its values
};

// The live show's options; each takes its value into a LiveRequest.
const OptionTable<LiveRequest>& live_option_table();

// argv[0] is the program; the options follow. With a settings file, its
// settings are applied where the command line leaves them out (the command
// line wins), and a mistake in it is a usage error naming its line. The
// first argument, when it is not an option, is a command: the live show has
// none, and render is run before this reading.
LiveRequest parse_live_options(int argc, const char* const* argv, const ConfigText* config = nullptr);

// The settings file the request reads, "" for none: --config's, else the
// usual one (app/config_file.h), unless --no-config.
std::string config_path_for(const LiveRequest& request, std::string_view xdg_config_home, std::string_view home);

}  // namespace vexmorine
