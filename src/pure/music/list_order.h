#pragma once
// A list of tracks played over and over, by the tracks' lengths alone: where
// a time falls in it, where a step to another track lands, the orders of
// --shuffle, and how a track is named to the listener. The lengths come
// from the decoder (decoding/music_sequence.h); nothing here reads a file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexmorine {

// A moment of a list: a track, and the seconds into it.
struct ListPlace {
  std::size_t track = 0;
  double seconds = 0;
};

// Where `seconds` into a list of `track_count` tracks, played over and over,
// falls, from the lengths of its first tracks (`lengths`, in order, at most
// `track_count`): nullopt when they do not settle it yet (the time lies past
// them and some lengths are unknown), or when the whole list has no length.
// A negative time is the list's start.
std::optional<ListPlace> place_in_list(const std::vector<double>& lengths, std::size_t track_count, double seconds);

// How far into a track "previous" goes back to that track's own start
// rather than to the track before it, as music players do.
inline constexpr double previous_restarts_after = 3.0;

// Where the track `step` tracks on from the one playing at `seconds` into a
// list played over and over starts, in seconds into the list (not wrapped),
// from the lengths of its first tracks as place_in_list takes them. Forward
// (step > 0), the last track is followed by the first of the next round;
// back (step < 0), a track played for more than previous_restarts_after
// counts its own start as the first step, and nothing goes before the
// list's start. nullopt while the lengths known do not settle it. A track
// without length (one that does not open) is passed over with no time of
// its own.
std::optional<double> track_start(const std::vector<double>& lengths, std::size_t track_count, double seconds,
                                  int step);

// --shuffle: `rounds` rounds of `tracks`, each in its own order drawn from
// `seed` (the same seed, the same orders), one after the other; a round
// never begins with the track the round before it ended with, when the
// list has more than one. Played over and over, the rounds come again in
// the same orders after the last.
inline constexpr int shuffled_rounds = 16;
std::vector<std::string> shuffle_rounds(const std::vector<std::string>& tracks, std::uint64_t seed,
                                        int rounds = shuffled_rounds);

// How a track is named to the listener: "artist - title" from its tags,
// the title alone, else the file's name without its folders.
std::string track_name(const std::optional<std::string>& artist, const std::optional<std::string>& title,
                       const std::string& path);

}  // namespace vexmorine
