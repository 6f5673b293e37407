#pragma once
// The show on the desktop's session bus as a media player (the MPRIS
// interfaces, org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player, at
// /org/mpris/MediaPlayer2), so that media keys, the desktop's sound menu and
// tools such as playerctl reach it: PlayPause, Play, Pause, Stop, Next and
// Previous are asked of the show; PlaybackStatus, Metadata (the track's
// title, artist and length) and Position are what the show tells.
//
// The bus is the session bus of sd-bus's choosing (DBUS_SESSION_BUS_ADDRESS,
// else the user's bus under XDG_RUNTIME_DIR). Without one, start() is false
// and nothing else happens: nothing is printed, ever. The name taken is
// org.mpris.MediaPlayer2.vexmorine, or, when another show has it,
// org.mpris.MediaPlayer2.vexmorine.instance<pid>. Nothing here waits on the
// bus: the name is asked for without waiting for the answer, and answer()
// handles what has arrived and returns; the connection is closed without
// flushing what is left to send, so a bus that stopped answering (a
// frozen dbus-daemon) never holds the show, at its start or its end.
//
// Every method acts whether or not its caller wants a reply, and sent as a
// signal to the show too (a desktop's key binding often runs `dbus-send
// --dest=org.mpris.MediaPlayer2.vexmorine ... Player.PlayPause`, which
// sends a signal unless told --type=method_call).
//
// Used from one thread (the show's), between frames.
#include <cstdint>
#include <memory>
#include <string>

namespace vexmorine {

// What the desktop asked, in the order asked.
enum class MediaCommand { play_pause, play, pause, stop, next, previous };

// What the show tells the desktop.
struct MediaState {
  bool playing = true;                   // PlaybackStatus: "Playing", else "Paused"
  std::string title;                     // xesam:title; "" leaves it out
  std::string artist;                    // xesam:artist; "" leaves it out
  std::uint64_t track = 0;               // the track's place in the list from 1: its mpris:trackid
  std::int64_t length_microseconds = 0;  // mpris:length; 0 leaves it out
  bool can_go_next = true;               // CanGoNext and CanGoPrevious
  bool operator==(const MediaState&) const = default;
};

class MediaKeys {
 public:
  MediaKeys();
  ~MediaKeys();
  MediaKeys(const MediaKeys&) = delete;
  MediaKeys& operator=(const MediaKeys&) = delete;

  // Joins the session bus and offers the interfaces; false, silently, when
  // there is no bus.
  bool start();

  // Handles the messages that have arrived (a few at most, without
  // waiting); true when a command asked waits to be taken.
  bool answer();
  // Gives the first command asked and not yet given, if any, after
  // answer(): call until it gives none.
  bool next_command(MediaCommand& command);

  // The state as it is now; a change is signalled to the bus
  // (PropertiesChanged). `position` gives Position, in microseconds into
  // the track, when the bus asks for it.
  void set_state(const MediaState& state);
  void set_position(std::int64_t microseconds) { position_ = microseconds; }
  // The music jumped within its track: the Seeked signal, with Position
  // (microseconds into the track) after the jump.
  void seeked(std::int64_t microseconds);

  // Listening: asks the bus, without waiting, which other media player is
  // playing, and its track; playing_elsewhere() then gives "Artist - Title"
  // (or the title alone) from its Metadata, "" when none plays. Call every
  // second or two: each call starts a new round of questions.
  void look_for_players();
  const std::string& playing_elsewhere() const { return playing_elsewhere_; }

  // The name taken on the bus, once start() succeeded.
  const std::string& bus_name() const { return bus_name_; }

  // The connection, and the handlers the bus calls (media_keys.cpp).
  struct Bus;

 private:
  std::unique_ptr<Bus> bus_;
  std::string bus_name_;
  std::string playing_elsewhere_;
  std::int64_t position_ = 0;
};

}  // namespace vexmorine
