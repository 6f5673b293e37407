/*
 * A command-line check that reads a file of whole screen frames, turns each one into linear
 * colours through the chosen console font and feeds them to a FlashAnalyser. The analyser reports
 * one result per second. Each result goes to the FlashVerdict, to the optional CSV file and to a
 * per-segment tally that maps the second onto the show's timeline. Options are parsed into a Plan
 * first; run_flash_check then prints a summary, a segment table and the verdict. The exit status
 * is 0 when the check passes, 1 when it fails and 2 when the input or output cannot be used.
 */
#include "flash/flash_check.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <vector>

#include "capture/font_file.h"
#include "flash/console_light.h"
#include "flash/flash_report.h"
#include "show/timeline.h"

namespace vexmorine::flash_check {
namespace {

// The whole text must be consumed and the value must be finite, so an empty string, "1.5s" and
// infinities are all refused.
bool parse_number(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

// SECONDS or M:SS, at least 0.
bool parse_time(std::string_view text, double& seconds) {
  // Without a colon the text is plain seconds.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return parse_number(text, seconds) && seconds >= 0.0;
  double minutes = 0.0;
  double rest = 0.0;
  if (!parse_number(text.substr(0, colon), minutes) || !parse_number(text.substr(colon + 1), rest)) return false;
  // Minutes must be a whole number and the seconds part must lie below 60, so "1:30.5" gives 90.5
  // and "1:75" is refused.
  if (minutes < 0.0 || minutes != std::floor(minutes) || rest < 0.0 || rest >= 60.0) return false;
  seconds = 60.0 * minutes + rest;
  return true;
}

// Example: 0.1234 becomes "12.3 %".
std::string percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100.0 * share);
  return text;
}

// Builds one line for luminance or red. The worst second is shifted by the start time so that it
// reads as time in the show.
std::string tally_line(std::string_view name, const FlashTally& tally, const FlashSummary& summary, double from) {
  std::string line = std::string(name) + ": " + std::to_string(tally.seconds_over) + " s over the threshold, " +
                     std::to_string(tally.extended_failures) + " extended failure" +
                     (tally.extended_failures == 1 ? "" : "s") + ", worst second ";
  // A negative worst_second means no second had a transition.
  if (tally.worst_second < 0) {
    line += "none (no transition)";
  } else {
    line +=
        minutes_seconds(from + tally.worst_second) + " (" + std::to_string(tally.worst_transitions) + " transitions)";
  }
  return line + ", " + percent(summary.share_failing(tally.frames_failing)) + " of frames failing\n";
}

// Per segment of the show: what its seconds held.
struct SegmentTally {
  int seconds = 0;
  int luminance_over = 0;
  int red_over = 0;
  std::int64_t frames = 0;
  std::int64_t frames_failing = 0;
};

// An absolute second past the show's length wraps around to the show's start before its segment is
// looked up.
int segment_of_second(int index, double from) {
  return segment_at(std::fmod(from + index, show_length));  // music longer than the show starts it again
}

// Only segments that received at least one second get a row, and rows are numbered from 1.
std::string segment_table(const std::array<SegmentTally, segment_count>& segments) {
  std::string text =
      "\nper segment (a second counts where it starts):\n"
      "| segment | start | seconds | luminance over | red over | frames failing |\n"
      "|---|---|---|---|---|---|\n";
  for (int segment = 0; segment < segment_count; ++segment) {
    const SegmentTally& tally = segments[static_cast<std::size_t>(segment)];
    if (tally.seconds == 0) continue;
    char line[128];
    std::snprintf(line, sizeof line, "| %d | %s | %d | %d | %d | %s |\n", segment + 1,
                  minutes_seconds(segment_start(segment)).c_str(), tally.seconds, tally.luminance_over, tally.red_over,
                  percent(static_cast<double>(tally.frames_failing) / static_cast<double>(tally.frames)).c_str());
    text += line;
  }
  return text;
}

}  // namespace

std::string usage() {
  return "usage: vexmorine_flash_check --cells FILE [--fps N] [--from SECONDS|M:SS] [--font 8x8|8x16|FILE] "
         "[--csv OUT]\n";
}

// Arguments are taken in option and value pairs, and a repeated option overwrites the earlier
// value. --help or -h in an option position returns at once with help set, skipping every other
// check, including the one for --cells.
bool parse_arguments(std::span<const std::string_view> arguments, Plan& plan, std::string& error) {
  plan = Plan{};
  for (std::size_t at = 0; at < arguments.size(); at += 2) {
    const std::string_view option = arguments[at];
    if (option == "--help" || option == "-h") {
      plan.help = true;
      return true;
    }
    // An option given last with no value after it is refused.
    if (at + 1 == arguments.size()) {
      error = std::string(option) + " needs a value";
      return false;
    }
    const std::string_view value = arguments[at + 1];
    if (option == "--cells") {
      plan.cells = value;
    } else if (option == "--csv") {
      plan.csv = value;
    } else if (option == "--font") {
      plan.font = value;
    } else if (option == "--fps") {
      const auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), plan.fps);
      // The count must be a whole number that fills the value, so "30fps" or "0" is refused.
      if (failed != std::errc{} || end != value.data() + value.size() || plan.fps < 1 || plan.fps > highest_fps) {
        error = "--fps takes a whole number of frames a second, 1 to " + std::to_string(highest_fps) + ", not " +
                std::string(value);
        return false;
      }
    } else if (option == "--from") {
      if (!parse_time(value, plan.from)) {
        error = "--from takes SECONDS or M:SS, not " + std::string(value);
        return false;
      }
    } else {
      error = "unknown option " + std::string(option);
      return false;
    }
  }
  // This check is only reached when no help was asked for.
  if (plan.cells.empty()) {
    error = "--cells FILE is needed";
    return false;
  }
  return true;
}

std::string summary_text(const FlashSummary& summary, double from) {
  return tally_line("luminance", summary.luminance, summary, from) + tally_line("red", summary.red, summary, from) +
         "luminance or red: " + percent(summary.share_failing(summary.frames_failing)) + " of frames failing\n";
}

// Every setup or input problem is written to errors and returns 2 before any result is printed.
int run_flash_check(const Plan& plan, std::ostream& out, std::ostream& errors) {
  PsfFont font;
  std::string error;
  if (!load_font_file(font_path_for(plan.font), font, error)) {
    errors << "vexmorine_flash_check: " << error << "\n";
    return 2;
  }
  const ConsoleLight light(build_cell_glyphs(font));
  std::ifstream cells(plan.cells, std::ios::binary);
  if (!cells) {
    errors << "vexmorine_flash_check: cannot read " << plan.cells << "\n";
    return 2;
  }
  std::ofstream csv;
  // The CSV file is opened only when --csv was given, and its header goes out before any second.
  if (!plan.csv.empty()) {
    csv.open(plan.csv);
    if (!csv) {
      errors << "vexmorine_flash_check: cannot write " << plan.csv << "\n";
      return 2;
    }
    csv << flash_csv_header() << "\n";
  }

  FlashAnalyser analyser(ConsoleLight::cells, plan.fps);
  std::array<SegmentTally, segment_count> segments{};
  FlashVerdict verdict(plan.from);
  // Runs once for each completed second: feeds the verdict, writes a CSV row and adds the second
  // to the segment where it starts.
  const auto take_second = [&](const FlashSecond& second) {
    verdict.add(second);
    if (csv.is_open()) csv << flash_csv_line(second, plan.from) << "\n";
    SegmentTally& segment = segments[static_cast<std::size_t>(segment_of_second(second.index, plan.from))];
    ++segment.seconds;
    segment.luminance_over += second.luminance.over ? 1 : 0;
    segment.red_over += second.red.over ? 1 : 0;
    segment.frames += second.frames;
    segment.frames_failing += second.frames_failing;
  };
  std::vector<char> frame(bytes_per_frame);
  std::array<std::uint16_t, screen_cells> attributes{};
  std::array<LinearRgb, screen_cells> colours{};
  // A short read at the end of the file stops the loop, and gcount then holds the leftover bytes.
  while (cells.read(frame.data(), bytes_per_frame)) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    for (std::size_t cell = 0; cell < attributes.size(); ++cell) {
      // Each cell's attribute is two bytes after the first screen_cells bytes, low byte first;
      // bytes 0x07 and 0x01 give 0x0107.
      const std::uint8_t* attribute = bytes + screen_cells + 2 * cell;
      attributes[cell] = static_cast<std::uint16_t>(attribute[0] | attribute[1] << 8);
    }
    light.convert(bytes, attributes.data(), colours);
    if (analyser.add_frame(colours)) take_second(analyser.last_second());
  }
  // A partial trailing frame is reported but does not stop the check.
  if (cells.gcount() > 0) {
    errors << "vexmorine_flash_check: " << plan.cells << ": the last " << cells.gcount()
           << " bytes are not a whole frame; left out\n";
  }
  // finish returns the last second when frames remain in an unfinished one.
  if (analyser.finish()) take_second(analyser.last_second());
  const FlashSummary& summary = analyser.summary();
  // This also covers a file shorter than one frame.
  if (summary.frames == 0) {
    errors << "vexmorine_flash_check: no frames in " << plan.cells << "\n";
    return 2;
  }
  // Flushing here surfaces a CSV write failure before anything is printed.
  if (csv.is_open() && !csv.flush()) {
    errors << "vexmorine_flash_check: cannot write " << plan.csv << "\n";
    return 2;
  }

  // The end time is from plus frames divided by fps; 900 frames at 30 fps cover 30 s.
  out << plan.cells << ": " << summary.frames << " frames at " << plan.fps << " fps, " << minutes_seconds(plan.from)
      << " to " << minutes_seconds(plan.from + static_cast<double>(summary.frames) / plan.fps) << "\n"
      << summary_text(summary, plan.from) << segment_table(segments) << "\n"
      << verdict.text("render the show with --calm for a video without (WCAG 2.3.1, ITU-R BT.1702)");
  return summary.passes() ? 0 : 1;
}

}  // namespace vexmorine::flash_check
