#include "decoding/music_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <span>
#include <system_error>
#include <utility>

#include "decoding/music_stream.h"
#include "files/output_file.h"
#include "music/audio_header.h"
#include "text/visible_text.h"

namespace vexmorine {
namespace {

// How deep folders are followed, and how many tracks a list may hold: a
// music library is far within both; a path to the root of a disk is not.
constexpr int deepest_folder = 16;
constexpr std::size_t largest_track_count = 100000;

// A folder's audio files, in natural order, then each of its subfolders the
// same way, in natural order; hidden ones (".name") are skipped, and so is
// anything but a regular file or a folder (a FIFO named like music would
// stall the start). `seen` holds the folders already read, by device and
// inode, so that a link back up is not followed round.
bool list_folder(const std::string& folder, int depth, std::set<std::pair<dev_t, ino_t>>& seen,
                 std::vector<std::string>& tracks, std::vector<std::string>& notes, std::string& error) {
  struct stat status {};
  if (depth > deepest_folder || ::stat(folder.c_str(), &status) != 0 ||
      !seen.insert({status.st_dev, status.st_ino}).second) {
    return true;
  }
  std::error_code code;
  std::vector<std::string> names, folders;
  for (std::filesystem::directory_iterator entry(folder, code), end; !code && entry != end; entry.increment(code)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code status_code;
    const std::filesystem::file_status entry_status = entry->status(status_code);
    if (std::filesystem::is_directory(entry_status)) {
      folders.push_back(name);
    } else if (std::filesystem::is_regular_file(entry_status) && is_audio_file_name(name)) {
      names.push_back(name);
    }
  }
  if (code) {
    // Only the folder given must be read; a subfolder that cannot be is
    // left out, with a note as a file that cannot be read gets.
    if (depth == 0) error = shown_path(folder) + ": cannot read the folder: " + code.message();
    if (depth > 0) notes.push_back("skipped the folder '" + shown_path(folder) + "': " + code.message());
    return depth > 0;
  }
  const auto natural = [](const std::string& a, const std::string& b) { return natural_less(a, b); };
  std::sort(names.begin(), names.end(), natural);
  std::sort(folders.begin(), folders.end(), natural);
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : names) {
    if (tracks.size() < largest_track_count) tracks.push_back(prefix + name);
  }
  for (const std::string& name : folders) {
    if (tracks.size() >= largest_track_count) break;
    if (!list_folder(prefix + name, depth + 1, seen, tracks, notes, error)) return false;
  }
  return true;
}

// A folder's tracks, its subfolders' included; a note for each subfolder
// that cannot be read.
bool list_folder(const std::string& folder, std::vector<std::string>& tracks, std::vector<std::string>& notes,
                 std::string& error) {
  std::set<std::pair<dev_t, ino_t>> seen;
  const std::size_t before = tracks.size();
  const std::size_t notes_before = notes.size();
  if (!list_folder(folder, 0, seen, tracks, notes, error)) return false;
  if (tracks.size() == before) {
    error = shown_path(folder) + " is a folder without audio files";
    // The notes are not shown after an error: the first unreadable folder is
    // said with it, as it may be where the audio files are.
    if (notes.size() > notes_before) error += " (" + notes[notes_before] + ")";
    return false;
  }
  return true;
}

// Why the entry `path` of a folder or playlist is not music, by its first
// bytes alone; "" when it may be. Opened without blocking and read only when
// it is a regular file, so that a FIFO or a device named in a playlist
// cannot stall the start.
std::string header_problem(const std::string& path) {
  // Named as the music stream names a file it cannot play.
  std::string shown = "'";
  shown += visible_text(path, visible_name_limit);
  shown += '\'';
  const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return shown + ": " + std::strerror(errno);
  struct stat status {};
  std::array<unsigned char, audio_header_bytes> start{};
  std::size_t length = 0;
  const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  while (regular && length < start.size()) {
    const ssize_t count = ::read(file, start.data() + length, start.size() - length);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    length += static_cast<std::size_t>(count);
  }
  ::close(file);
  if (!regular) return shown + ": not a regular file";
  if (!looks_like_audio(std::span(start.data(), length))) return shown + " is not audio (by its first bytes)";
  return "";
}

// Reads at most `limit` bytes of the file into `text`, one more to tell
// whether there was more. False with errno set on failure.
bool read_start_of_file(const std::string& path, std::size_t limit, std::string& text) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  text.assign(limit + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t count = ::read(file, text.data() + length, text.size() - length);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int read_error = errno;
      ::close(file);
      errno = read_error;
      return false;
    }
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  ::close(file);
  text.resize(length);
  return true;
}

