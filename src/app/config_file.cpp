/*
 * Turns a settings file's text into ConfigLine records and formats the messages that name a place
 * in it. read_config_lines drops a leading byte order mark, splits the text at newlines, strips a
 * trailing CR, refuses NUL bytes, and hands each line to read_line. read_line skips blank and
 * comment lines, checks the name and expands a leading "~". The first bad line stops reading with
 * "LINE: message", and the lines read before it stay in `lines`.
 */
#include "app/config_file.h"

#include "text/visible_text.h"

namespace vexmorine {

namespace {

constexpr std::string_view blanks = " \t";

// An all-blank text gives an empty view; "  a b\t" gives "a b".
std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

// Only lowercase letters, digits and dashes: "Max-FPS" is refused.
bool is_name_character(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// One line, its end of line taken off: "" when it reads (a setting, or
// nothing to read), else what is wrong.
std::string read_line(std::string_view text, std::string_view home, ConfigLine& line, bool& is_setting) {
  text = trimmed(text);
  // "#" marks a comment only as the first non-blank character; "level = 7 # x" gives the value "7
  // # x".
  is_setting = !text.empty() && text.front() != '#';
  if (!is_setting) return "";
  const std::size_t equals = text.find('=');
  // Without '=' the whole line is the name, so "loop" is a bare switch with has_value false.
  std::string_view name = trimmed(text.substr(0, equals));
  // The long option as the command line writes it, dashes or not.
  if (name.starts_with("--")) name.remove_prefix(2);
  if (name.empty() || !std::all_of(name.begin(), name.end(), is_name_character)) {
    return "expected 'name = value' (a long option without its dashes), not " + quoted(text);
  }
  line.name = "--" + std::string(name);
  line.has_value = equals != std::string_view::npos;
  std::string_view value = line.has_value ? trimmed(text.substr(equals + 1)) : std::string_view();
  // One pair of surrounding quotes is removed, and the inside is not trimmed again, so blanks
  // within the quotes are kept.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  const bool from_home = value == "~" || value.starts_with("~/");
  if (value.starts_with('~') && !from_home) {
    return quoted(value) + ": only '~' and '~/' stand for a folder (the home folder); write the whole path";
  }
  // With an empty `home` the "~" stays as written; with home "/h", "~/Music" gives "/h/Music".
  line.value = from_home && !home.empty() ? std::string(home) + std::string(value.substr(1)) : std::string(value);
  return "";
}

}  // namespace

std::string default_config_path(std::string_view xdg_config_home, std::string_view home) {
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  if (xdg_config_home.starts_with('/')) return std::string(xdg_config_home) + "/vexmorine/config";
  if (!home.empty()) return std::string(home) + "/.config/vexmorine/config";
  return "";
}

std::string read_config_lines(std::string_view text, std::string_view home, std::vector<ConfigLine>& lines) {
  // A byte order mark before the first line is not part of it.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (int number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    std::string_view content = text.substr(0, end);
    // With no newline left, the rest is the last line; a final newline leaves empty text, so no
    // extra empty line is read.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (content.ends_with('\r')) content.remove_suffix(1);
    if (content.find('\0') != std::string_view::npos)
      return std::to_string(number) + ": a NUL byte; is it a text file?";
    ConfigLine line;
    bool is_setting = false;
    if (std::string message = read_line(content, home, line, is_setting); !message.empty()) {
      return std::to_string(number) + ": " + message;
    }
    // Comment and blank lines still count, so line numbers match the file; only settings are kept.
    line.number = number;
    if (is_setting) lines.push_back(std::move(line));
  }
  return "";
}

// Only these exact lowercase words are accepted: "Yes" is refused.
bool read_switch_value(std::string_view value, bool& on) {
  for (const std::string_view yes : {"yes", "true", "on", "1"}) {
    if (value == yes) return on = true;
  }
  for (const std::string_view no : {"no", "false", "off", "0"}) {
    if (value == no) {
      on = false;
      return true;
    }
  }
  return false;
}

std::string config_place(std::string_view file, int line) {
  // The file name passes through visible_text, so its bytes cannot act on the terminal.
  return visible_text(file, visible_name_limit) + ":" + std::to_string(line);
}

std::string config_error(std::string_view file, int line, std::string_view message) {
  return config_place(file, line) + ": " + std::string(message);
}

}  // namespace vexmorine
