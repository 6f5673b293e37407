/*
 * Handles music lists by their names alone. lower_extension serves is_audio_file_name and
 * is_playlist_name. parse_playlist uses the latter to skip nested playlists and shown_path to make
 * the skipped names visible in its notes. natural_less gives the sort order of names.
 */
#include "music/music_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "text/visible_text.h"

namespace vexmorine {
namespace {

// Lowercase and without the dot, as lower_extension returns them.
constexpr std::array<std::string_view, 20> audio_extensions = {"ogg", "oga", "opus", "mp3",  "flac", "wav", "m4a",
                                                               "aac", "mp4", "mka",  "webm", "wma",  "aif", "aiff",
                                                               "wv",  "ape", "mpc",  "tta",  "caf",  "spx"};

// Only the last path component counts: "a.b/track" has no extension, and "Song.OGG" gives "ogg".
std::string lower_extension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A leading dot, as in ".ogg", names a hidden file, not an extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      // Compare the runs by value: without leading zeros, the longer is
      // larger; of equal length, the first differing digit decides.
      std::size_t a_end = i, b_end = j;
      while (a_end < a.size() && is_digit(a[a_end])) ++a_end;
      while (b_end < b.size() && is_digit(b[b_end])) ++b_end;
      // Leading zeros are dropped but one digit is kept, so "000" compares as "0".
      std::size_t a_start = i, b_start = j;
      while (a_start + 1 < a_end && a[a_start] == '0') ++a_start;
      while (b_start + 1 < b_end && b[b_start] == '0') ++b_start;
      const std::string_view a_run = a.substr(a_start, a_end - a_start);
      const std::string_view b_run = b.substr(b_start, b_end - b_start);
      // "file2" before "file10": runs "2" and "10" differ in length, and the shorter is smaller.
      if (a_run.size() != b_run.size()) return a_run.size() < b_run.size();
      if (a_run != b_run) return a_run < b_run;
      i = a_end;
      j = b_end;
      continue;
    }
    // Letters and other bytes compare case-insensitively, so "apple" sorts before "Banana".
    const int a_letter = std::tolower(static_cast<unsigned char>(a[i]));
    const int b_letter = std::tolower(static_cast<unsigned char>(b[j]));
    if (a_letter != b_letter) return a_letter < b_letter;
    ++i;
    ++j;
  }
  // When one name ends first, the shorter remainder sorts first: "track" before "track2".
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  // Names equal so far, such as "a01" and "a1", or ones differing only in case, are ordered by
  // their bytes so the order stays strict.
  return a < b;
}

bool is_audio_file_name(std::string_view name) {
  const std::string extension = lower_extension(name);
  return std::find(audio_extensions.begin(), audio_extensions.end(), extension) != audio_extensions.end();
}

bool is_playlist_name(std::string_view name) {
  const std::string extension = lower_extension(name);
  return extension == "m3u" || extension == "m3u8";
}

std::vector<std::string> parse_playlist(std::string_view text, const std::string& folder,
                                        std::vector<std::string>& notes) {
  // A byte order mark before the first line is not part of it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> entries;
  while (!text.empty()) {
    // Splits on '\n'; the trailing '\r' trim below handles CRLF playlists.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Lines starting with '#', among them M3U directives such as #EXTM3U, are skipped without a
    // note.
    if (line.empty() || line.front() == '#') continue;
    if (line.find('\0') != std::string_view::npos) {
      notes.push_back("skipped " + shown_path(std::string(line)) + ": a file name cannot hold a NUL byte");
      continue;
    }
    // Any "://" marks a URL, whatever the scheme.
    if (line.find("://") != std::string_view::npos) {
      notes.push_back("skipped " + shown_path(std::string(line)) + ": only files are played, not URLs");
      continue;
    }
    if (is_playlist_name(line)) {
      notes.push_back("skipped " + shown_path(std::string(line)) + ": a playlist inside a playlist is not followed");
      continue;
    }
    // Absolute entries stay as written; relative ones are joined to `folder`: "lists" and "a.ogg"
    // give "lists/a.ogg".
    if (line.front() == '/' || folder.empty()) {
      entries.emplace_back(line);
    } else {
      entries.push_back(folder + "/" + std::string(line));
    }
  }
  return entries;
}

std::string describe_tracks(const std::vector<std::string>& tracks) {
  // Several tracks read as "3 tracks, first <name>".
  if (tracks.size() == 1) return shown_path(tracks.front());
  return std::to_string(tracks.size()) + " tracks, first " + shown_path(tracks.front());
}

}  // namespace vexmorine
