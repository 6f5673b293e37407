/*
 * Locates times and track changes in a looped list from track lengths alone, shuffles it by
 * rounds, and names tracks. track_start is built on place_in_list and steps from the track it
 * finds. A length may be missing for later tracks, and both then answer nullopt rather than guess.
 */
#include "music/list_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace vexmorine {

std::optional<ListPlace> place_in_list(const std::vector<double>& lengths, std::size_t track_count, double seconds) {
  double position = std::max(0.0, seconds);
  const std::size_t known = std::min(lengths.size(), track_count);
  double total = 0.0;
  for (std::size_t track = 0; track < known; ++track) {
    // With lengths {10, 20} and 25 seconds, track 0 is passed (25 >= 10) and track 1 answers with
    // 15 seconds in.
    if (position < total + lengths[track]) return ListPlace{track, position - total};
    total += lengths[track];
  }
  // Past the known lengths: settled only once the whole list is known.
  if (known < track_count || !(total > 0.0)) return std::nullopt;
  // The wrapped time is below `total`, so this call ends in the loop: 35 seconds into {10, 20}
  // becomes 5, track 0.
  return place_in_list(lengths, track_count, std::fmod(position, total));
}

std::optional<double> track_start(const std::vector<double>& lengths, std::size_t track_count, double seconds,
                                  int step) {
  const std::optional<ListPlace> place = place_in_list(lengths, track_count, seconds);
  if (!place) return std::nullopt;
  // The current track's start in unwrapped list time: 35 into {10, 20} gives place {0, 5} and
  // start 30.
  double start = std::max(0.0, seconds) - place->seconds;
  std::size_t track = place->track;
  // More than 3 seconds in, step -1 becomes 0 and lands on the track's own start; step -2 lands on
  // the track before.
  if (step < 0 && place->seconds > previous_restarts_after) ++step;
  for (; step > 0; --step) {
    // A step forward needs the length of the track being left.
    if (track >= lengths.size()) return std::nullopt;
    start += lengths[track];
    track = (track + 1) % track_count;
  }
  // Stepping back stops once the start reaches the list's beginning, whatever steps remain.
  for (; step < 0 && start > 0; ++step) {
    track = (track + track_count - 1) % track_count;
    if (track >= lengths.size()) return std::nullopt;
    start -= lengths[track];
    // A track without length is no step back.
    if (!(lengths[track] > 0)) --step;
  }
  return std::max(0.0, start);
}

// An artist without a title is not used; the file name is, taken after the last '/'.
std::string track_name(const std::optional<std::string>& artist, const std::optional<std::string>& title,
                       const std::string& path) {
  const bool has_artist = artist && !artist->empty();
  if (title && !title->empty()) return has_artist ? *artist + " - " + *title : *title;
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> shuffle_rounds(const std::vector<std::string>& tracks, std::uint64_t seed, int rounds) {
  std::mt19937_64 random(seed);
  std::vector<std::size_t> order(tracks.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::string> played;
  for (int round = 0; round < rounds; ++round) {
    // Fisher-Yates, with the generator's own numbers: the same on every
    // library.
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random() % i]);
    // Compares names, not positions, so a duplicate entry of the last track played also cannot
    // open the round; it is swapped with a random later position.
    if (!played.empty() && order.size() > 1 && tracks[order.front()] == played.back()) {
      std::swap(order.front(), order[1 + random() % (order.size() - 1)]);
    }
    for (const std::size_t index : order) played.push_back(tracks[index]);
  }
  return played;
}

}  // namespace vexmorine
