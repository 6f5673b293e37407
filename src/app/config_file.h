#pragma once
// The settings file: the options a person gives every time, kept in
// $XDG_CONFIG_HOME/vexmorine/config (else ~/.config/vexmorine/config), or in
// the file --config names. One setting a line, named as the long option
// without its dashes:
//
//   # a comment; blank lines are skipped
//   max-fps = 60
//   level = 7
//   cell-width = 2
//   music = ~/Music
//   loop
//
// A switch stands alone, or takes yes/no (true/false, on/off, 1/0). An option
// that takes a list (music) takes one value a line, each line adding one. A
// value is the rest of the line, its surrounding blanks left out; double
// quotes around it keep blanks inside; "~" alone or a leading "~/" is the
// home folder ("~user" is a mistake: other users' folders are not looked
// up); an option that takes a value takes one that is not empty. A
// setting read twice keeps its last value. Options that act at once (help,
// version) and the choice of the file itself are not settings.
//
// The command line wins: a setting whose option the command line gives, or
// an option that replaces it there, is checked but not applied. A mistake
// names the file, the line and what is wrong: "FILE:3: --level takes ...".
//
// Pure code: the file's text, its name and the environment's values are
// passed in.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/option_table.h"

namespace vexmorine {

// A settings file larger than this is refused: no one writes 64 KiB of
// settings, and a huge or endless file must not stall the start.
inline constexpr std::size_t largest_config_bytes = 64 << 10;

// The settings file's usual place: $XDG_CONFIG_HOME/vexmorine/config when
// that is an absolute path, else HOME/.config/vexmorine/config; "" when
// neither is set.
std::string default_config_path(std::string_view xdg_config_home, std::string_view home);

// One line that gives a setting.
struct ConfigLine {
  int number = 0;          // from 1
  std::string name;        // as the option table names it: "--max-fps"
  std::string value;       // "" for a bare switch
  bool has_value = false;  // "name = value" rather than "name"
};

// The lines of `text` that give settings, `home` taking the place of a
// leading "~/" in values: "" when every line reads, else "LINE: what is
// wrong" for the first that does not.
std::string read_config_lines(std::string_view text, std::string_view home, std::vector<ConfigLine>& lines);

// A switch's value as the file writes it: `on` is set to whether it is on;
// false when `value` is not one of the words a switch takes.
bool read_switch_value(std::string_view value, bool& on);

// "FILE:LINE", the file's name made visible; and "FILE:LINE: message".
std::string config_place(std::string_view file, int line);
std::string config_error(std::string_view file, int line, std::string_view message);

// Options that replace each other: a setting for one of a pair is not
// applied when the command line gives the other (--listen and --music).
using ReplacingOptions = std::vector<std::pair<std::string_view, std::string_view>>;

// `lines` applied to `settings` through `table`, except the options the
// command line gave (`given`) and those these replace. Every line is checked
// on a copy first, whether it is applied or not, so that a mistake in the
// file is found the same whatever the command line says. "" when all are
// well, else "FILE:LINE: what is wrong" for the first that is not.
template <typename Settings>
std::string apply_config_lines(const OptionTable<Settings>& table, std::string_view file,
                               const std::vector<ConfigLine>& lines, const std::vector<std::string_view>& given,
                               const ReplacingOptions& replacing, Settings& settings) {
  const auto was_given = [&given](std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  // Of the lines that name one switch the last decides: its option only
  // sets it, so the earlier ones are not applied.
  std::vector<bool> said_again(lines.size());
  std::vector<std::string_view> named_later;
  for (std::size_t i = lines.size(); i-- > 0;) {
    said_again[i] = std::find(named_later.begin(), named_later.end(), lines[i].name) != named_later.end();
    if (!said_again[i]) named_later.push_back(lines[i].name);
  }
  for (const ConfigLine& line : lines) {
    const Option<Settings>* option = find_option(table, line.name);
    if (option == nullptr || option->name != line.name) {
      return config_error(file, line.number, unknown_option_message(line.name, option_names(table)));
    }
    if (option->acts_at_once || !option->settable) {
      return config_error(file, line.number, line.name + " is not a setting; give it on the command line");
    }
    bool on = true;
    if (option->form == ValueForm::none && line.has_value && !read_switch_value(line.value, on)) {
      return config_error(file, line.number, line.name + " is a switch: give it alone, or with yes or no");
    }
    if ((option->form == ValueForm::one || option->form == ValueForm::list) && !line.has_value) {
      return config_error(
          file, line.number,
          line.name + " needs a value: " + line.name.substr(2) + " = " + std::string(option->value_name));
    }
    if ((option->form == ValueForm::one || option->form == ValueForm::list) && line.value.empty()) {
      return config_error(file, line.number,
                          line.name + " needs a value, not an empty one: " + line.name.substr(2) + " = " +
                              std::string(option->value_name));
    }
    Settings trial = settings;
    if (std::string message = option->apply(*option, line.value.c_str(), trial); !message.empty()) {
      return config_error(file, line.number, message);
    }
    bool replaced = was_given(option->name);
    for (const auto& [one, other] : replacing) {
      replaced = replaced || (one == option->name && was_given(other)) || (other == option->name && was_given(one));
    }
    if (option->form == ValueForm::none && said_again[static_cast<std::size_t>(&line - lines.data())]) continue;
    if (!replaced && on) option->apply(*option, line.value.c_str(), settings);
  }
  return "";
}

}  // namespace vexmorine
