// The two command lines read as the program reads them: what each argument
// list becomes, and the one-line message of each mistake.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/live_options.h"
#include "app/render_options.h"

namespace vexmorine {
namespace {

// The parser's reading of `first` and then `rest`, as argv holds them.
template <typename Parser>
auto parse(Parser parser, const char* first, const std::vector<const char*>& rest) {
  // Lays out argv as a program receives it: `first` stands where the program or command name goes,
  // and the options follow.
  std::vector<const char*> all{first};
  all.insert(all.end(), rest.begin(), rest.end());
  // The pointers borrow from `first` and the literals in `rest`, which outlive the call.
  return parser(static_cast<int>(all.size()), all.data());
}

// Each case is named by its `name`.
struct CaseName {
  // Gives each parameterised test its case's own name. Every name here uses only letters and
  // underscores, which gtest accepts in test names.
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const {
    return case_info.param.name;
  }
};

// One live command line: its arguments, the action the parser must choose, and either the message
// or the options it must yield.
struct LiveCase {
  const char* name;
  std::vector<const char*> args;
  LiveRequest::Action action;
  std::string message;         // for usage_error
  LiveShowOptions expected{};  // for show
};

// Builds the expected options of a live case from its values in order. The balance defaults to
// designed.
LiveShowOptions live(std::vector<std::string> music, std::optional<std::string> listen, int level, double start,
                     int cell_width, int max_fps, std::optional<ColourPath> colors, bool loop,
                     LevelBalance balance = LevelBalance::designed) {
  LiveShowOptions options;
  options.balance = balance;
  options.music_paths = std::move(music);
  options.listen = std::move(listen);
  options.level = level;
  options.start = start;
  options.cell_width = cell_width;
  options.max_fps = max_fps;
  options.colors = colors;
  options.loop = loop;
  return options;
}

using Live = LiveRequest::Action;
// The defaults in "nothing" are level 10, start 0, cell width 0 (what auto gives) and no colour
// path. every_value moves each field off its default, with two files after one --music. s:2 starts
// at 9.23, the end of the first segment in show_segments. 1:30.5 is 90.5 s, while 7:51 is 471 s,
// the end, and is refused. --help and --version win over whatever else is given. A --listen
// followed by another option takes the empty source. Control bytes in a bad value are shown as \x
// escapes.
const LiveCase live_cases[] = {
    {"nothing", {}, Live::show, "", live({}, std::nullopt, 10, 0, 0, default_max_fps, std::nullopt, false)},
    {"every_value",
     {"--music", "a.ogg", "b", "--level", "3", "--start", "s:2", "--cell-width", "2", "--max-fps", "1000", "--colors",
      "16", "--loop", "--balance", "music"},
     Live::show,
     "",
     live({"a.ogg", "b"}, std::nullopt, 3, 9.23, 2, 1000, ColourPath::ansi16, true, LevelBalance::music)},
    {"listen_takes_a_source",
     {"--listen", "2", "--cell-width", "auto"},
     Live::show,
     "",
     live({}, "2", 10, 0, 0, default_max_fps, std::nullopt, false)},
    {"listen_source_is_optional",
     {"--listen", "--colors", "truecolor"},
     Live::show,
     "",
     live({}, "", 10, 0, 0, default_max_fps, ColourPath::truecolor, false)},
    {"help_before_a_mistake", {"--help", "--bogus"}, Live::help, ""},
    {"short_help", {"-h"}, Live::help, ""},
    {"version", {"--loop", "--version"}, Live::version, ""},
    {"list_sources", {"--list-sources", "--level", "0"}, Live::list_sources, ""},
    {"unknown_option_shown_visibly", {"--b\x1bogus"}, Live::usage_error, "unknown option '--b\\x1bogus'"},
    {"missing_value", {"--level"}, Live::usage_error, "missing value after --level"},
    {"level_out_of_range", {"--level", "11"}, Live::usage_error, "--level takes a whole number from 1 to 10, not '11'"},
    {"balance_unknown", {"--balance", "flat"}, Live::usage_error, "--balance takes designed or music, not 'flat'"},
    {"start_at_the_end",
     {"--start", "471"},
     Live::usage_error,
     "--start takes a time from 0 to below 471 seconds, as seconds or M:SS, or s:N for segment N (1 to 17), not "
     "'471'"},
    {"cell_width_three", {"--cell-width", "3"}, Live::usage_error, "--cell-width takes 1, 2 or auto, not '3'"},
    {"max_fps_too_many",
     {"--max-fps", "1001"},
     Live::usage_error,
     "--max-fps takes a whole number from 0 to 1000, not '1001'"},
    {"max_fps_zero_uncaps",
     {"--max-fps", "0"},
     Live::show,
     "",
     live({}, std::nullopt, 10, 0, 0, 0, std::nullopt, false)},
    {"colors_shown_visibly",
     {"--colors", "\x1b]0;x\a"},
     Live::usage_error,
     "--colors takes 16 or truecolor, not '\\x1b]0;x\\x07'"},
    {"listen_with_music",
     {"--listen", "--music", "a.ogg"},
     Live::usage_error,
     "--listen follows a sound source and --music plays files: give one of them"},
    {"start_as_minutes_and_seconds",
     {"--start", "1:30.5"},
     Live::show,
     "",
     live({}, std::nullopt, 10, 90.5, 0, default_max_fps, std::nullopt, false)},
    {"start_minutes_past_the_end",
     {"--start", "7:51"},
     Live::usage_error,
     "--start takes a time from 0 to below 471 seconds, as seconds or M:SS, or s:N for segment N (1 to 17), not "
     "'7:51'"},
    {"option_misspelt", {"--max-fsp", "60"}, Live::usage_error, "unknown option '--max-fsp'; did you mean --max-fps?"},
    {"option_without_its_dashes", {"-level", "3"}, Live::usage_error, "unknown option '-level'; did you mean --level?"},
    {"option_far_from_any", {"--volume", "3"}, Live::usage_error, "unknown option '--volume'"},
    {"option_of_render",
     {"--fps", "3"},
     Live::usage_error,
     "'--fps' is an option of vexmorine render, not of the live show"},
    {"command_misspelt", {"rendr"}, Live::usage_error, "unknown command 'rendr'; did you mean render?"},
    {"command_that_is_music",
     {"song.ogg"},
     Live::usage_error,
     "unknown command 'song.ogg': the one command is render, and music is given with --music PATH"},
};

// Makes gtest print a case by its name in failure output.
void PrintTo(const LiveCase& c, std::ostream* out) { *out << c.name; }

class LiveCommandLine : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveCommandLine, ReadsAsTheProgramDoes) {
  const LiveCase& c = GetParam();
  const LiveRequest request =
      parse([](int argc, const char* const* argv) { return parse_live_options(argc, argv); }, "vexmorine", c.args);
  // ASSERT stops the test here on a wrong action and shows the message the parser gave.
  ASSERT_EQ(request.action, c.action) << request.message;
  EXPECT_EQ(request.message, c.message);
  // Only the show action carries options to compare.
  if (c.action != Live::show) return;
  // Each field is compared on its own, so a failure names the one that differs.
  const LiveShowOptions& got = request.options;
  EXPECT_EQ(got.music_paths, c.expected.music_paths);
  EXPECT_EQ(got.listen, c.expected.listen);
  EXPECT_EQ(got.level, c.expected.level);
  EXPECT_EQ(got.balance, c.expected.balance);
  EXPECT_EQ(got.start, c.expected.start);
  EXPECT_EQ(got.cell_width, c.expected.cell_width);
  EXPECT_EQ(got.max_fps, c.expected.max_fps);
  EXPECT_EQ(got.colors, c.expected.colors);
  EXPECT_EQ(got.loop, c.expected.loop);
}

// Runs ReadsAsTheProgramDoes once for each entry of live_cases.
INSTANTIATE_TEST_SUITE_P(Cases, LiveCommandLine, ::testing::ValuesIn(live_cases), CaseName());

// find_option gives null for a name that is not in the table.
bool render_has(const std::string& name) { return find_option(render_option_table(), name) != nullptr; }
// The live show's forms also show render's, so a name from either table is allowed there.
bool live_or_render_has(const std::string& name) {
  return find_option(live_option_table(), name) != nullptr || render_has(name);
}

// Each help lists every option of its command's table, and its forms (the
// live show's help shows the render's too) name only options the tables have.
TEST(CommandLineHelp, ListsEveryOptionOfTheTable) {
  // `forms_name` decides which option names may appear in the forms of this help.
  const auto check = [](const std::string& help, const auto& table, bool (*forms_name)(const std::string&)) {
    for (const auto& option : table) {
      // Each option must start a line, indented by two spaces.
      EXPECT_NE(help.find("\n  " + std::string(option.name)), std::string::npos) << option.name;
    }
    // The forms are the help up to its first blank line.
    const std::string forms = help.substr(0, help.find("\n\n"));
    for (std::size_t at = forms.find("--"); at != std::string::npos; at = forms.find("--", at + 2)) {
      // Each name runs from its dashes to the next space, ], |, comma or newline; for example,
      // "[--level N]" gives "--level". With none of these, the name runs to the end of the forms.
      const std::string name = forms.substr(at, forms.find_first_of(" ]|,\n", at) - at);
      EXPECT_TRUE(forms_name(name)) << name << " in the forms";
    }
    // The forms may run longer; the help below them fits the terminal.
    std::istringstream below_forms(help.substr(forms.size()));
    for (std::string line; std::getline(below_forms, line);) {
      // Below the forms, no line may exceed 78 characters or contain '~'.
      EXPECT_LE(line.size(), 78u) << line;
      EXPECT_EQ(line.find('~'), std::string::npos) << line;
    }
  };
  check(live_usage(), live_option_table(), live_or_render_has);
  check(render_usage(), render_option_table(), render_has);
}

// A settings file gives an option by its name and its value as text; the
// table checks and applies it as the command line does.
TEST(OptionTable, AppliesANamedValueAsTheCommandLineDoes) {
  struct Case {
    const char* name;
    const char* value;
    std::string message;
  };
  // The cases run in order on one request, so a refused value leaves whatever an earlier case set.
  const Case cases[] = {
      {"--level", "3", ""},
      {"--level", "11", "--level takes a whole number from 1 to 10, not '11'"},
      {"--colors", "16", ""},
      {"--loop", "", ""},
      {"--bogus", "1", "unknown option '--bogus'"},
  };
  LiveRequest request;
  for (const Case& c : cases) {
    // An empty message means the value was taken.
    EXPECT_EQ(apply_option(live_option_table(), c.name, c.value, request), c.message) << c.name;
  }
  // Level 11 was refused, so the 3 before it remains.
  EXPECT_EQ(request.options.level, 3);
  EXPECT_EQ(request.options.colors, ColourPath::ansi16);
  // --loop takes no value; an empty text sets it.
  EXPECT_TRUE(request.options.loop);
}

// The render command's mistakes, each rule with the message that names it;
// an empty message is a command line that renders.
struct RenderCase {
  const char* name;
  std::vector<const char*> args;
  // The expected usage message, empty when the line must render.
  std::string message;
};

// Times are read as seconds, as M:SS, as a clock with hours such as 0:02:00.5, or as s:N with N
// from 1 to 17; 1:60, s:18 and a decimal comma are refused. Options that shape outputs need those
// outputs given too. --at needs --png and no --fps. An option of the live show gets its own
// message, as does a --from after --to.
const RenderCase render_cases[] = {
    {"script_to_cells", {"--script", "s", "--cells", "c"}, ""},
    {"unknown_option", {"--script", "s", "--bogus", "1"}, "unknown option '--bogus'"},
    {"missing_value", {"--script", "s", "--cells"}, "missing value after --cells"},
    {"no_input", {"--cells", "c"}, "give exactly one of --script, --music and --listen"},
    {"two_inputs",
     {"--script", "s", "--music", "m", "--cells", "c"},
     "give exactly one of --script, --music and --listen"},
    {"no_output", {"--script", "s"}, "give at least one output: --cells, --ansi, --video, --png or --asciicast"},
    {"png_to_standard_output",
     {"--script", "s", "--png", "-"},
     "--png names a folder, or a file with --at; standard output cannot hold pictures"},
    {"empty_font", {"--script", "s", "--png", "p", "--font", ""}, "--font takes 8x8, 8x16 or a PSF font file"},
    {"scale_nine",
     {"--script", "s", "--png", "p", "--scale", "9"},
     "--scale takes a whole number from 1 to 8, not '9'"},
    {"quality_sharp",
     {"--script", "s", "--video", "v.mp4", "--quality", "sharp"},
     "--quality takes a whole number from 0 to 51 or share, not 'sharp'"},
    {"colors_256", {"--script", "s", "--ansi", "a", "--colors", "256"}, "--colors takes 16 or truecolor, not '256'"},
    {"level_zero",
     {"--music", "m", "--fps", "1", "--cells", "c", "--level", "0"},
     "--level takes a whole number from 1 to 10, not '0'"},
    {"cell_width_auto",
     {"--script", "s", "--ansi", "a", "--cell-width", "auto"},
     "--cell-width takes 1 or 2, not 'auto'"},
    {"from_segment_eighteen",
     {"--music", "m", "--fps", "1", "--cells", "c", "--from", "s:18"},
     "--from takes a time of 0 or more seconds, as seconds or M:SS, or s:N for segment N (1 to 17), not 's:18'"},
    {"negative_to",
     {"--music", "m", "--fps", "1", "--cells", "c", "--to", "-1"},
     "--to takes a time of 0 or more seconds, as seconds or M:SS, or s:N for segment N (1 to 17), not '-1'"},
    {"colors_without_text",
     {"--script", "s", "--cells", "c", "--colors", "16"},
     "--colors chooses the colours of --ansi and --asciicast; give one of them too"},
    {"cell_width_without_text",
     {"--script", "s", "--cells", "c", "--cell-width", "2"},
     "--cell-width shapes the text of --ansi and --asciicast; give one of them too"},
    {"scale_without_pictures",
     {"--script", "s", "--cells", "c", "--scale", "2"},
     "--font and --scale shape the pictures of --video and --png; give one of them too"},
    {"quality_without_video", {"--script", "s", "--png", "p", "--quality", "3"}, "--quality goes with --video"},
    {"video_avi", {"--script", "s", "--video", "v.avi"}, "--video names an .mp4 or .mkv file, not 'v.avi'"},
    {"at_without_png",
     {"--script", "s", "--cells", "c", "--at", "1"},
     "--at SECONDS picks the picture of --png FILE; give --png too"},
    {"at_with_to",
     {"--music", "m", "--fps", "1", "--png", "p", "--at", "1", "--to", "2"},
     "--at ends the render at its time: give it without --from and --to"},
    {"at_the_end",
     {"--script", "s", "--png", "p", "--at", "471"},
     "--at takes a time from 0 to below 471 seconds, as seconds or M:SS, or s:N for segment N (1 to 17), not '471'"},
    {"script_with_level",
     {"--script", "s", "--cells", "c", "--level", "3"},
     "--from, --to and --level go with --music"},
    {"music_with_balance", {"--music", "m", "--fps", "1", "--cells", "c", "--balance", "music"}, ""},
    {"script_with_balance",
     {"--script", "s", "--cells", "c", "--balance", "music"},
     "--balance goes with --music and --listen"},
    {"script_fps_without_video",
     {"--script", "s", "--cells", "c", "--fps", "10"},
     "with --script, --fps sets the frame rate of --video; give --video too"},
    {"script_fps_too_high",
     {"--script", "s", "--video", "v.mkv", "--fps", "1001"},
     "--fps needs a number from 0.01 to 1000, not '1001'"},
    {"listen_without_to",
     {"--listen", "--cells", "c"},
     "--listen records in real time: give its length with --to SECONDS"},
    {"listen_with_from",
     {"--listen", "x", "--to", "1", "--from", "0", "--cells", "c"},
     "--from and --at go with --music and --script, not --listen"},
    {"listen_fps_zero",
     {"--listen", "--to", "1", "--fps", "0", "--cells", "c"},
     "--fps needs a number from 0.01 to 1000, not '0'"},
    {"music_without_fps",
     {"--music", "m", "--cells", "c"},
     "--music needs --fps N (frames per second), or --at SECONDS for one picture"},
    {"music_fps_too_low",
     {"--music", "m", "--fps", "0.001", "--cells", "c"},
     "--fps needs a number from 0.01 to 1000, not '0.001'"},
    {"option_misspelt", {"--script", "s", "--cels", "c"}, "unknown option '--cels'; did you mean --cells?"},
    {"option_of_the_live_show",
     {"--script", "s", "--cells", "c", "--max-fps", "60"},
     "'--max-fps' is an option of the live show, not of render"},
    {"fps_with_a_comma",
     {"--music", "m", "--fps", "30,5", "--cells", "c"},
     "--fps needs a number from 0.01 to 1000, not '30,5'"},
    {"scale_range",
     {"--script", "s", "--png", "p", "--scale", "0"},
     "--scale takes a whole number from 1 to 8, not '0'"},
    {"times_as_a_clock_writes_them",
     {"--music", "m", "--fps", "10", "--from", "1:30", "--to", "0:02:00.5", "--cells", "c"},
     ""},
    {"segment_to_segment", {"--music", "m", "--fps", "10", "--from", "s:3", "--to", "s:4", "--cells", "c"}, ""},
    {"to_seconds_of_sixty",
     {"--music", "m", "--fps", "10", "--to", "1:60", "--cells", "c"},
     "--to takes a time of 0 or more seconds, as seconds or M:SS, or s:N for segment N (1 to 17), not '1:60'"},
    {"at_needs_no_fps", {"--music", "m", "--png", "still.png", "--at", "5"}, ""},
    {"at_a_segment", {"--music", "m", "--png", "still.png", "--at", "s:3"}, ""},
    {"png_file_without_at",
     {"--music", "m", "--fps", "10", "--png", "still.PNG"},
     "--png names one picture: give its moment with --at SECONDS (or name a folder for every frame), not "
     "'still.PNG'"},
    {"from_after_to",
     {"--music", "m", "--fps", "1", "--from", "2", "--to", "1", "--cells", "c"},
     "--from comes after --to: no frame would be written"},
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

class RenderCommandLine : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderCommandLine, ReadsAsTheProgramDoes) {
  const RenderCase& c = GetParam();
  const RenderRequest request = parse(parse_render_options, "render", c.args);
  EXPECT_EQ(request.message, c.message);
  // The action must be render exactly when no message is expected.
  EXPECT_EQ(request.action, c.message.empty() ? RenderRequest::Action::render : RenderRequest::Action::usage_error);
}

// Runs ReadsAsTheProgramDoes once for each entry of render_cases.
INSTANTIATE_TEST_SUITE_P(Cases, RenderCommandLine, ::testing::ValuesIn(render_cases), CaseName());

// The values the render takes when the command line leaves them out.
TEST(RenderCommandLine, DefaultsFollowTheOutputs) {
  struct Default {
    std::vector<const char*> args;
    int scale;
    int quality;
    std::optional<double> fps;
  };
  // With no option given, pictures are at scale 1. --video brings its own default scale, and
  // --quality share changes both scale and quality unless --scale is given. Only --listen and a
  // --music still get a frame rate filled in; a script leaves it empty.
  const Default defaults[] = {
      {{"--script", "s", "--png", "p"}, 1, default_video_quality, std::nullopt},
      {{"--script", "s", "--video", "v.mp4"}, default_video_scale, default_video_quality, std::nullopt},
      {{"--script", "s", "--video", "v.mp4", "--quality", "share"},
       share_video_scale,
       share_video_quality,
       std::nullopt},
      {{"--script", "s", "--video", "v.mp4", "--quality", "share", "--scale", "3"},
       3,
       share_video_quality,
       std::nullopt},
      {{"--listen", "--to", "1", "--cells", "c"}, 1, default_video_quality, default_listen_fps},
      {{"--music", "m", "--png", "p.png", "--at", "1"}, 1, default_video_quality, default_still_fps},
  };
  for (const Default& d : defaults) {
    const RenderRequest request = parse(parse_render_options, "render", d.args);
    ASSERT_EQ(request.action, RenderRequest::Action::render) << request.message;
    // A failure is labelled with the case's third argument.
    EXPECT_EQ(request.options.scale, d.scale) << d.args[2];
    EXPECT_EQ(request.options.quality, d.quality) << d.args[2];
    EXPECT_EQ(request.options.fps, d.fps) << d.args[2];
  }
}

}  // namespace
}  // namespace vexmorine
