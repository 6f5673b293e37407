#pragma once
// A command's options as one table: for each option its name, the form of
// its value, the numbers it takes (from the constants that bound them), its
// help and the function that takes a value. The command line
// (read_arguments), the help (option_help) and a settings file (apply_option,
// the key being the option's name) all go through the same entries, so an
// option, its limits and its text are written once.
//
// `Settings` is what the command's reading fills: the request of the live
// show (app/live_options.h) or of render (app/render_options.h). An entry's
// `apply` checks one value and stores it; when the option does not take the
// value it returns what is wrong, naming the option and its limits, without
// the pointer to --help, which the caller adds.
//
// Pure code: no I/O.
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vexmorine {

enum class ValueForm {
  none,          // a switch: --loop
  one,           // the next argument, whatever it is: --level N
  optional_one,  // the next argument unless there is none or it is an option: --listen [SOURCE]
  list,          // the next argument, then each after it up to the next option: --music PATH...
};

// The numbers an option takes.
struct NumberRange {
  double lowest = 0;
  double highest = std::numeric_limits<double>::infinity();
  bool whole = false;          // whole numbers only
  bool below_highest = false;  // up to `highest`, not including it
};

template <typename Settings>
struct Option {
  std::string_view name;  // "--level"
  ValueForm form;
  std::string_view value_name;  // the value as the help writes it: "N", "16|truecolor"; "" for a switch
  // For a number, the values it takes: checked by `apply` or, where the
  // message depends on other options (render's --fps and --at), by the
  // command's rules between options.
  NumberRange range = {};
  std::string help;  // one paragraph, wrapped by option_help; '~' is a space that does not break
  // One value (one item of a list; "" for a switch and for an optional value
  // left out) checked and stored: "" when the option takes it, else what is
  // wrong.
  std::string (*apply)(const Option& option, const char* value, Settings& settings) = nullptr;
  bool acts_at_once = false;         // the command line ends here (--help, --version): not a setting
  std::string_view short_name = {};  // "-h"
  // The settings file may give it (app/config_file.h); not the options that
  // act at once, nor those that choose the file.
  bool settable = true;
};

template <typename Settings>
using OptionTable = std::vector<Option<Settings>>;

// An argument that names an option rather than a value.
inline bool is_option(const char* argument) { return argument[0] == '-'; }

// The name among `names` nearest to `typed`, when one is near enough to be
// what was meant (a letter or two wrong, missing, extra or swapped; the
// dashes left out); "" when none is.
std::string_view nearest_name(std::string_view typed, const std::vector<std::string_view>& names);

// "unknown option '--levle'; did you mean --level?", the suggestion being
// the nearest of `names`, when one is near.
std::string unknown_option_message(std::string_view option, const std::vector<std::string_view>& names = {});
// `option` is one the table has, so it is shown as it is.
std::string missing_value_message(std::string_view option);

// An argument shown in a message: '--level', its bytes made visible.
std::string quoted_option(std::string_view option);

// The long names of the table's options.
template <typename Settings>
std::vector<std::string_view> option_names(const OptionTable<Settings>& table) {
  std::vector<std::string_view> names;
  for (const Option<Settings>& option : table) names.push_back(option.name);
  return names;
}

template <typename Settings>
const Option<Settings>* find_option(const OptionTable<Settings>& table, std::string_view name) {
  for (const Option<Settings>& option : table) {
    if (option.name == name || (!option.short_name.empty() && option.short_name == name)) return &option;
  }
  return nullptr;
}

// One value given to the option `name` (its long form, "--level"), as a
// settings file gives it: "" when the table has the option and it takes the
// value, else what is wrong. A switch's value is not looked at.
template <typename Settings>
std::string apply_option(const OptionTable<Settings>& table, std::string_view name, const char* value,
                         Settings& settings) {
  const Option<Settings>* option = find_option(table, name);
  if (option == nullptr) return unknown_option_message(name, option_names(table));
  return option->apply(*option, value, settings);
}

// argv[1] onwards read into `settings`, up to the end or to an option that
// acts at once: "" when every argument is one the table takes, else what is
// wrong with the first that is not. `given`, when there is one, receives the
// long name of each option read, in order.
template <typename Settings>
std::string read_arguments(const OptionTable<Settings>& table, int argc, const char* const* argv, Settings& settings,
                           std::vector<std::string_view>* given = nullptr) {
  for (int i = 1; i < argc; ++i) {
    const Option<Settings>* option = find_option(table, argv[i]);
    if (option == nullptr) return unknown_option_message(argv[i], option_names(table));
    if (given != nullptr) given->push_back(option->name);
    const bool has_next = i + 1 < argc;
    if (!has_next && (option->form == ValueForm::one || option->form == ValueForm::list)) {
      return missing_value_message(option->name);
    }
    const bool takes_next = option->form == ValueForm::one || option->form == ValueForm::list ||
                            (option->form == ValueForm::optional_one && has_next && !is_option(argv[i + 1]));
    std::string message = option->apply(*option, takes_next ? argv[++i] : "", settings);
    while (message.empty() && option->form == ValueForm::list && i + 1 < argc && !is_option(argv[i + 1])) {
      message = option->apply(*option, argv[++i], settings);
    }
    if (!message.empty() || option->acts_at_once) return message;
  }
  return "";
}

// `message` from read_arguments, told better when it is about an option of
// the other command (the live show's for render, render's for the live
// show): "'--fps' is an option of vexmorine render, not of the live show".
// `other_command` names where the option belongs, `this_command` where it
// was given.
template <typename Settings, typename Other>
std::string name_other_commands_option(std::string message, const OptionTable<Settings>& table,
                                       const OptionTable<Other>& other, int argc, const char* const* argv,
                                       std::string_view other_command, std::string_view this_command) {
  for (int i = 1; i < argc && !message.empty(); ++i) {
    if (find_option(other, argv[i]) != nullptr && find_option(table, argv[i]) == nullptr &&
        message == unknown_option_message(argv[i], option_names(table))) {
      return quoted_option(argv[i]) + " is an option of " + std::string(other_command) + ", not of " +
             std::string(this_command);
    }
  }
  return message;
}

// --help (-h too) and --version, which every command has: each ends the
// command line and sets the command's action, which `action_of` reaches in
// the settings (a function of the settings), to `help` or `version`.
template <auto action_of, auto help, auto version, typename Settings>
void add_help_and_version(OptionTable<Settings>& table) {
  table.push_back({.name = "--help",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = "this help (-h too)",
                   .apply =
                       [](const Option<Settings>&, const char*, Settings& settings) {
                         action_of(settings) = help;
                         return std::string();
                       },
                   .acts_at_once = true,
                   .short_name = "-h"});
  table.push_back({.name = "--version",
                   .form = ValueForm::none,
                   .value_name = "",
                   .help = "the program's name and version",
                   .apply =
                       [](const Option<Settings>&, const char*, Settings& settings) {
                         action_of(settings) = version;
                         return std::string();
                       },
                   .acts_at_once = true});
}

// `pattern` with each "{}" replaced by the next of `numbers`, written as the
// shortest decimal, without an exponent, that reads back as it: 471, 0.01,
// 500000.
std::string fill(std::string_view pattern, std::initializer_list<double> numbers);

// The numbers of `range` as messages and the help name them: "from 1 to 10",
// "from 0 to below 471", "of 0 or more".
std::string range_text(const NumberRange& range);

// `range` holds `value`.
bool within(const NumberRange& range, double value);

// `text` wrapped as a paragraph of the help, from column 1; a '~' in it is a
// space that does not break the line ("1.5~s").
std::string help_paragraph(std::string_view text);

// `shown` (an option and its value) from column 3, then `paragraph` wrapped
// from `column` on, on the next line when `shown` leaves no room.
std::string help_entry(std::string_view shown, std::string_view paragraph, int column);

// The help's list of options, in the table's order.
template <typename Settings>
std::string option_help(const OptionTable<Settings>& table, int column) {
  std::string help;
  for (const Option<Settings>& option : table) {
    std::string shown(option.name);
    if (!option.value_name.empty()) {
      shown += ' ';
      shown += option.value_name;
    }
    help += help_entry(shown, option.help, column);
  }
  return help;
}

}  // namespace vexmorine
