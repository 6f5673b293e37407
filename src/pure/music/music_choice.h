#pragma once
// Which music the live show plays, chosen before it takes the terminal, in
// this order:
//   1. the tracks given with --music (decoding/music_list.h, already expanded and
//      checked);
//   2. otherwise Vertige_des_pixels.ogg in the working directory;
//   3. otherwise the stand-in soundtrack beside the program: standin.ogg in
//      the program's own directory (the build tree puts it there), then
//      ../share/vexmorine/standin.ogg from that directory (an installed
//      prefix, wherever it was installed or moved to).
// When none of them is there, no file is chosen, the note names every place
// the show looked, and `reason` is one line that says what to do, shown
// under the show's own message box text.
//
// Pure: the program's own path and whether a file is there are passed in, so
// the choice is tested without a disk (the live show passes program_path()
// and names_a_file() of process/program_location.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmorine {

inline constexpr std::string_view show_music_name = "Vertige_des_pixels.ogg";

// The note and the reason name paths as visible_text shows them: they reach
// the terminal as they are.
struct MusicChoice {
  std::vector<std::string> tracks;  // what to play, in order; empty when none was found
  std::string note;                 // one line naming the choice, shown before the show
  std::string reason;               // when `tracks` is empty: one line saying what to do
};

// `program_path` is the absolute path of the running program ("" when
// unknown: the stand-in is then not looked for); `file_exists` tells whether
// a path names something other than a directory. `given_where` says, in the
// note, where the given tracks were named.
MusicChoice choose_music(const std::vector<std::string>& given_tracks, std::string_view program_path,
                         const std::function<bool(const std::string&)>& file_exists,
                         std::string_view given_where = "given with --music");

}  // namespace vexmorine
