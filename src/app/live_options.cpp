/*
 * Builds the live show's option table once and reads the command line through it, with a settings
 * file underneath. Each table entry pairs a name, a value form, an optional range and its help
 * text with an apply lambda. Each lambda writes its value into a LiveRequest and returns "" on
 * success or the error message. The whole help is put together from the same table, after the
 * forms and the introduction and before the closing text. parse_live_options reads the arguments
 * while recording which options were given. It then checks --config against --no-config, applies
 * the settings file where the command line is silent, and checks the --listen conflicts, the first
 * message found becoming a usage error.
 */
#include "app/live_options.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "analysis/auto_level.h"
#include "app/command_line.h"
#include "app/config_file.h"
#include "app/render_options.h"
#include "console/console_picture.h"
#include "decoding/music_sequence.h"
#include "show/timeline.h"
#include "terminal_codec/frame_pacer.h"
#include "terminal_show/terminal_platform.h"
#include "text/visible_text.h"

namespace vexmorine {

namespace {

using LiveOption = Option<LiveRequest>;

// Where an option's paragraph begins in the help.
constexpr int help_column = 23;

// The live show's forms; the render command's follow them.
constexpr const char* live_forms =
    "usage: vexmorine [--music PATH... [--fit] [--shuffle] | --listen [SOURCE]]\n"
    "                 [--loop] [--level N] [--calm] [--start SECONDS|M:SS|s:N]\n"
    "                 [--config FILE | --no-config]\n"
    "                 [--colors 16|truecolor] [--cell-width 1|2|auto] [--max-fps N]\n"
    "       vexmorine --list-sources\n";

// What the show does and its keys, before the options.
std::string live_introduction() {
  std::string introduction = "\n";
  // The numbers in the text are filled in from the listed constants, so the help keeps up with the
  // show's length and picture size when they change.
  introduction += help_paragraph(
      fill("Without a command, plays the show in this terminal: {} seconds of effects driven by the music, {} by "
           "{} cells; Esc or q ends it. A terminal smaller than the picture is told so first: Enter starts the "
           "show anyway, Esc quits, and the show starts by itself once the terminal fits. The music is what "
           "--music names, else Vertige_des_pixels.ogg in the working directory, else the stand-in soundtrack "
           "that comes with the program; a line names it before the show starts.",
           {show_length, screen_columns, screen_rows}));
  introduction += '\n';
  // The values fill the marks in order: segment_count first, then previous_restarts_after.
  introduction += help_paragraph(
      fill("Keys during the show: Space pauses and resumes the picture and the music; Right and Left jump to the "
           "start of the next and the previous of the {} segments (with --fit, the next and the previous cut), the "
           "music with them; Up and Down step the "
           "level (as --level); n and p go to the next and the previous track (p goes back to the start of the "
           "track first after {}~s of it), the picture going on; 9 and 0 turn the volume down and up, m mutes "
           "it; i shows the time, the segment, the level and the track (artist and title from its tags, else "
           "its file name; listening, what another media player on the desktop says it plays); ? or h shows "
           "the keys; q or Esc ends the show. A line beside the picture answers "
           "each key for about 2~s where the terminal has a row or column to spare, and names each track as it "
           "starts.",
           {segment_count, previous_restarts_after}));
  return introduction += '\n';
}

// After the options.
constexpr const char* live_closing =
    "\n"
    "render: renders frames headless, reproducibly, into files; its OUTPUTS and\n"
    "options are in 'vexmorine render --help'.\n"
    "\n"
    "Exit status: 0 when the show ends or Esc is pressed, 128 + N after signal N,\n"
    "1 on an error, 2 on bad arguments.\n";

// What the show plays or hears.
void add_sound_options(OptionTable<LiveRequest>& table) {
  // Each value of the list is appended in order, so several paths and repeated --music options
  // build one play list.
  table.push_back(
      {.name = "--music",
       .form = ValueForm::list,
       .value_name = "PATH...",
       .help = fill("the music to play: one or more files in any common format (Ogg Vorbis, Opus, MP3, FLAC, WAV, "
                    "AAC/M4A...), folders (their audio files in natural name order, then their subfolders', folder "
                    "by folder; hidden ones skipped) and .m3u/.m3u8 playlists (entries relative to the list's "
                    "folder). They play back to back: music shorter than the show plays over again until the show "
                    "ends; longer music plays to its end, the show starting again as with --loop and ending with the "
                    "music; music that ends within {}~s after the show ends with it (the show's own music and the "
                    "stand-in play with the show). A path that is missing, unreadable or not audio is an error "
                    "before the show; a folder's or playlist's track that is missing or not audio by its first bytes "
                    "is left out, with a note before the show",
                    {music_tail_seconds}),
       .apply = [](const LiveOption&, const char* path, LiveRequest& request) {
         request.options.music_paths.emplace_back(path);
         return std::string();
       }});
  table.push_back({.name = "--shuffle",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = "play the tracks of --music in an order drawn anew for each run of the program, and "
                           "in a new order each time the list plays again",
                   .apply = [](const LiveOption&, const char*, LiveRequest& request) {
                     request.options.shuffle = true;
                     return std::string();
                   }});
  // SOURCE may be left out; whatever the lambda receives is stored in options.listen, which the
  // later conflict checks with --music and --fit test.
  table.push_back(
      {.name = "--listen",
       .form = ValueForm::optional_one,
       .value_name = "[SOURCE]",
       .help =
           fill("follow whatever the computer plays instead of playing music: the show listens to SOURCE, by "
                "default the monitor of the default output of the sound server (PulseAudio, or PipeWire through its "
                "PulseAudio server), else its default capture device. Nothing is played; the show repeats until "
                "Esc; silence is black, and after {}~s of it the show rests, drawing at most {} frames a second "
                "until a sound comes. Without a sound server or a source it is an error before the show; a source "
                "lost during the show fades to black and ends it (exit status 1)",
                {rest_after_milliseconds / 1000.0, resting_frames_per_second}),
       .apply = [](const LiveOption&, const char* source, LiveRequest& request) {
         request.options.listen = source;
         return std::string();
       }});
  // acts_at_once: per the header, --list-sources acts whatever follows it, like --help and
  // --version.
  table.push_back({.name = "--list-sources",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = "the sources --listen takes, numbered; SOURCE is a number, a name, or part of a name "
                           "from this list",
                   .apply =
                       [](const LiveOption&, const char*, LiveRequest& request) {
                         request.action = LiveRequest::Action::list_sources;
                         return std::string();
                       },
                   .acts_at_once = true});
}

// Where the show starts, and whether it starts again.
void add_moment_options(OptionTable<LiveRequest>& table) {
  table.push_back(
      {.name = "--start",
       .form = ValueForm::one,
       .value_name = "SECONDS|M:SS|s:N",
       .range = {0, show_length, false, true},
       .help = fill("start the show, and the music with it, that many seconds in ({} to below {}; 1:30 is 90~s), or "
                    "at the start of segment~N (1 to {})",
                    {0, show_length, segment_count}),
       .apply = [](const LiveOption& option, const char* value, LiveRequest& request) {
         // With segments set, read_time also accepts the s:N form; start_segment is taken from the
         // value only when it was read without error, so a rejected value leaves it as it was.
         std::string message = read_time(option.name, option.range, /*segments=*/true, value, request.options.start);
         if (message.empty()) request.options.start_segment = moment_segment(value);
         return message;
       }});
  table.push_back(
      {.name = "--fit",
       .form = ValueForm::none,
       .value_name = "",
       .help = "each track gets the whole show, fitted to it: the segments in their order, each cut where the "
               "music changes, the finale ending with the track; the show starts again with each track and ends "
               "with the last (as 'vexmorine render --fit' draws it)",
       .apply = [](const LiveOption&, const char*, LiveRequest& request) {
         request.options.fit = true;
         return std::string();
       }});
  table.push_back(
      {.name = "--loop",
       .form = ValueForm::none,
       .value_name = "",
       .help = fill("play the show again from its start after {}~s, the music going on, until Esc", {show_length}),
       .apply = [](const LiveOption&, const char*, LiveRequest& request) {
         request.options.loop = true;
         return std::string();
       }});
}

// The options that shape the picture.
void add_picture_options(OptionTable<LiveRequest>& table) {
  // The range allows values only from lowest_level_knob to highest_level_knob, the same bounds the
  // help text names.
  table.push_back(
      {.name = "--level",
       .form = ValueForm::one,
       .value_name = "N",
       .range = {lowest_level_knob, highest_level_knob, true},
       .help = fill("how much light the music gives the picture, {} to {} (default {}): each step up gives a "
                    "picture at least as bright; {} is the picture as designed, {} the calmest. The level follows "
                    "the music: quiet passages come up within about 2.5~s, loud ones come down within 1~s, and "
                    "silence (below {}~dBFS) stays black",
                    {lowest_level_knob, highest_level_knob, default_level_knob, highest_level_knob, lowest_level_knob,
                     silence_floor_dbfs}),
       .apply = [](const LiveOption& option, const char* value, LiveRequest& request) {
         return read_whole_number(option.name, option.range, value, request.options.level);
       }});
  table.push_back({.name = "--balance",
                   .form = ValueForm::one,
                   .value_name = "designed|music",
                   .help = std::string(level_balance_help),
                   .apply = [](const LiveOption&, const char* value, LiveRequest& request) {
                     return read_balance(value, request.options.balance);
                   }});
  table.push_back({.name = "--calm",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = std::string(calm_help),
                   .apply = [](const LiveOption&, const char*, LiveRequest& request) {
                     request.options.calm = true;
                     return std::string();
                   }});
  table.push_back({.name = "--no-flash-note",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = "no line before the show saying that it has flashing light (for the settings file, "
                           "once read)",
                   .apply = [](const LiveOption&, const char*, LiveRequest& request) {
                     request.options.flash_note = false;
                     return std::string();
                   }});
  table.push_back({.name = "--colors",
                   .form = ValueForm::one,
                   .value_name = "16|truecolor",
                   .help = "the 16 ANSI colours, or 24-bit colour with the classic console palette (default: "
                           "truecolor when COLORTERM says truecolor or 24bit)",
                   .apply = [](const LiveOption&, const char* value, LiveRequest& request) {
                     // The value is read into a local first, so a rejected value leaves
                     // request.options.colors as it was.
                     ColourPath colours{};
                     std::string message = read_colours(value, colours);
                     if (message.empty()) request.options.colors = colours;
                     return message;
                   }});
  table.push_back(
      {.name = "--cell-width",
       .form = ValueForm::one,
       .value_name = "1|2|auto",
       .help = fill("terminal columns per cell of the picture: 2 shows it in its true proportions ({}~x~{}); auto, "
                    "the default, takes 2 whenever the terminal has {}~x~{} or more",
                    {2 * screen_columns, screen_rows, 2 * screen_columns, screen_rows}),
       .apply = [](const LiveOption&, const char* value, LiveRequest& request) {
         const std::string_view text = value;
         // Only these three exact texts pass; "02" or "auto " are refused with the text quoted.
         if (text != "1" && text != "2" && text != "auto")
           return "--cell-width takes 1, 2 or auto, not " + quoted(text);
         // auto is stored as 0; otherwise the single digit is turned into its number, "2" giving
         // '2' - '0' = 2.
         request.options.cell_width = text == "auto" ? 0 : value[0] - '0';
         return std::string();
       }});
  table.push_back({.name = "--max-fps",
                   .form = ValueForm::one,
                   .value_name = "N",
                   .range = {0, FramePacer::largest_rate, true},
                   .help = fill("at most N frames a second ({} to {}), to spare the processor and the terminal "
                                "(default {}, about what a terminal repaints); 0 draws as many as the machine can, "
                                "for measuring",
                                {1, FramePacer::largest_rate, default_max_fps}),
                   .apply = [](const LiveOption& option, const char* value, LiveRequest& request) {
                     return read_whole_number(option.name, option.range, value, request.options.max_fps);
                   }});
}

// Which settings file is read.
void add_config_options(OptionTable<LiveRequest>& table) {
  table.push_back({.name = "--config",
                   .form = ValueForm::one,
                   .value_name = "FILE",
                   // No tilde here: the help takes '~' for a space that does not break.
                   .help = "read the settings from FILE instead of $XDG_CONFIG_HOME/vexmorine/config (by default "
                           "$HOME/.config/vexmorine/config): one 'name~=~value' a line, the names those of the "
                           "options here without their dashes ('max-fps~=~60', 'loop'); the command line wins. A "
                           "mistake in the file is an error naming its line, before the show",
                   .apply =
                       [](const LiveOption&, const char* path, LiveRequest& request) {
                         // An empty FILE is refused here, so request.config never holds "" and
                         // config_path_for never returns an empty --config path.
                         if (*path == '\0') return std::string("--config names a file");
                         request.config = path;
                         return std::string();
                       },
                   .settable = false});
  table.push_back({.name = "--no-config",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = "read no settings file",
                   .apply =
                       [](const LiveOption&, const char*, LiveRequest& request) {
                         request.no_config = true;
                         return std::string();
                       },
                   .settable = false});
}

// Handed to add_help_and_version as a template argument, so that shared helper can set this
// request type's action for --help and --version.
LiveRequest::Action& action_of(LiveRequest& request) { return request.action; }

// The order of these calls is the order of the table, and so the order in which the options appear
// in the help.
OptionTable<LiveRequest> make_live_option_table() {
  OptionTable<LiveRequest> table;
  add_sound_options(table);
  add_moment_options(table);
  add_picture_options(table);
  add_config_options(table);
  add_help_and_version<action_of, LiveRequest::Action::help, LiveRequest::Action::version>(table);
  return table;
}

}  // namespace

const OptionTable<LiveRequest>& live_option_table() {
  // A function-local static, built on the first call and then shared by the parser, the help and
  // apply_config.
  static const OptionTable<LiveRequest> table = make_live_option_table();
  return table;
}

std::string live_usage() {
  // The live forms come first, then the render command's forms, then the introduction, the options
  // indented to help_column, and the closing.
  return live_forms + std::string(render_forms) + live_introduction() + option_help(live_option_table(), help_column) +
         live_closing;
}

// The first argument when it is not an option: "unknown command 'rendr'; did
// you mean render?".
std::string unknown_command_message(std::string_view command) {
  // nearest_name is given "render" as the one candidate; when it returns nothing, the message
  // instead says that render is the one command and how music is given.
  const std::string_view nearest = nearest_name(command, {"render"});
  return "unknown command " + quoted(command) +
         (nearest.empty() ? std::string(": the one command is render, and music is given with --music PATH")
                          : "; did you mean " + std::string(nearest) + "?");
}

namespace {

// The settings of `config` applied where the command line leaves them out;
// "" or the message of the first mistake, naming its line.
std::string apply_config(const ConfigText& config, const std::vector<std::string_view>& given, LiveRequest& request) {
  std::vector<ConfigLine> lines;
  // A mistake in the file's syntax stops everything; the path is shortened by visible_text to
  // visible_name_limit before it is put in front of the message.
  if (std::string message = read_config_lines(config.text, config.home, lines); !message.empty()) {
    return visible_text(config.path, visible_name_limit) + ":" + message;
  }
  // --listen on the command line replaces the file's music and --fit, as
  // --music and --fit there replace its --listen.
  std::string message = apply_config_lines(live_option_table(), config.path, lines, given,
                                           {{"--music", "--listen"}, {"--fit", "--listen"}}, request);
  // When --music was given on the command line the file's music lines were replaced, so none of
  // them are recorded as places to report.
  if (!message.empty() || std::find(given.begin(), given.end(), "--music") != given.end()) return message;
  for (const ConfigLine& line : lines) {
    // One "FILE:LINE" place is recorded for each --music line of the file, in file order, for
    // check_named_music to name a path that is missing.
    if (line.name == "--music" && !request.options.music_paths.empty()) {
      request.music_named_at.push_back(config_place(config.path, line.number));
    }
  }
  // music_named_in is set only when at least one place was recorded, i.e. when the music came from
  // the file.
  if (!request.music_named_at.empty()) request.options.music_named_in = visible_text(config.path, visible_name_limit);
  return "";
}

// Two options that cannot go together: where the file gave one or both,
// the message names the later of their lines.
std::string conflict_message(std::string message, std::string_view one, std::string_view other,
                             const ConfigText* config, const std::vector<std::string_view>& given) {
  const auto was_given = [&given](std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  // With no settings file, or with both options on the command line, no file line is involved and
  // the plain message is returned.
  if (config == nullptr || (was_given(one) && was_given(other))) return message;
  std::vector<ConfigLine> lines;
  // The file's text was already read without error by apply_config, so the result of this second
  // reading is not checked.
  read_config_lines(config->text, config->home, lines);
  int last = 0;
  for (const ConfigLine& line : lines) {
    if (line.name == one || line.name == other) last = line.number;
  }
  return last > 0 ? config_error(config->path, last, message) : message;
}

}  // namespace

LiveRequest parse_live_options(int argc, const char* const* argv, const ConfigText* config) {
  LiveRequest request;
  std::vector<std::string_view> given;
  // A first argument that is not an option is taken as an unknown command; otherwise the arguments
  // are read, and the message goes through name_other_commands_option with both tables.
  std::string message = argc > 1 && !is_option(argv[1])
                            ? unknown_command_message(argv[1])
                            : name_other_commands_option(
                                  read_arguments(live_option_table(), argc, argv, request, &given), live_option_table(),
                                  render_option_table(), argc, argv, "vexmorine render", "the live show");
  // Checked only for the show, so --help or --version given with both still act.
  if (message.empty() && request.action == LiveRequest::Action::show && request.config && request.no_config) {
    message = "--config names the settings file to read and --no-config reads none: give one of them";
  }
  // The file is applied only for the show and only when the caller read one, after the command
  // line, so the options listed in `given` keep their values.
  if (message.empty() && request.action == LiveRequest::Action::show && config != nullptr) {
    message = apply_config(*config, given, request);
  }
  // Conflicts are checked after the file is applied, so settings from the file count as much as
  // those on the command line.
  if (message.empty() && request.action == LiveRequest::Action::show && request.options.listen &&
      !request.options.music_paths.empty()) {
    message = conflict_message("--listen follows a sound source and --music plays files: give one of them", "--listen",
                               "--music", config, given);
  }
  if (message.empty() && request.action == LiveRequest::Action::show && request.options.fit && request.options.listen) {
    message = conflict_message("--fit fits the show to music files, not to a sound source listened to", "--fit",
                               "--listen", config, given);
  }
  if (message.empty()) return request;
  return usage_error_request(std::move(message));
}

LiveRequest usage_error_request(std::string message) {
  // A fresh request, so nothing read before the mistake carries over into the error.
  LiveRequest request;
  request.action = LiveRequest::Action::usage_error;
  request.message = std::move(message);
  return request;
}

std::string config_path_for(const LiveRequest& request, std::string_view xdg_config_home, std::string_view home) {
  // --config wins over everything; otherwise --no-config gives "", and without either the usual
  // path is built from XDG_CONFIG_HOME and HOME.
  if (request.config) return *request.config;
  return request.no_config ? "" : default_config_path(xdg_config_home, home);
}

}  // namespace vexmorine