bool read_playlist(const std::string& path, std::vector<std::string>& tracks, std::vector<std::string>& notes,
                   std::string& error) {
  std::string text;
  if (!read_start_of_file(path, largest_playlist_bytes, text)) {
    error = path_failure(path, "cannot read the playlist", errno);
    return false;
  }
  if (text.size() > largest_playlist_bytes) {
    // Up to the last whole line: an entry cut in two would name another file.
    text.resize(largest_playlist_bytes);
    text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    notes.push_back(shown_path(path) + ": only its first " + std::to_string(largest_playlist_bytes >> 20) +
                    " MB were read; the entries after them are left out");
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::vector<std::string> skipped;
  const std::vector<std::string> entries = parse_playlist(text, folder, skipped);
  notes.insert(notes.end(), skipped.begin(), skipped.end());
  if (entries.empty()) {
    // Said with the first entry left out, if any: a playlist that names
    // only itself, or only URLs, is not an empty one.
    error = skipped.empty() ? shown_path(path) + " is a playlist without entries"
                            : shown_path(path) + ": none of its entries is a file to play (" + skipped.front() + ")";
    return false;
  }
  tracks.insert(tracks.end(), entries.begin(), entries.end());
  return true;
}

// "none of the N tracks given can be played: " and the reasons, as many as
// fit in about one note's length.
std::string none_playable(std::size_t track_count, const std::vector<std::string>& reasons) {
  std::string text = track_count == 1 ? std::string("the one track given cannot be played: ")
                                      : "none of the " + std::to_string(track_count) + " tracks given can be played: ";
  std::size_t shown = 0;
  for (; shown < reasons.size(); ++shown) {
    if (shown > 0 && text.size() + reasons[shown].size() > visible_name_limit) break;
    text += (shown > 0 ? "; " : "") + reasons[shown];
  }
  if (shown < reasons.size()) text += "; and " + std::to_string(reasons.size() - shown) + " more";
  return text;
}

}  // namespace

bool expand_music_paths(const std::vector<std::string>& given, MusicList& list, std::string& error) {
  for (const std::string& path : given) {
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (std::filesystem::is_directory(status)) {
      if (!list_folder(path, list.tracks, list.notes, error)) return false;
      if (list.tracks.size() >= largest_track_count) {
        list.notes.push_back(shown_path(path) + ": only the first " + std::to_string(largest_track_count) +
                             " tracks are played");
      }
      list.named.resize(list.tracks.size(), false);
      continue;
    }
    if (std::filesystem::is_regular_file(status) && is_playlist_name(path)) {
      if (!read_playlist(path, list.tracks, list.notes, error)) return false;
      list.named.resize(list.tracks.size(), false);
      continue;
    }
    list.tracks.push_back(path);
    list.named.push_back(true);
  }
  return true;
}

bool check_music_list(MusicList& list, std::string& error) {
  MusicStream stream;
  std::vector<std::string> tracks;
  std::vector<bool> named;
  bool found_playable = false;
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < list.tracks.size(); ++i) {
    // A folder's or playlist's entry by its first bytes, every one of them;
    // a file named directly, and the first entry that passes, opened whole.
    std::string reason = list.named[i] ? std::string() : header_problem(list.tracks[i]);
    if (reason.empty() && (list.named[i] || !found_playable)) {
      if (stream.open(list.tracks[i], reason)) {
        stream.close();
        found_playable = true;
      } else if (list.named[i]) {
        error = reason;
        return false;
      }
    }
    if (!reason.empty()) {
      list.notes.push_back("skipped " + reason);
      failures.push_back(reason);
      continue;
    }
    tracks.push_back(list.tracks[i]);
    named.push_back(list.named[i]);
  }
  if (!found_playable) {
    error = list.tracks.empty() ? "no music to play" : none_playable(list.tracks.size(), failures);
    return false;
  }
  list.tracks = std::move(tracks);
  list.named = std::move(named);
  return true;
}

}  // namespace vexmorine
