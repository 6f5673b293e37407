#pragma once
// What a user of the audio device tells the listener about it once the show
// is over, written once for the music player and for listening
// (music_player.h, audio_capture.h), which both inherit it:
//   - device_notes(): one line each, in the order they arose: no device
//     answered and the music played silently, a device did not close in
//     time;
//   - device_left_open(): whether a device that did not close in time is left
//     to the audio library: the process should end without waiting for it
//     (std::_Exit once its output is flushed).
// Nothing here prints.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vexmorine {

class AudioDevice;

class DeviceNotes {
 public:
  const std::vector<std::string>& device_notes() const { return notes_; }
  bool device_left_open() const { return left_open_; }

 protected:
  DeviceNotes() = default;
  ~DeviceNotes() = default;
  DeviceNotes(const DeviceNotes&) = default;
  DeviceNotes& operator=(const DeviceNotes&) = default;

  void add_device_note(std::string note);
  // Closes `device` if it is open, waiting at most audio_close_deadline
  // (audio_device.h); when it does not close in time, notes that `device_name`
  // ("the audio device") was left open.
  void close_device(AudioDevice& device, std::string_view device_name);

 private:
  std::vector<std::string> notes_;
  bool left_open_ = false;
};

// A deadline as the notes and messages about a device give it: "3 s".
std::string seconds_text(std::chrono::milliseconds duration);

}  // namespace vexmorine
