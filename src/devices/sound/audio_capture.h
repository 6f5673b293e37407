#pragma once
// Listening: the spectrum of what a capture source hears, for the show to
// follow whatever the computer plays. Nothing is played.
//
// The source is a capture device of the audio library (audio_device.h),
// usually the monitor of an output; SDL converts its sound to mono floats at
// 44100 Hz. Those samples are analysed as the music player's are
// (spectrum_analyser.h: Hann window, 1024 points), with the automatic level
// (auto_level.h) started from live_level_start(knob).
//
// Silence is judged by the clock: a monitor whose output plays nothing
// delivers no samples at all, so once no sample arrived for
// capture_silence_after the spectrum is zero (a black picture), and the
// level holds until the sound comes back.
//
// A source that goes away (its server stops), or whose server stops
// answering (server_probe.h: a hung server delivers no samples either, as a
// quiet source may), is lost(): the spectrum then fades to zero over
// capture_fade_seconds, after which faded() is true and the show should end;
// loss_text() says which it was. Nothing here prints; every call from the owner's
// thread returns without waiting for the server, except start() and stop(),
// which wait at most audio_open_deadline and audio_close_deadline.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "sound/device_notes.h"
#include "spectrum/spectrum.h"

namespace vexmorine {

// How long without samples is silence: about eight capture buffers.
inline constexpr std::chrono::milliseconds capture_silence_after{100};
// How long the picture takes to fade to black once the source is lost.
inline constexpr double capture_fade_seconds = 1.0;
// Samples per capture buffer: 11.6 ms at 44100 Hz, for a short way from the
// sound to the picture.
inline constexpr int capture_buffer_frames = 512;

// The most sound kept for read_sound() ahead of the reader: beyond it the
// oldest is dropped, so that the recording's sound stays with its picture.
inline constexpr double capture_sound_backlog = 0.25;
inline constexpr std::chrono::milliseconds capture_sound_wait{100};

// What to tell someone whose computer has no sound server, or one with no
// source at all.
inline constexpr const char* listen_advice =
    "Start PulseAudio or PipeWire (with its PulseAudio server), or play a music file with --music instead";

// What start() or list() found out.
enum class CaptureStart {
  listening,
  no_server,  // the audio library found no sound server (or no driver)
  no_answer,  // the server did not answer within audio_open_deadline
  no_source,  // no such source, or none at all, or it cannot be opened
};

// Whether listen_advice helps after `result` of start(`wanted`): not when a
// source named by the user is not there (the list of sources helps then).
inline bool listen_needs_server(CaptureStart result, const std::string& wanted) {
  return result != CaptureStart::no_source || wanted.empty();
}

// Notes for after the show (DeviceNotes): a source that did not close in
// time.
class AudioCapture final : public SpectrumSource, public DeviceNotes {
 public:
  AudioCapture();
  ~AudioCapture() override;  // stop()
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  // The sources, numbered from 1, the default marked (capture_source.h),
  // into `text`; or the reason there are none into `error`.
  static CaptureStart list(std::string& text, std::string& error);

  // Opens the source that `wanted` names (capture_source.h) and starts
  // listening, the level at `knob` and `balance` (analysis/auto_level.h).
  // Anything but listening leaves a one-line reason in `error`, naming the
  // driver that was tried.
  CaptureStart start(const std::string& wanted, int knob, LevelBalance balance, std::string& error);
  // How the source is named in messages, once started.
  const std::string& source_shown() const;

  // The spectrum of the latest 1024 samples heard; zero in silence, fading
  // once the source is lost. Never blocks on the audio thread.
  const Spectrum& read_spectrum() override;

  // The sound heard, for a recording's sound track (render --listen
  // --video). After keep_sound(), the samples taken from the source are kept
  // (at most capture_sound_backlog seconds of them) until read_sound()
  // reads them: it writes exactly `frames` mono samples, those kept first,
  // oldest first, waiting at most capture_sound_wait for the source to
  // deliver what is missing while it plays, and silence for the rest (a
  // monitor delivers nothing while its output plays nothing). Call both
  // from the owner's thread, keep_sound() before start().
  void keep_sound();
  void read_sound(float* mono, int frames);

  // Whether the source went away; and whether the fade after it is over.
  bool lost();
  bool faded();
  // Once lost(): what happened, naming the source, for a message that goes
  // on "; the show ended" or the like.
  std::string loss_text() const;

  // Aims the automatic level at another knob (auto_level.h) from the next
  // samples taken on. Safe while the audio thread runs.
  void set_level_knob(int knob);

  // Stops listening and closes the device. Safe at any time.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine
