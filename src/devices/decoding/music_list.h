#pragma once
// The music the user names with --music, turned into the list of tracks to
// play, before the show takes the terminal:
//   - a file is a track;
//   - a folder gives its audio files (regular files with the extension of
//     one: ogg, oga, opus, mp3, flac, wav, m4a, aac, ...) in natural name
//     order ("track 2" before "track 10"), then its subfolders' the same
//     way, folder by folder in natural order; hidden files and folders
//     (".name") are skipped, folders are followed at most 16 deep and never
//     round a link, and a list holds at most 100000 tracks; a subfolder
//     that cannot be read is skipped with a note;
//   - a file named *.m3u or *.m3u8 is a playlist: one entry a line, '#' lines
//     and blank lines skipped, an entry relative to the playlist's folder
//     unless it starts with '/'; URLs and playlists inside a playlist are
//     skipped with a note, and so are entries holding a NUL byte. A playlist
//     is read up to largest_playlist_bytes, to its last whole line there,
//     with a note saying the rest was left out.
// The tracks play in the order given, back to back, and the list starts
// again when it ends (decoding/music_sequence.h).
//
// check_music_list() then checks the list before the show starts: every file
// the user named directly is opened (a missing, unreadable or non-audio one
// is an error naming it and why); every entry of a folder or playlist is
// looked at by its first bytes alone (music/audio_header.h; 1000 tracks in
// about 35 ms from the page cache, BM_MusicListCheck), and one that is missing,
// not a regular file or not audio is left out with a note; of those left,
// entries are opened in order until one plays (none at all is an error). The
// rest are opened when their turn comes, and one that then fails is skipped
// with a note after the show.
//
// Errors are one or two plain lines naming the path and the reason: a
// playlist whose entries are all left out says why the first was; when
// nothing plays, the error gives every track's reason, as many as fit in
// about one note (visible_name_limit), then how many more there were.
#include <string>
#include <string_view>
#include <vector>

#include "music/music_names.h"

namespace vexmorine {

inline constexpr std::size_t largest_playlist_bytes = 4 << 20;

struct MusicList {
  std::vector<std::string> tracks;
  // For each track: whether the user named it directly on the command line.
  std::vector<bool> named;
  // Entries skipped while the list was made or checked, one line each.
  std::vector<std::string> notes;
};

// Expands the --music arguments. False with `error` for a path that is
// missing or unreadable, a folder without audio, a playlist without entries.
bool expand_music_paths(const std::vector<std::string>& given, MusicList& list, std::string& error);

// Opens the tracks as described above; removes those found unplayable.
// False with `error` when a named file cannot play or nothing can.
bool check_music_list(MusicList& list, std::string& error);

}  // namespace vexmorine
