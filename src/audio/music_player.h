#pragma once
// Live music: plays an Ogg Vorbis file through the audio device on the audio
// library's own thread and analyses what is being sent to the device.
// start_music, read_spectrum and stop_music are the show's three operations.
// Nothing here prints; failures are returned as text.
#include <memory>
#include <string>

#include "audio/spectrum.h"

namespace vexmorine {

class MusicPlayer {
 public:
  MusicPlayer();
  ~MusicPlayer();  // stops playback if still running
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Opens the file and starts playback. When no audio device can be opened the
  // stream plays into a silent sink in real time. Returns false, with the
  // reason in `reason`, when the file cannot be opened or is not Ogg Vorbis;
  // the show then runs silently and read_spectrum gives zeros.
  bool start_music(const std::string& path, std::string& reason);

  // The spectrum of the sound being heard now; the reference stays valid until
  // the next call. Never blocks on the audio thread.
  const Spectrum& read_spectrum();

  // Stops analysis and playback and closes the stream.
  void stop_music();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine
