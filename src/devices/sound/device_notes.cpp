/*
 * Keeps the device notes in order, and closes a device, noting it and marking it left open when it
 * misses the close deadline.
 */
#include "sound/device_notes.h"

#include <utility>

#include "sound/audio_device.h"

namespace vexmorine {

void DeviceNotes::add_device_note(std::string note) { notes_.push_back(std::move(note)); }

void DeviceNotes::close_device(AudioDevice& device, std::string_view device_name) {
  // A false close() leaves the device to its closing thread.
  if (!device.is_open() || device.close()) return;
  left_open_ = true;
  std::string note(device_name);
  note += " did not close within " + seconds_text(audio_close_deadline) + ": the program ended without waiting for it.";
  add_device_note(std::move(note));
}

// Whole seconds, truncated: 2500 ms gives "2 s".
std::string seconds_text(std::chrono::milliseconds duration) { return std::to_string(duration.count() / 1000) + " s"; }

}  // namespace vexmorine
