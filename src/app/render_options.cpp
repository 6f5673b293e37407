/*
 * Builds the render command's option table and turns its command line into a RenderRequest. Each
 * table entry's apply function writes the option's value into a RenderReading: mostly into
 * request.options, plus flags recording that --font, --scale, --quality, --colors or --cell-width
 * was given, which the values alone cannot show. parse_render_options reads the arguments through
 * the table and returns at once for help or version. Otherwise it checks an unfitted --at against
 * the show, walks cross_option_rules in order and reports the first broken one as a usage error.
 * Only a command line that keeps every rule gets apply_defaults. The same table, the forms and two
 * fixed texts make up the help that render_usage returns.
 */
#include "app/render_options.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "analysis/auto_level.h"
#include "app/command_line.h"
#include "app/live_options.h"
#include "capture/video_writer.h"
#include "console/console_picture.h"
#include "headless/headless_platform.h"
#include "headless/picture_sinks.h"
#include "show/frame_script.h"
#include "show/timeline.h"
#include "text/visible_text.h"

namespace vexmorine {

// The command's forms, as both helps show them: the first line after `lead`
// ("usage: ", or an indent as wide below the live show's forms), the others
// indented to match.
#define VEXMORINE_RENDER_FORMS(lead)                                                                         \
  lead "vexmorine render --script FILE [--fps N] OUTPUTS\n"                                                  \
       "       vexmorine render --music PATH... --fps N [--from SECONDS|M:SS|s:N] [--to SECONDS|M:SS|s:N]\n" \
       "                        [--level N] [--calm] [--fit] OUTPUTS\n"                                      \
       "       vexmorine render --music PATH... --png FILE --at SECONDS|M:SS|s:N [--fps N] [--level N]\n"    \
       "       vexmorine render --listen [SOURCE] --to SECONDS [--fps N] [--level N] OUTPUTS\n"              \
       "       vexmorine render --music PATH... --fit --plan\n"                                              \
       "       vexmorine render --check VIDEO [--flash-csv OUT]\n"

// VEXMORINE_VERSION has to expand to a string literal, since it is joined to "vexmorine " by
// literal concatenation at compile time.
const char* const program_version = "vexmorine " VEXMORINE_VERSION;

// The seven-space lead is as wide as "usage: ", so the later lines of the macro, indented for that
// width, stay aligned under the first. Unlike render_usage_forms, this constant is outside the
// anonymous namespace.
const char* const render_forms = VEXMORINE_RENDER_FORMS("       ");

namespace {

// The macro is undefined right after this, so the two expansions above are the only places the
// forms text is built.
constexpr const char* render_usage_forms = VEXMORINE_RENDER_FORMS("usage: ");

#undef VEXMORINE_RENDER_FORMS

using RenderOption = Option<RenderReading>;

// Where an option's paragraph begins in the help.
constexpr int help_column = 18;

// The frame rate of any render, and the moment of a still: within the
// show, or with --fit anywhere in the music (checked once it is fitted).
constexpr NumberRange fps_range{min_render_fps, max_render_fps};
// Only parse_render_options, when it checks an unfitted --at, and the --at help text read this
// range. The table entry for --at uses fitted_at_range, because whether --fit is given is not
// known until the whole line is read.
constexpr NumberRange at_range{0, show_length, false, true};
// Only a lowest value of 0 is given. This is the range --at is read against while the arguments
// are parsed, so a still past the show's end is not refused at that point.
constexpr NumberRange fitted_at_range{0};

// An option whose value is a path, kept as given.
template <std::string RenderOptions::*path>
std::string store_path(const RenderOption&, const char* value, RenderReading& reading) {
  // A pointer-to-member template parameter lets one function serve every path option. The text is
  // kept as given. Returning an empty message is how an apply function reports success.
  reading.request.options.*path = value;
  return "";
}

// A number within the option's range.
template <std::optional<double> RenderOptions::*number>
std::string store_number(const RenderOption& option, const char* value, RenderReading& reading) {
  double read = 0;
  // read_number checks the text against the option's own range, for example fps_range for --fps.
  std::string message = read_number(option.name, option.range, value, read);
  // On a non-empty message the optional stays unset. The message goes back to read_arguments, and
  // parse_render_options turns it into a usage error.
  if (message.empty()) reading.request.options.*number = read;
  return message;
}

// A moment of the show within the option's range, s:N included: its time,
// and the segment s:N names.
template <std::optional<double> RenderOptions::*time, std::optional<int> RenderOptions::*segment>
std::string store_moment(const RenderOption& option, const char* value, RenderReading& reading) {
  double read = 0;
  // segments=true lets read_time accept the s:N form as well as seconds and M:SS.
  std::string message = read_time(option.name, option.range, /*segments=*/true, value, read);
  if (!message.empty()) return message;
  reading.request.options.*time = read;
  // The segment comes from the raw argument text, not from the parsed time, so both members are
  // derived from the same value.
  reading.request.options.*segment = moment_segment(value);
  return "";
}

// What the frames come from.
void add_input_options(OptionTable<RenderReading>& table) {
  // The braces in the help are filled in order from the list that follows the text. The script's
  // bin count and line limit are printed from the same constants the script reader is built on.
  table.push_back(
      {.name = "--script",
       .form = ValueForm::one,
       .value_name = "FILE",
       .help = fill("one frame per line: show_time, then the spectrum values of bins 0 to {}; blank lines and '#' "
                    "lines are skipped. Times start at 0 and never go back (a negative time is an error); a time at "
                    "or past the end of the show ({}~s) ends it; spectrum values are clamped to 0..1; lines are at "
                    "most {} bytes. The script is read as it is rendered; '-' is standard input.",
                    {script_bins - 1, show_length, static_cast<double>(script_line_limit)}),
       .apply = store_path<&RenderOptions::script>});
  // A list option: each call appends one path, so several paths, or repeated --music, accumulate
  // in command-line order, duplicates included.
  table.push_back(
      {.name = "--music",
       .form = ValueForm::list,
       .value_name = "PATH...",
       .help = "frames at k~/~N seconds (--fps N), with the spectrum of the music as heard at that moment. PATH: "
               "music files in any common format (Ogg Vorbis, Opus, MP3, FLAC, WAV, M4A...), folders (their audio "
               "files in natural name order, then their subfolders') and .m3u/.m3u8 playlists; they play back to back, "
               "over again until the end of the show. Music longer than the show plays to its end: the show starts "
               "again, and --from and --to count on from its first start",
       .apply = [](const RenderOption&, const char* path, RenderReading& reading) {
         // Paths are stored unchecked. Whether a file, folder or playlist can be read is left to
         // the render itself.
         reading.request.options.music.emplace_back(path);
         return std::string();
       }});
  // The optional value makes SOURCE omissible. The rules test listen only for presence, so a bare
  // --listen counts as the one input.
  table.push_back(
      {.name = "--listen",
       .form = ValueForm::optional_one,
       .value_name = "[SOURCE]",
       .help = fill("records the show following a sound source in real time, for --to SECONDS: the monitor of the "
                    "default output (what the computer plays) or the SOURCE that 'vexmorine~--list-sources' names "
                    "or numbers. The timeline starts again after {}~s. A source lost during the recording fades to "
                    "black and ends it: the frames so far are kept, with a note, and the exit status is 1. --video "
                    "carries the sound heard",
                    {show_length}),
       .apply = [](const RenderOption&, const char* source, RenderReading& reading) {
         // Setting listen is what makes it count as an input in the second cross-option rule.
         reading.request.options.listen = source;
         return std::string();
       }});
}

// The flash check: alone, or beside any output.
void add_flash_options(OptionTable<RenderReading>& table) {
  // A flag output: it counts as an output in the rule against having none, and the cross-option
  // rules forbid it beside any picture output.
  table.push_back(
      {.name = "--check-flashes",
       .form = ValueForm::none,
       .value_name = "",
       .help = fill("the render's only output: the frames checked for flashing light as --video would draw them "
                    "(--font, at --fps, default {} from a script), and the verdict printed: exit status 0 when no "
                    "second goes over the threshold, 1 when one does. Every render of a video or of frames prints "
                    "the verdict at its end too",
                    {default_script_video_fps}),
       .apply = [](const RenderOption&, const char*, RenderReading& reading) {
         reading.request.options.check_flashes = true;
         return std::string();
       }});
  // The --check VIDEO path takes the command out of rendering. The first cross-option rule lets
  // through only what checks_alone allows beside it.
  table.push_back({.name = "--check",
                   .form = ValueForm::one,
                   .value_name = "VIDEO",
                   .help = fill("renders nothing: checks any video file FFmpeg reads for flashing light, at its own "
                                "frame rate, each frame averaged in linear light over a grid of {}~x~{} blocks, and "
                                "prints the verdict; the exit status as for --check-flashes",
                                {video_check_columns, video_check_rows}),
                   .apply = store_path<&RenderOptions::check>});
  // The CSV counts as an output on its own in the rule against having none, and checks_alone lets
  // it stand beside --check.
  table.push_back({.name = "--flash-csv",
                   .form = ValueForm::one,
                   .value_name = "OUT",
                   .help = "the flash check's result per second, as CSV: time (seconds), luminance transitions and "
                           "red transitions (the most in one second of frames ending in it), verdict (pass, over: 7 "
                           "or more, or extended: 4 or more for 5~s)",
                   .apply = store_path<&RenderOptions::flash_csv>});
}

// --fit and its plan.
void add_fit_options(OptionTable<RenderReading>& table) {
  // Besides requiring --music, --fit decides which range a --at moment must fall in when
  // parse_render_options checks it.
  table.push_back({.name = "--fit",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = "with --music: each track gets the whole show, its segments cut where the music changes "
                           "(a section boundary, else a beat near where the cut would fall if the show were "
                           "stretched to the track) and the finale ending with the track; the render ends with the "
                           "last track",
                   .apply = [](const RenderOption&, const char*, RenderReading& reading) {
                     reading.request.options.fit = true;
                     return std::string();
                   }});
  // The rules allow --plan only together with --fit, and with none of the frame options or
  // outputs.
  table.push_back({.name = "--plan",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = fill("with --fit: print the placement and render nothing: for each track a line 'track N "
                                "PATH LENGTH', then one line 'N START END' for each of the {} segments, in seconds "
                                "of that track",
                                {segment_count}),
                   .apply = [](const RenderOption&, const char*, RenderReading& reading) {
                     reading.request.options.plan = true;
                     return std::string();
                   }});
}

// Which frames are rendered and written, and how bright.
void add_frame_options(OptionTable<RenderReading>& table) {
  // fps_range is attached to the entry, so store_number refuses a rate outside
  // min_render_fps..max_render_fps while the arguments are read.
  table.push_back({.name = "--fps",
                   .form = ValueForm::one,
                   .value_name = "N",
                   .range = fps_range,
                   .help = fill("frames per second, {} to {}: with --music, frames at k~/~N seconds; with --listen, "
                                "default {}; with --script, the frame rate of --video",
                                {fps_range.lowest, fps_range.highest, default_listen_fps}),
                   .apply = store_number<&RenderOptions::fps>});
  // There is no range on this entry. The only order check between --from and --to is the last
  // cross-option rule, and it applies only with --music.
  table.push_back({.name = "--from",
                   .form = ValueForm::one,
                   .value_name = "SECONDS|M:SS|s:N",
                   .help = fill("with --music, the first frame written (default 0), or s:N, the start of segment~N "
                                "(1 to {}); earlier frames are still rendered",
                                {segment_count}),
                   .apply = store_moment<&RenderOptions::from, &RenderOptions::from_segment>});
  // With --listen this value is the recording length, which one of the cross-option rules makes
  // compulsory.
  table.push_back(
      {.name = "--to",
       .form = ValueForm::one,
       .value_name = "SECONDS|M:SS|s:N",
       .help = fill("with --music, the last moment written (default: the end of the show, {}~s, or of music "
                    "longer than it), or s:N, the start of segment~N; with --listen, the length of the recording",
                    {show_length}),
       .apply = store_moment<&RenderOptions::to, &RenderOptions::to_segment>});
  // read_whole_number gives an int within the knob range. The optional level is set only when the
  // message is empty.
  table.push_back({.name = "--level",
                   .form = ValueForm::one,
                   .value_name = "N",
                   .range = {lowest_level_knob, highest_level_knob, true},
                   .help = fill("with --music or --listen: how much light the music gives the picture, {} to {} "
                                "(default {}), as for the show",
                                {lowest_level_knob, highest_level_knob, default_level_knob}),
                   .apply = [](const RenderOption& option, const char* value, RenderReading& reading) {
                     int level = 0;
                     std::string message = read_whole_number(option.name, option.range, value, level);
                     if (message.empty()) reading.request.options.level = level;
                     return message;
                   }});
  // No cross-option rule mentions calm, so it is accepted with any input.
  table.push_back({.name = "--calm",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = std::string(calm_help) + ", as for the show",
                   .apply = [](const RenderOption&, const char*, RenderReading& reading) {
                     reading.request.options.calm = true;
                     return std::string();
                   }});
  // The balance is read into a local first, so the optional member stays unset when the text is
  // refused. The rules later test whether it is set.
  table.push_back({.name = "--balance",
                   .form = ValueForm::one,
                   .value_name = "designed|music",
                   .help = "with --music or --listen: " + std::string(level_balance_help) + ", as for the show",
                   .apply = [](const RenderOption&, const char* value, RenderReading& reading) {
                     LevelBalance balance = LevelBalance::designed;
                     std::string message = read_balance(value, balance);
                     if (message.empty()) reading.request.options.balance = balance;
                     return message;
                   }});
}

// The outputs: any of them, at least one.
void add_output_options(OptionTable<RenderReading>& table) {
  // The help prints the cell count twice because each frame holds a block of characters followed
  // by an equal number of attributes.
  table.push_back({.name = "--cells",
                   .form = ValueForm::one,
                   .value_name = "OUT",
                   .help = fill("per frame {} characters (code page 850), then {} 16-bit little-endian console "
                                "attributes",
                                {screen_cells, screen_cells}),
                   .apply = store_path<&RenderOptions::cells>});
  table.push_back({.name = "--ansi",
                   .form = ValueForm::one,
                   .value_name = "OUT",
                   .help = "the frames as ANSI colour text, shown by cat",
                   .apply = store_path<&RenderOptions::ansi>});
  table.push_back({.name = "--video",
                   .form = ValueForm::one,
                   .value_name = "OUT",
                   .help = fill("an H.264 video (.mp4 or .mkv) of the frames drawn as the console drew them; from "
                                "--music it carries the music of the same time range and has one frame per "
                                "rendered frame; from a script it runs at --fps (default {}), each video frame "
                                "showing the last script frame at or before its time",
                                {default_script_video_fps}),
                   .apply = store_path<&RenderOptions::video>});
  // Unlike the other outputs, --png refuses '-'. Every other path, including whether it ends in
  // .png, is left to names_one_picture and the rules.
  table.push_back(
      {.name = "--png",
       .form = ValueForm::one,
       .value_name = "DIR|FILE",
       .help = "every frame written as DIR/frame_NNNNNN.png, numbered from 0 (what 'ffmpeg -framerate N -i "
               "DIR/frame_%06d.png' reads); DIR is created if missing; with --at SECONDS, FILE is the one picture",
       .apply = [](const RenderOption& option, const char* value, RenderReading& reading) {
         if (std::string_view(value) == "-") {
           return std::string("--png names a folder, or a file with --at; standard output cannot hold pictures");
         }
         // Past the '-' check, the path is stored like any other output path.
         return store_path<&RenderOptions::png>(option, value, reading);
       }});
  // The entry reads against fitted_at_range. The tighter at_range is applied later, only without
  // --fit, because --fit may come after --at on the line.
  table.push_back(
      {.name = "--at",
       .form = ValueForm::one,
       .value_name = "SECONDS|M:SS|s:N",
       .range = fitted_at_range,
       .help = fill("with --png FILE: the picture of the last frame at or before that moment (" + range_text(at_range) +
                        " seconds, with --fit up to the music's end, or s:N, the start of segment~N); the render "
                        "stops there. With --music, frames are rendered at --fps, by default {}",
                    {default_still_fps}),
       .apply = [](const RenderOption& option, const char* value, RenderReading& reading) {
         // The raw text is kept so that parse_render_options can read it again against at_range
         // once it knows --fit is absent.
         reading.at_text = value;
         return store_moment<&RenderOptions::at, &RenderOptions::at_segment>(option, value, reading);
       }});
  table.push_back({.name = "--asciicast",
                   .form = ValueForm::one,
                   .value_name = "OUT",
                   .help = fill("an asciicast v2 recording ({}~x~{}) of the frames as the terminal front end sends "
                                "them, with their times",
                                {screen_columns, screen_rows}),
                   .apply = store_path<&RenderOptions::asciicast>});
}

// The shape of the pictures of --video and --png.
void add_picture_options(OptionTable<RenderReading>& table) {
  // Setting picture lets the rules reject --font when neither --video nor --png is given.
  table.push_back({.name = "--font",
                   .form = ValueForm::one,
                   .value_name = "8x8|8x16|FILE",
                   .help = fill("the console font of --video and --png: 8x8 (default, square cells, {}~x~{}) or 8x16 "
                                "({}~x~{}) from Debian's console fonts (Uni2-VGA8, Uni2-VGA16), or a PSF file",
                                {8 * screen_columns, 8 * screen_rows, 8 * screen_columns, 16 * screen_rows}),
                   .apply = [](const RenderOption&, const char* value, RenderReading& reading) {
                     // An empty value is refused here, before it could reach the font loader.
                     if (*value == '\0') return std::string("--font takes 8x8, 8x16 or a PSF font file");
                     reading.request.options.font = value;
                     reading.picture = true;
                     return std::string();
                   }});
  // The value goes straight into options.scale through read_whole_number, with the
  // 1..max_picture_scale range attached to the entry.
  table.push_back({.name = "--scale",
                   .form = ValueForm::one,
                   .value_name = "K",
                   .range = {1, max_picture_scale, true},
                   .help = fill("each pixel drawn K~x~K ({} to {}; default {} with --video, which keeps the colours "
                                "of the glyphs' dots in H.264, else 1)",
                                {1, max_picture_scale, default_video_scale}),
                   .apply = [](const RenderOption& option, const char* value, RenderReading& reading) {
                     std::string message =
                         read_whole_number(option.name, option.range, value, reading.request.options.scale);
                     // scale marks the scale as chosen, so apply_defaults leaves it alone. picture
                     // ties it to the rule that needs --video or --png.
                     if (message.empty()) reading.scale = reading.picture = true;
                     return message;
                   }});
  // "share" is tested before any number is read. For example, --quality share --video out.mp4 sets
  // share_video_quality and the share preset, and apply_defaults then picks share_video_scale.
  // Adding --scale 2 keeps 2.
  table.push_back(
      {.name = "--quality",
       .form = ValueForm::one,
       .value_name = "CRF|share",
       .range = {0, max_video_quality, true},
       .help = fill("x264 constant rate factor of --video, {} (lossless) to {} (default {}, fast to encode; lower is "
                    "more faithful and larger), or share: a file about 30 times smaller for size limits (scale {}, "
                    "rate factor {}), less faithful",
                    {0, max_video_quality, default_video_quality, share_video_scale, share_video_quality}),
       .apply = [](const RenderOption& option, const char* value, RenderReading& reading) {
         RenderOptions& options = reading.request.options;
         if (std::string_view(value) == "share") {
           options.quality = share_video_quality;
           // The preset is what apply_defaults later compares with share_video_preset to choose
           // the default scale.
           options.video_preset = share_video_preset;
           reading.quality = true;
           return std::string();
         }
         // A number goes straight into options.quality. The extra text is passed to
         // read_whole_number along with the range.
         std::string message = read_whole_number(option.name, option.range, value, options.quality, " or share");
         if (message.empty()) reading.quality = true;
         return message;
       }});
}

// The text of --ansi and --asciicast.
void add_text_options(OptionTable<RenderReading>& table) {
  // The colours field is written only on success. The colours flag records that the option was
  // given, since colours may hold a default value.
  table.push_back({.name = "--colors",
                   .form = ValueForm::one,
                   .value_name = "16|truecolor",
                   .help = "the colours of --ansi and --asciicast (default truecolor)",
                   .apply = [](const RenderOption&, const char* value, RenderReading& reading) {
                     std::string message = read_colours(value, reading.request.options.colours);
                     if (message.empty()) reading.colours = true;
                     return message;
                   }});
  table.push_back({.name = "--cell-width",
                   .form = ValueForm::one,
                   .value_name = "1|2",
                   .help = "terminal columns per cell in --ansi and --asciicast (default 1; 2 gives the picture its "
                           "true proportions)",
                   .apply = [](const RenderOption&, const char* value, RenderReading& reading) {
                     const std::string_view text = value;
                     // Only the exact texts "1" and "2" pass, so "02", "2.0" and " 2" are refused.
                     if (text != "1" && text != "2") return "--cell-width takes 1 or 2, not " + quoted(text);
                     // After that check, subtracting '0' turns the single digit into its value:
                     // "2" gives '2' - '0' = 2.
                     reading.request.options.cell_width = value[0] - '0';
                     reading.cell_width = true;
                     return std::string();
                   }});
}

// The run itself, the help and the version.
void add_run_options(OptionTable<RenderReading>& table) {
  // A plain flag. No cross-option rule mentions it, so it goes with any request.
  table.push_back({.name = "--timings",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = "at the end, print the time spent rendering, drawing and encoding",
                   .apply = [](const RenderOption&, const char*, RenderReading& reading) {
                     reading.request.options.timings = true;
                     return std::string();
                   }});
  // Like --timings, --force is touched by no rule and is allowed beside --check.
  table.push_back({.name = "--force",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = "replace outputs that are read-only",
                   .apply = [](const RenderOption&, const char*, RenderReading& reading) {
                     reading.request.options.force = true;
                     return std::string();
                   }});
}

// add_help_and_version takes this function as a template argument to reach the action it sets for
// --help and --version.
RenderRequest::Action& action_of(RenderReading& reading) { return reading.request.action; }

// The table is filled in the order of these calls, and option_help receives it as is.
OptionTable<RenderReading> make_render_option_table() {
  OptionTable<RenderReading> table;
  add_input_options(table);
  add_fit_options(table);
  add_frame_options(table);
  add_output_options(table);
  add_picture_options(table);
  add_text_options(table);
  add_flash_options(table);
  add_run_options(table);
  add_help_and_version<action_of, RenderRequest::Action::help, RenderRequest::Action::version>(table);
  return table;
}

// `name` and its value as the help writes them: "--scale K".
std::string shown(std::string_view name) {
  // The name must be one of the table's options, because the result is dereferenced without a
  // check. output_summary passes only names added above.
  const RenderOption* option = find_option(render_option_table(), name);
  return std::string(name) + " " + std::string(option->value_name);
}

// Between the forms and the options: what OUTPUTS stands for, and which
// options shape which outputs.
std::string output_summary() {
  // The value names after the options come from the table through shown, so the summary reads, for
  // example, "--scale K".
  return "OUTPUTS, any of: --cells OUT  --ansi OUT  --video OUT.mp4|OUT.mkv  --png DIR\n"
         "                 --png FILE --at SECONDS  --asciicast OUT.cast  --flash-csv OUT\n"
         "                 or --check-flashes alone\n"
         "ANSI OPTIONS: " +
         shown("--colors") + ", " + shown("--cell-width") + "\nPICTURE OPTIONS: " + shown("--font") + ", " +
         shown("--scale") + ", " + shown("--quality") + "\n\n";
}

// After the options: how outputs are written, the limits, the exit status.
std::string render_closing() {
  std::string closing = "\n";
  // max_render_frames is cast to double to sit in the same list of numbers as the picture side.
  closing += help_paragraph(fill(
      "OUT may be '-' (or /dev/stdout, /dev/fd/N) for the open descriptor. A file is written under OUT.partial and "
      "renamed to OUT when every output is complete, keeping the mode of the file it replaces; a device or FIFO is "
      "written directly. --png DIR refuses links and non-files named like frames. Pictures are at most {}~x~{} "
      "pixels. At most {} frames are rendered. On a terminal, a render that takes more than a second shows its "
      "progress on standard error.",
      {max_picture_side, max_picture_side, static_cast<double>(max_render_frames)}));
  return closing += help_paragraph(
             "Exit status: 0 done, 1 an error (nothing written, unreadable input, a malformed script line), 2 bad "
             "arguments. With --check-flashes or --check: 0 no second over the flash threshold, 1 a second over it "
             "(or an error), 2 bad arguments.");
}

// A --png path that ends in .png names a picture, not a folder of them.
bool names_one_picture(const std::string& png) {
  // The test is case-insensitive on the path's end: "shot.PNG" names one picture, and "shots"
  // names a folder.
  constexpr std::string_view extension = ".png";
  // A path no longer than the extension, ".png" itself included, is taken as a folder.
  if (png.size() <= extension.size()) return false;
  const std::string_view end = std::string_view(png).substr(png.size() - extension.size());
  // Each path character is lowercased and compared with the lowercase extension. The cast to
  // unsigned char keeps std::tolower away from negative char values.
  return std::equal(end.begin(), end.end(), extension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// These are the outputs that --colors and --cell-width shape.
bool has_text_output(const RenderOptions& options) { return !options.ansi.empty() || !options.asciicast.empty(); }

// The written frame outputs. --flash-csv and --check-flashes are not among them, so they can stand
// without frames.
bool has_picture_output(const RenderOptions& options) {
  return !options.cells.empty() || !options.ansi.empty() || !options.video.empty() || !options.png.empty() ||
         !options.asciicast.empty();
}

// --check VIDEO with nothing but --flash-csv, --force and --timings.
bool checks_alone(const RenderOptions& options, const RenderReading& given) {
  // Both the option values and the reading's flags are tested. For options such as --colors or
  // --scale, which write into fields that may already hold a value, the flag is the only sign that
  // they were given.
  return options.script.empty() && options.music.empty() && !options.listen && !options.fit && !options.plan &&
         !options.fps && !options.from && !options.to && !options.at && !options.level && !options.balance &&
         !has_picture_output(options) && !options.check_flashes && !given.picture && !given.quality && !given.colours &&
         !given.cell_width;
}

// A rule between options: the command line breaks it when `broken` holds.
// The first broken rule, in this order, is the one reported.
struct CrossOptionRule {
  // Called with the options and the reading after the arguments are read. True means the command
  // line breaks the rule.
  bool (*broken)(const RenderOptions&, const RenderReading&);
  std::string message;
  // When set, parse_render_options appends the quoted --video path to the message.
  bool names_video = false;  // the message ends with the --video path
  // When set, the quoted --png path is appended instead.
  bool names_png = false;    // the message ends with the --png path
};

using Options = const RenderOptions&;
using Given = const RenderReading&;
const CrossOptionRule cross_option_rules[] = {
    {[](Options o, Given g) { return !o.check.empty() && !checks_alone(o, g); },
     "--check VIDEO checks a file and renders nothing: give it alone, or with --flash-csv"},
    {[](Options o, Given) {
       // Each bool converts to 0 or 1. For example, --script f --music m gives 1 + 1 + 0 = 2, and
       // the rule is broken. No input at all gives 0.
       return o.check.empty() && int{!o.script.empty()} + int{!o.music.empty()} + int{o.listen.has_value()} != 1;
     },
     "give exactly one of --script, --music and --listen"},
    {[](Options o, Given) { return o.fit && o.music.empty(); }, "--fit goes with --music"},
    {[](Options o, Given) { return o.plan && !o.fit; }, "--plan prints where --fit cuts the show; give --fit too"},
    {[](Options o, Given) {
       // --plan only prints the placement, so any frame option or output is refused with it.
       return o.plan &&
              (o.fps || o.from || o.to || o.level || o.at || !o.cells.empty() || !o.ansi.empty() || !o.video.empty() ||
               !o.png.empty() || !o.asciicast.empty() || o.check_flashes || !o.flash_csv.empty());
     },
     "--plan renders nothing: give it without --fps, --from, --to, --level, --at and outputs"},
    {[](Options o, Given) {
       // --plan, --check, --check-flashes and --flash-csv each count as enough output here.
       // Otherwise at least one frame output must be named.
       return !o.plan && o.check.empty() && !o.check_flashes && o.flash_csv.empty() && !has_picture_output(o);
     },
     "give at least one output: --cells, --ansi, --video, --png or --asciicast"},
    {[](Options o, Given) { return o.check_flashes && has_picture_output(o); },
     "--check-flashes checks without writing frames; a render that writes them prints the verdict anyway"},
    {[](Options o, Given g) { return g.colours && !has_text_output(o); },
     "--colors chooses the colours of --ansi and --asciicast; give one of them too"},
    {[](Options o, Given g) { return g.cell_width && !has_text_output(o); },
     "--cell-width shapes the text of --ansi and --asciicast; give one of them too"},
    {[](Options o, Given g) { return g.picture && o.video.empty() && o.png.empty(); },
     "--font and --scale shape the pictures of --video and --png; give one of them too"},
    {[](Options o, Given g) { return g.quality && o.video.empty(); }, "--quality goes with --video"},
    {[](Options o, Given) {
       // video_container_for decides from the path whether it names a supported container. The
       // filled-in container is discarded, because only the yes or no answer is needed here.
       VideoContainer container{};
       return !o.video.empty() && !video_container_for(o.video, container);
     },
     "--video names an .mp4 or .mkv file, not ", true},
    {[](Options o, Given) { return o.at && o.png.empty(); },
     "--at SECONDS picks the picture of --png FILE; give --png too"},
    {[](Options o, Given) { return !o.at && names_one_picture(o.png); },
     "--png names one picture: give its moment with --at SECONDS (or name a folder for every frame), not ", false,
     true},
    {[](Options o, Given) { return o.at && (o.from || o.to); },
     "--at ends the render at its time: give it without --from and --to"},
    {[](Options o, Given) { return !o.script.empty() && (o.from || o.to || o.level); },
     "--from, --to and --level go with --music"},
    {[](Options o, Given) { return !o.script.empty() && o.balance; }, "--balance goes with --music and --listen"},
    {[](Options o, Given) { return !o.script.empty() && o.fps && o.video.empty() && !o.check_flashes; },
     "with --script, --fps sets the frame rate of --video; give --video too"},
    {[](Options o, Given) { return o.listen && !o.to; },
     "--listen records in real time: give its length with --to SECONDS"},
    {[](Options o, Given) { return o.listen && (o.from || o.at); },
     "--from and --at go with --music and --script, not --listen"},
    {[](Options o, Given) { return !o.music.empty() && !o.plan && !o.fps && !o.at; },
     "--music needs --fps N (frames per second), or --at SECONDS for one picture"},
    {[](Options o, Given) { return !o.music.empty() && o.from && o.to && *o.from > *o.to; },
     "--from comes after --to: no frame would be written"},
};

// What the command line leaves out, once it keeps every rule.
void apply_defaults(RenderReading& reading) {
  // Runs only after every rule holds, so the music case below is reached only with --plan, --fps
  // or --at already given.
  RenderOptions& options = reading.request.options;
  // A scale given with --scale is never overridden. The share preset set by --quality share
  // selects share_video_scale, and any other preset selects default_video_scale.
  if (!reading.scale && !options.video.empty()) {
    options.scale = options.video_preset == share_video_preset ? share_video_scale : default_video_scale;
  }
  // --listen records at default_listen_fps unless --fps is given.
  if (options.listen && !options.fps) options.fps = default_listen_fps;
  // With --music and no --fps, the rules leave only --at or --plan, and the still is rendered at
  // default_still_fps.
  if (!options.music.empty() && !options.fps) options.fps = default_still_fps;
}

// A usage error carries no options, only the action and the message.
RenderRequest usage_error(std::string message) { return {RenderRequest::Action::usage_error, {}, std::move(message)}; }

}  // namespace

const OptionTable<RenderReading>& render_option_table() {
  // The table is built once, on the first call, as a function-local static. C++ makes that first
  // initialisation thread-safe, and later calls return the same table.
  static const OptionTable<RenderReading> table = make_render_option_table();
  return table;
}

std::string render_usage() {
  // The help's order is forms, output summary, per-option paragraphs aligned at help_column, then
  // the closing paragraphs.
  return render_usage_forms + output_summary() + option_help(render_option_table(), help_column) + render_closing();
}

RenderRequest parse_render_options(int argc, const char* const* argv) {
  RenderReading reading;
  // A message from reading the arguments is handed, together with both the render and live option
  // tables, to name_other_commands_option before it becomes a usage error.
  if (std::string message = read_arguments(render_option_table(), argc, argv, reading); !message.empty()) {
    return usage_error(name_other_commands_option(std::move(message), render_option_table(), live_option_table(), argc,
                                                  argv, "the live show", "render"));
  }
  // Help and version return here, before any rule is checked, so "render --help --music x" still
  // gets the help.
  if (reading.request.action != RenderRequest::Action::render) return reading.request;
  const RenderOptions& options = reading.request.options;
  // Unfitted, a still lies within the show.
  if (options.at && !options.fit) {
    double within_show = 0;
    std::string message = read_time("--at", at_range, /*segments=*/true, reading.at_text.c_str(), within_show);
    if (!message.empty()) return usage_error(std::move(message));
  }
  // The rules are tried in array order, and the loop returns at the first broken one, so later
  // rules may assume the earlier ones hold.
  for (const CrossOptionRule& rule : cross_option_rules) {
    if (rule.broken(options, reading)) {
      // Only the rules flagged to name a path get it appended, quoted, after their message.
      return usage_error(rule.message + (rule.names_video ? quoted(options.video) : std::string()) +
                         (rule.names_png ? quoted(options.png) : std::string()));
    }
  }
  // Defaults are filled in only after every check has passed, so the rules see exactly what the
  // command line gave.
  apply_defaults(reading);
  return reading.request;
}

}  // namespace vexmorine
