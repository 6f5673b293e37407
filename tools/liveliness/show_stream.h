#pragma once
// The music of a whole show as the player sends it: the tracks back to
// back and over again (music_sequence.h), mono at 44100 Hz ((L + R) / 2),
// for show_length seconds. For the measuring tools, with the command-line
// options they share (`--balance designed|music` and the tracks) and the
// level's start for the stream.
#include <string>
#include <vector>

#include "analysis/auto_level.h"

namespace vexmorine::liveliness {

// False, with the reason in `reason`, when no track plays.
bool read_show_stream(const std::vector<std::string>& tracks, std::vector<float>& mono, std::string& reason);

// The options every stream tool takes.
struct StreamOptions {
  LevelBalance balance = LevelBalance::designed;
  std::vector<std::string> tracks;
};

// Takes argv[i] (and, for `--balance`, its value, moving i past it) into
// `options`: false for a bad balance or any other option starting with
// "--", which the tool then reads as a usage error.
bool take_stream_option(int argc, char** argv, int& i, StreamOptions& options);

// The show stream of `options.tracks` in `mono`, and the level's start for
// it in `start`: the first track's level at `knob` and the balance chosen.
// False, with `program: reason` printed, when no track plays.
bool read_levelled_stream(const char* program, const StreamOptions& options, int knob, std::vector<float>& mono,
                          LevelStart& start);

}  // namespace vexmorine::liveliness
