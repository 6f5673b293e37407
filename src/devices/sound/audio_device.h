#pragma once
// The audio device (SDL2), opened and closed within deadlines.
//
// A sound server can stop answering (frozen, or on a dead network link); the
// audio library then blocks its caller, for minutes or forever. Opening and
// closing therefore run on a thread of their own while the caller waits at
// most a deadline; past it the caller carries on and the device is left to
// that thread, which finishes the work (and closes a device it opened too
// late) if the server ever answers.
//
// The device plays float stereo at the analysis rate (44100 Hz,
// spectrum_analyser.h) in buffers of `buffer_frames` frames; SDL converts to
// whatever the hardware takes. `fill` runs on the audio library's thread,
// never after close() returned or gave up.
//
// A capture device (open_capture) works the same way the other way round:
// SDL converts whatever the source gives to mono floats at the analysis rate
// and hands them to `take`. Sources include the monitors of outputs (what an
// output plays), as PulseAudio and PipeWire offer them. When a monitor's
// output plays nothing, `take` is simply not called. Threads started here inherit the
// caller's signal mask. Members are called by one thread at a time. Nothing
// prints.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexmorine {

// How long opening and closing may take before the caller gives up on them.
inline constexpr std::chrono::milliseconds audio_open_deadline{3000};
inline constexpr std::chrono::milliseconds audio_close_deadline{2000};

class AudioDevice {
 public:
  // Writes `frames` stereo frames (interleaved floats) for the device.
  using Fill = std::function<void(float* stereo, int frames)>;

  // Takes `frames` captured mono samples.
  using Take = std::function<void(const float* mono, int frames)>;

  // The capture sources the audio library offers, monitors included.
  struct Sources {
    std::vector<std::string> names;
    // The monitor of the default output when there is one, else "".
    std::string default_monitor;
    // The audio driver that answered ("pulseaudio", ...).
    std::string driver;
  };

  enum class OpenResult {
    playing,    // open and running: fill is being called
    no_device,  // the audio library has no device (or no driver) here
    no_answer,  // the device or its server did not answer within the deadline
  };

  AudioDevice() = default;
  ~AudioDevice();  // close(audio_close_deadline) if still open
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the default device and starts it. While the library is busy on a
  // thread given up on (library_busy()), gives no_answer at once: the
  // library's state is process-wide and not safe to enter meanwhile. On
  // no_device, `error` (when given) holds the audio library's reason.
  OpenResult open(Fill fill, int buffer_frames, std::chrono::milliseconds deadline = audio_open_deadline,
                  std::string* error = nullptr);

  // Opens the capture source called `source` ("" for the default capture
  // device) and starts it. no_device when it cannot be opened; `error` then
  // holds the audio library's reason.
  OpenResult open_capture(const std::string& source, Take take, int buffer_frames, std::string& error,
                          std::chrono::milliseconds deadline = audio_open_deadline);

  // Lists the capture sources, within the deadline as open() does.
  // no_device when the audio library has no driver here (no sound server);
  // `error` then holds its reason.
  static OpenResult list_sources(Sources& sources, std::string& error,
                                 std::chrono::milliseconds deadline = audio_open_deadline);

  // The audio driver that capture uses: SDL_AUDIODRIVER when set, else
  // "pulseaudio".
  static std::string capture_driver();

  // Whether an open device stopped by itself: its source, its output or its
  // server went away. Never waits for the server.
  bool lost() const;

  // Holds or resumes playback: while held, fill is not called and the device
  // plays silence. Never waits for the server.
  void set_paused(bool paused);

  // Stops and closes the device. false when it did not close within the
  // deadline: it is then left to its closing thread, fill is no longer
  // called, and the process should end without waiting for that thread
  // (static destructors must not run under it: std::_Exit).
  bool close(std::chrono::milliseconds deadline = audio_close_deadline);

  bool is_open() const { return shared_ != nullptr; }

  // Whether a thread this class gave up on is still inside the audio
  // library (its server may answer later and let it finish). While one is,
  // open() gives no_answer at once.
  static bool library_busy();

 private:
  struct Shared;
  OpenResult open_device(std::shared_ptr<Shared> shared, const char* name, int buffer_frames, std::string* error,
                         std::chrono::milliseconds deadline);
  std::shared_ptr<Shared> shared_;
};

}  // namespace vexmorine
