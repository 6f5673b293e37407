#pragma once
// Music lists by their names alone, with no disk: the natural order of
// names, which names are audio files or playlists, the entries of a
// playlist's text, and the words that name a list to the listener. The
// folders and files themselves are read by decoding/music_list.h.
#include <string>
#include <string_view>
#include <vector>

namespace vexmorine {

// Natural order of names: runs of digits compare by their value, the rest
// letter by letter without regard to case; ties by the bytes.
bool natural_less(std::string_view a, std::string_view b);

// Whether a file name has the extension of an audio file, or of a playlist.
bool is_audio_file_name(std::string_view name);
bool is_playlist_name(std::string_view name);

// The entries of a playlist's text, made relative to `folder` ("" for the
// working directory); notes for entries skipped.
std::vector<std::string> parse_playlist(std::string_view text, const std::string& folder,
                                        std::vector<std::string>& notes);

// The "Music:" line's words for the list: the one track, or the count and
// the first, its name made visible (shown_path, text/visible_text.h).
std::string describe_tracks(const std::vector<std::string>& tracks);

}  // namespace vexmorine
