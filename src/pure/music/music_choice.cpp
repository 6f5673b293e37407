#include "music/music_choice.h"

#include <vector>

#include "music/music_names.h"
#include "text/visible_text.h"

namespace vexmorine {
namespace {

// The text before the last '/', so "/usr/bin/vexmorine" gives "/usr/bin"
// and "/vexmorine" gives "" (the root, joined as "" + "/name").
std::string_view directory_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Where the stand-in may be, nearest first. The program's path is already
// free of symbolic links (the kernel resolves it), so taking the parent
// directory by text is the same as following "..".
std::vector<std::string> standin_places(std::string_view program_path) {
  if (program_path.empty() || program_path.front() != '/') return {};
  const std::string_view program_directory = directory_of(program_path);
  return {
      std::string(program_directory) + "/standin.ogg",
      std::string(directory_of(program_directory)) + "/share/vexmorine/standin.ogg",
  };
}

}  // namespace

MusicChoice choose_music(const std::vector<std::string>& given_tracks, std::string_view program_path,
                         const std::function<bool(const std::string&)>& file_exists, std::string_view given_where) {
  if (!given_tracks.empty()) {
    return {given_tracks, "Music: " + describe_tracks(given_tracks) + " (" + std::string(given_where) + ").", ""};
  }
  const std::string show_music(show_music_name);
  if (file_exists(show_music)) {
    return {{show_music}, "Music: " + show_music + " from the working directory.", ""};
  }
  const std::vector<std::string> places = standin_places(program_path);
  for (const std::string& place : places) {
    if (file_exists(place)) {
      return {{place},
              "Music: the stand-in soundtrack, " + visible_text(place, visible_name_limit) +
                  " (for the show's own music, put " + show_music + " in the working directory).",
              ""};
    }
  }
  MusicChoice none;
  none.note = "Music: none found (no " + show_music + " in the working directory";
  for (const std::string& place : places) none.note += ", no " + visible_text(place, visible_name_limit);
  none.note += ").";
  none.reason = "No music: give --music FILE, or put " + show_music + " in this folder.";
  return none;
}

}  // namespace vexmorine
